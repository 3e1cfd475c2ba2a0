import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A labelled switch: the label on the leading side, a drawn 38 x 22 track on the trailing edge.
// Only the track flips `checked`; a disabled switch dims the track, never the label. A screen
// reader meets it as one check box, the switch itself, which also holds the keyboard (Space flips).
Item {
    id: root
    property string text
    property bool checked
    signal toggled

    implicitWidth: label.implicitWidth + 12 + track.width
    implicitHeight: Math.max(label.implicitHeight, track.height)
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: root.text
    Accessible.checkable: true
    Accessible.checked: root.checked
    Accessible.onToggleAction: if (root.enabled) root.flip()
    Accessible.onPressAction: if (root.enabled) root.flip()
    Keys.onSpacePressed: if (root.enabled) root.flip()

    function flip() {
        root.checked = !root.checked;
        root.toggled();
    }

    Text {
        id: label
        anchors.left: parent.left
        anchors.right: track.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        // A switch as narrow as its track names itself through `text` without drawing it.
        visible: width > 0
        text: root.text
        textFormat: Text.PlainText
        color: Tokens.ink
        font.pixelSize: 13
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    T.AbstractButton {
        id: track
        objectName: "track"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 38
        height: 22
        opacity: enabled ? 1 : 0.38
        focusPolicy: Qt.NoFocus
        onClicked: root.flip()
        // Read as part of the switch, not as a button of its own.
        Accessible.ignored: true

        background: Item {
            Rectangle {
                anchors.fill: parent
                radius: 11
                color: root.checked ? Tokens.toggleOn : Tokens.withAlpha(Tokens.ink, 0.14)
                Behavior on color {
                    enabled: !Tokens.reduceMotion
                    ColorAnimation { duration: 180; easing.type: Easing.OutCubic }
                }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 0.5
                radius: 10.5
                color: "transparent"
                border.width: 1
                border.color: root.checked ? "transparent" : Tokens.graphite
            }
            Rectangle {
                id: knob
                objectName: "knob"
                width: 18
                height: 18
                radius: 9
                y: 2
                x: root.checked ? track.width - width - 2 : 2
                color: root.checked ? Tokens.toggleKnob : (Tokens.dark ? Tokens.graphite : "white")
                Rectangle { // the knob's shadow, 0.5 points down
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: 0.5
                    anchors.bottomMargin: -0.5
                    radius: 9
                    color: Qt.rgba(0, 0, 0, 0.18)
                }
                Behavior on x {
                    enabled: !Tokens.reduceMotion
                    NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
                }
            }
        }
    }
}
