import QtQuick
import QtQuick.Templates as T
import KeltoUI

// One meeting of the panel's "Zuletzt": its title on one line, the day of its start at the
// trailing edge; a click opens it.
T.Button {
    id: row
    required property string meetingId
    required property string title
    required property string day
    signal opened()

    implicitHeight: Math.max(titleText.implicitHeight, dayText.implicitHeight) + 4
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: row.title + ", " + row.day
    onClicked: row.opened()

    contentItem: Item {
        opacity: row.down ? 0.6 : 1
        Text {
            id: titleText
            objectName: "recentTitle"
            anchors.left: parent.left
            anchors.right: dayText.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            font.pixelSize: 13
            color: Tokens.ink
        }
        Text {
            id: dayText
            objectName: "recentDay"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.day
            textFormat: Text.PlainText
            font: Fonts.typewriter(11)
            color: Tokens.graphite
        }
    }
}
