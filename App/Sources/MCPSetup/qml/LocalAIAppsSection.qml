import QtQuick
import KeltoUI
import Veskara

// The block "KI-Apps auf diesem Computer" of the integrations area: each local AI application with
// the state of its veskara-mcp entry, set up with one click or copied. Rules in LocalAIAppsState.
SettingsSection {
    id: section
    // Not `state`: inside the delegates that name is each item's own Item.state.
    readonly property alias apps: appsState
    header: qsTr("KI-Apps auf diesem Computer")
    footer: qsTr("KI-Apps auf diesem Computer können deine Meetings lesen, nur lesend und nur lokal; nichts geht über einen Server von veskara_. „Einrichten“ ergänzt nur den Eintrag „veskara_“ in der Konfiguration der App, alles andere bleibt unverändert.")

    LocalAIAppsState { id: appsState }
    Component.onCompleted: appsState.refresh()

    Repeater {
        model: appsState
        delegate: SettingsRow {
            id: row
            required property int index
            required property string name
            required property bool found
            required property string statusText
            required property bool canInstall
            required property string installTitle
            required property string installSymbol
            required property string installTip
            required property bool blocked
            required property string copyTip

            objectName: "localAIApp_" + row.name
            Accessible.role: Accessible.Grouping
            Accessible.name: row.name

            Item {
                id: line
                width: parent.width
                height: Math.max(nameText.implicitHeight, controls.height)
                Text {
                    id: nameText
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: row.found ? Tokens.ink : Tokens.graphite
                }
                Row {
                    id: controls
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text {
                        objectName: "statusText"
                        anchors.verticalCenter: parent.verticalCenter
                        // What is left beside the name and the buttons.
                        width: Math.max(0, Math.min(implicitWidth, line.width - nameText.implicitWidth - 24
                                                                   - (row.canInstall ? 32 : 0) - 32))
                        text: row.statusText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Tokens.graphite
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    IconButton {
                        id: setUp
                        objectName: "installButton"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.canInstall
                        enabled: !row.blocked
                        text: row.installTip
                        // The row's buttons say which application they act on.
                        Accessible.name: row.installTitle + ": " + row.name
                        symbol: row.installSymbol
                        onClicked: appsState.install(row.index)
                    }
                    IconButton {
                        id: copyButton
                        objectName: "copyButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.copyTip
                        Accessible.name: row.copyTip + ": " + row.name
                        symbol: "doc.on.doc"
                        onClicked: appsState.copy(row.index)
                    }
                }
            }
        }
    }
}
