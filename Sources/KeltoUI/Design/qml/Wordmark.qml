import QtQuick
import KeltoUI

// The brand in the bold typewriter face, the mark in the accent colour; while a recording runs
// the mark blinks like a text cursor (not with reduced motion).
Row {
    id: root
    property real size: 17
    property bool isRecording

    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: Brand.accessibleLabel(isRecording)

    WindowExposure {
        id: exposure
        item: root
    }
    Blinker {
        id: blinker
        running: root.isRecording && root.visible && exposure.exposed && !Tokens.reduceMotion
    }
    Text {
        text: Brand.name
        textFormat: Text.PlainText
        font: Fonts.wordmark(root.size)
        color: Tokens.ink
        Accessible.ignored: true
    }
    Text {
        objectName: "mark"
        text: Brand.markText
        textFormat: Text.PlainText
        font: Fonts.wordmark(root.size)
        color: Tokens.ribbon
        opacity: blinker.markVisible ? 1 : 0
        Accessible.ignored: true
    }
}
