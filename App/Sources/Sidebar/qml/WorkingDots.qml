import QtQuick
import KeltoUI
import Veskara.Sidebar

// Three dots after a title that light up one after another every 0.4 s; " …" when motion is
// reduced. Hidden from screen readers.
Row {
    id: dots
    property color color: Tokens.ink
    property font font

    leftPadding: 3
    spacing: 1
    Accessible.ignored: true

    WindowExposure {
        id: exposure
        item: dots
    }
    WorkingDotsPhase {
        id: ticker
        running: dots.visible && exposure.exposed && !Tokens.reduceMotion
    }
    Text {
        visible: Tokens.reduceMotion
        text: " …"
        font: dots.font
        color: dots.color
    }
    Repeater {
        model: Tokens.reduceMotion ? 0 : 3
        Text {
            required property int index
            text: "."
            font: dots.font
            color: dots.color
            opacity: ticker.opacities[index]
        }
    }
}
