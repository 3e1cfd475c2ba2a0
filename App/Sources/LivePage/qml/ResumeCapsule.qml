import QtQuick
import QtQuick.Templates as T
import KeltoUI

// After a stop, while the meeting may still be continued.
Row {
    id: root
    property bool onDark
    signal resume()

    spacing: 10
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Meeting beendet")

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Meeting beendet")
        font.pixelSize: 13
        color: root.onDark ? Qt.rgba(1, 1, 1, 0.85) : Tokens.graphite
    }
    T.Button {
        id: button
        objectName: "resumeButton"
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Fortsetzen")
        implicitWidth: content.implicitWidth + 20
        implicitHeight: 22
        hoverEnabled: true
        onClicked: root.resume()
        HoverTip { text: qsTr("Im selben Meeting weiter aufnehmen") }
        background: Rectangle {
            radius: height / 2
            color: root.onDark ? Qt.rgba(1, 1, 1, 0.16) : Tokens.withAlpha(Tokens.ink, 0.07)
        }
        contentItem: Item {
            Row {
                id: content
                anchors.centerIn: parent
                spacing: 4
                Icon { name: "arrow-up-right"; size: 11; color: root.onDark ? "white" : Tokens.ink; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: button.text
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: root.onDark ? "white" : Tokens.ink
                }
            }
        }
    }
}
