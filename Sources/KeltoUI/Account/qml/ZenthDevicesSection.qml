import QtQuick
import QtQuick.Controls
import KeltoUI

// "Geräte": the account's devices with this computer marked, each with its kind and when it was
// last seen; renaming (Return or "Sichern" keeps, Escape drops) and signing a device out. Loads the
// list each time it appears. `signedOut` follows a sign-out made here, whatever its outcome.
SettingsSection {
    id: section
    property ZenthState zenth
    readonly property alias devices: devicesModel
    readonly property alias deviceRows: repeater
    signal signedOut

    header: qsTr("Geräte")
    anchorId: "account.devices"

    ZenthDevicesModel {
        id: devicesModel
        state: section.zenth
        onSignedOut: section.signedOut()
    }
    Component.onCompleted: devicesModel.appear()

    SettingsRow {
        objectName: "deviceProblemRow"
        visible: section.zenth !== null && section.zenth.deviceProblem.length > 0
        Text {
            objectName: "deviceProblem"
            width: parent.width
            text: section.zenth ? section.zenth.deviceProblem : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.systemOrange
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Repeater {
        id: repeater
        model: devicesModel
        delegate: SettingsRow {
            id: row
            required property int index
            required property string deviceId
            required property string name
            required property bool current
            required property string subtitle
            required property bool placeholder
            readonly property bool editing: devicesModel.renaming === deviceId
            objectName: "device_" + index
            divider: index > 0 || (section.zenth !== null && section.zenth.deviceProblem.length > 0)

            Item {
                width: parent.width
                height: Math.max(texts.height, controls.height)

                Column {
                    id: texts
                    width: parent.width - controls.width - 12
                    spacing: 2
                    TextField {
                        id: nameField
                        objectName: "nameField"
                        visible: row.editing
                        width: Math.min(parent.width, 280)
                        placeholderText: qsTr("Name")
                        text: devicesModel.newName
                        onTextEdited: devicesModel.newName = text
                        Accessible.name: qsTr("Name")
                        // The edit asked for the field: the application's guard lets this focus through.
                        onVisibleChanged: if (visible) {
                            TextInputGuard.allowFocus()
                            forceActiveFocus()
                            selectAll()
                        }
                        Keys.onReturnPressed: devicesModel.commitRename(row.deviceId)
                        Keys.onEnterPressed: devicesModel.commitRename(row.deviceId)
                        // Escape ends the edit only, before the window's own Escape shortcut.
                        Keys.onShortcutOverride: event => { if (event.key === Qt.Key_Escape) event.accepted = true }
                        Keys.onEscapePressed: event => { event.accepted = true; devicesModel.cancelRename() }
                    }
                    Row {
                        visible: !row.editing
                        width: parent.width
                        spacing: 6
                        Text {
                            objectName: "deviceName"
                            width: Math.min(implicitWidth, parent.width - (thisDevice.visible ? thisDevice.width + 6 : 0))
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            color: Tokens.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            id: thisDevice
                            objectName: "thisDevice"
                            visible: row.current
                            anchors.baseline: parent.children[0].baseline
                            text: qsTr("dieses Gerät")
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Tokens.graphite
                        }
                    }
                    Text {
                        objectName: "deviceSubtitle"
                        width: parent.width
                        text: row.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        color: Tokens.graphite
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                Row {
                    id: controls
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    RowButton {
                        objectName: "saveName"
                        visible: row.editing
                        text: qsTr("Sichern")
                        onClicked: devicesModel.commitRename(row.deviceId)
                    }
                    IconButton {
                        objectName: "renameDevice"
                        visible: !row.editing && !row.placeholder
                        size: 24
                        symbol: "pencil"
                        focusPolicy: Qt.TabFocus
                        text: qsTr("Umbenennen")
                        onClicked: devicesModel.startRename(row.deviceId)
                    }
                    PanelTextButton {
                        objectName: "signOutDevice"
                        visible: !row.editing && (row.placeholder || (section.zenth !== null && section.zenth.canSignOut))
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Abmelden")
                        Accessible.role: Accessible.Button
                        onClicked: devicesModel.signOut(row.deviceId)
                    }
                }
            }
        }
    }
}
