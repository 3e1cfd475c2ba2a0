import QtQuick
import QtQuick.Templates as T
import KeltoUI

// Progress: an ink bar in a faint ink track.
T.ProgressBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Item {
        implicitWidth: 160
        implicitHeight: 6
        Rectangle {
            width: control.indeterminate ? parent.width / 3 : control.visualPosition * parent.width
            x: control.indeterminate ? (parent.width - width) * indeterminateShift : 0
            height: parent.height
            radius: 3
            color: Tokens.ink
            id: bar
            property real indeterminateShift: 0
            WindowExposure {
                id: exposure
                item: bar
            }
            SequentialAnimation on indeterminateShift {
                running: control.indeterminate && control.visible && exposure.exposed && !Tokens.reduceMotion
                loops: Animation.Infinite
                NumberAnimation { from: 0; to: 1; duration: 900; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 1; to: 0; duration: 900; easing.type: Easing.InOutQuad }
            }
        }
    }

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 6
        y: (control.height - height) / 2
        height: 6
        radius: 3
        color: Tokens.withAlpha(Tokens.ink, 0.14)
    }
}
