import QtQuick
import KeltoUI
import Veskara

// The setup pane's permissions: what the sound server lets a recording use, one row per item with
// its state; a refused item offers the desktop's sound settings when they are installed.
SettingsSection {
    id: section
    header: qsTr("Berechtigungen")
    anchorId: "setup.permissions"
    readonly property var check: Services.permissions

    Repeater {
        model: section.check
        delegate: SettingsRow {
            id: row
            required property string itemId
            required property string title
            required property string status
            required property string detail
            required property bool hasButton
            objectName: "permission-" + itemId
            Row {
                width: parent.width
                spacing: 10
                Icon {
                    objectName: "statusSymbol"
                    y: 1
                    size: 15
                    name: row.status === "granted" ? "checkmark.circle.fill"
                        : row.status === "denied" ? "xmark.octagon.fill" : "circle.dashed"
                    color: row.status === "denied" ? Tokens.ribbon : Tokens.graphite
                }
                Column {
                    width: parent.width - 25 - (button.visible ? button.width + 10 : 0)
                    spacing: 2
                    Text {
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Tokens.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "permissionDetail"
                        width: parent.width
                        text: row.detail
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Tokens.graphite
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                RowButton {
                    id: button
                    objectName: "openSoundSettings"
                    visible: row.hasButton
                    text: qsTr("Toneinstellungen öffnen")
                    Accessible.role: Accessible.Button
                    onClicked: section.check.openSettings(row.itemId)
                }
            }
        }
    }
}
