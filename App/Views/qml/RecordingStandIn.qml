import QtQuick
import QtQuick.Layouts
import KeltoUI
import Veskara

// The live page until its own view exists: start and stop, the running time and the levels.
Item {
    id: root
    readonly property var recorder: Services.recorder
    readonly property bool recording: root.recorder.phase === 2

    function clock(ms) {
        const s = Math.floor(ms / 1000)
        const two = (n) => (n < 10 ? "0" : "") + n
        return two(Math.floor(s / 3600)) + ":" + two(Math.floor(s / 60) % 60) + ":" + two(s % 60)
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.recording ? root.clock(root.recorder.elapsedMs) : qsTr("Bereit")
            textFormat: Text.PlainText
            font: Fonts.typewriter(32)
            color: Tokens.ink
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            visible: root.recording
            Repeater {
                model: [root.recorder.micLevel, root.recorder.systemLevel]
                Rectangle {
                    width: 120
                    height: 6
                    radius: 3
                    color: Tokens.line
                    Rectangle {
                        width: parent.width * Math.max(0, Math.min(1, modelData))
                        height: parent.height
                        radius: 3
                        color: Tokens.ribbon
                    }
                }
            }
        }
        RibbonButton {
            Layout.alignment: Qt.AlignHCenter
            objectName: "recordButton"
            enabled: root.recorder.phase === 0 || root.recorder.phase === 2
            text: root.recording ? qsTr("Aufnahme beenden") : qsTr("Aufnahme starten")
            onClicked: root.recorder.toggle()
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            visible: text !== ""
            text: root.recorder.startError
            textFormat: Text.PlainText
            color: Tokens.systemRed
        }
    }
}
