import QtQuick
import KeltoUI

// The account button's face: the avatar (letters on an ink disc, or the person symbol), the title
// and the optional second line, and the menu chevron when the button opens a menu.
Rectangle {
    id: face
    property var model: ({ title: "", initials: "", subtitle: "", email: "" })
    property bool chevron
    property bool hovering

    implicitWidth: 8 + 26 + 8 + Math.max(lines.implicitWidth, 0) + 4 + (chevron ? 12 : 0) + 8
    implicitHeight: Math.max(26, lines.implicitHeight) + 12
    radius: 8
    color: Tokens.withAlpha(Tokens.ink, face.hovering ? 0.08 : 0.05)
    Accessible.ignored: true

    Item {
        id: avatar
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 26
        height: 26
        Rectangle {
            objectName: "avatarDisc"
            visible: face.model.initials.length > 0
            anchors.fill: parent
            radius: 13
            color: Tokens.ink
            Text {
                objectName: "initials"
                anchors.centerIn: parent
                text: face.model.initials
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Tokens.paper
            }
        }
        Icon {
            objectName: "personSymbol"
            visible: face.model.initials.length === 0
            anchors.centerIn: parent
            name: "person.crop.circle"
            size: 22
            color: Tokens.graphite
        }
    }
    Column {
        id: lines
        x: avatar.x + avatar.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, face.width - x - 4 - (face.chevron ? 12 : 0) - 8)
        spacing: 2
        Text {
            objectName: "title"
            width: parent.width
            text: face.model.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Tokens.ink
        }
        Text {
            objectName: "subtitle"
            visible: face.model.subtitle.length > 0
            width: parent.width
            text: face.model.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 11
            color: Tokens.graphite
        }
    }
    Icon {
        objectName: "chevron"
        visible: face.chevron
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron.up.chevron.down"
        size: 10
        color: Tokens.graphite
    }
}
