import QtQuick
import QtQuick.Templates as T
import KeltoUI

// One tag: a coloured dot, the name on one line and, when `removable`, a remove button. Only the
// button reacts to clicks; selection, menus and drags belong to the view that places the capsule.
Rectangle {
    id: capsule
    property string name
    property int colorIndex
    property bool isSelected
    property bool removable
    signal removeClicked

    readonly property color tagColor: TagPalette.color(colorIndex, Tokens.dark)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Tokens.withAlpha(tagColor, isSelected ? 0.38 : 0.2)
    border.color: Tokens.withAlpha(tagColor, isSelected ? 1 : 0.55)
    border.width: isSelected ? 1.5 : 1
    Accessible.role: Accessible.StaticText
    Accessible.name: name

    Row {
        id: row
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        Rectangle {
            width: 8
            height: 8
            radius: 4
            color: capsule.tagColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: capsule.name
            textFormat: Text.PlainText
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            font.pixelSize: 12
            color: Tokens.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        T.AbstractButton {
            id: remove
            objectName: "remove"
            visible: capsule.removable
            width: 10
            height: 10
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            onClicked: capsule.removeClicked()
            Accessible.role: Accessible.Button
            // Which tag goes: a row of capsules has one such button each.
            Accessible.name: qsTr("Tag „%1“ entfernen").arg(capsule.name)
            HoverTip { text: qsTr("Tag „%1“ entfernen").arg(capsule.name) }
            contentItem: Icon {
                name: "xmark"
                size: 8
                color: Tokens.graphite
            }
        }
    }
}
