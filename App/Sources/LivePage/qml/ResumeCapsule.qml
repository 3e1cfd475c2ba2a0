import QtQuick
import QtQuick.Templates as T
import KeltoUI

// After a stop, while the meeting may still be continued. While its end is not stored yet (a
// full disk), it says so instead of a plain "Meeting beendet".
Row {
    id: root
    property bool onDark
    // The recorder's notice about the end not stored yet; empty once it is.
    property string unsavedEnd: ""
    readonly property string title: unsavedEnd.length > 0 ? qsTr("Meeting beendet, Ende noch nicht gespeichert")
                                                           : qsTr("Meeting beendet")
    signal resume()

    spacing: 10
    Accessible.role: Accessible.Grouping
    Accessible.name: root.title
    Accessible.description: root.unsavedEnd

    Item {
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: titleRow.implicitWidth
        implicitHeight: titleRow.implicitHeight
        Row {
            id: titleRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Icon {
                visible: root.unsavedEnd.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: "warning"
                size: 12
                color: Tokens.systemRed
            }
            Text {
                objectName: "resumeTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: root.unsavedEnd.length > 0 ? Tokens.systemRed
                                                 : root.onDark ? Qt.rgba(1, 1, 1, 0.85) : Tokens.graphite
            }
        }
        HoverTip { text: root.unsavedEnd }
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
            FocusRing { shown: button.visualFocus }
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
