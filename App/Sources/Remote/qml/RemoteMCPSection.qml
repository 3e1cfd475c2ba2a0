import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// The block "KI-Apps im Browser" of the integrations area: remote access on and off with its
// status, the pair code, what is shared, the web AI applications with their guides, and the
// connected applications. Rules in RemoteMCPSectionState; the model is Services.remote.
Column {
    id: section
    property QtObject remote: Services.remote
    property QtObject library: Services.library
    readonly property alias sectionState: block
    readonly property alias guideSheet: guide

    width: parent ? parent.width : implicitWidth
    spacing: 18

    RemoteMCPSectionState {
        id: block
        remote: section.remote
        library: section.library
    }
    Component.onCompleted: block.appear()

    component Secondary: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }

    SettingsSection {
        header: qsTr("KI-Apps im Browser")
        footer: qsTr("So erreichen Gemini, Grok, Mistral Vibe, Copilot sowie Claude und ChatGPT im Browser deine Meetings. Eine Weiterleitung von halvorexcompany in der EU reicht die Anfragen an diesen Computer durch und speichert nichts. Das geht nur, solange dieser Computer an ist und veskara_ läuft. Nur lesend, nur was du unten freigibst.")

        SettingsRow {
            anchorId: "integrations.remote"
            Row {
                width: parent.width
                spacing: 10
                SettingsIconTile {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "network"
                }
                Column {
                    width: parent.width - 36
                    spacing: 2
                    KeltoSwitch {
                        objectName: "remoteSwitch"
                        width: parent.width
                        text: qsTr("Über das Internet freigeben")
                        checked: block.enabled
                        onToggled: {
                            const wanted = checked;
                            checked = Qt.binding(() => block.enabled);
                            block.setEnabled(wanted);
                        }
                    }
                    Text {
                        objectName: "remoteStatus"
                        width: parent.width - 50
                        text: block.status
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: block.statusProblem ? Tokens.systemOrange : Tokens.graphite
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        SettingsRow {
            visible: block.saveProblem.length > 0
            Text {
                objectName: "saveProblem"
                width: parent.width
                text: block.saveProblem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.systemOrange
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
        }

        SettingsRow {
            visible: block.enabled
            PairCodeView {
                objectName: "sectionPairCode"
                width: parent.width
                remote: block.enabled ? section.remote : null
            }
        }
    }

    SettingsSection {
        objectName: "sharedGroup"
        header: qsTr("Freigegeben")
        footer: qsTr("Ein einzelnes Meeting gibst du auch im Meeting unter Teilen frei. Was nicht freigegeben ist, sieht keine KI-App, auch nicht in der Suche.")
        enabled: block.enabled

        SettingsRow {
            visible: block.nothingShared
            Secondary {
                objectName: "nothingShared"
                width: parent.width
                text: qsTr("Noch nichts freigegeben.")
            }
        }

        Repeater {
            model: block.templates
            delegate: SettingsRow {
                id: templateRow
                required property string templateId
                required property string name
                required property bool shared
                Item {
                    width: parent.width
                    height: Math.max(templateLabel.implicitHeight, templateSwitch.implicitHeight)
                    Column {
                        id: templateLabel
                        anchors.left: parent.left
                        anchors.right: templateSwitch.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: templateRow.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: Tokens.ink
                            Accessible.ignored: true
                        }
                        Secondary {
                            width: parent.width
                            text: qsTr("Alle Meetings mit dieser Vorlage")
                            Accessible.ignored: true
                        }
                    }
                    KeltoSwitch {
                        id: templateSwitch
                        objectName: "templateSwitch_" + templateRow.name
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 38
                        text: templateRow.name
                        checked: templateRow.shared
                        onToggled: {
                            const wanted = checked;
                            checked = Qt.binding(() => templateRow.shared);
                            block.setTemplateShared(templateRow.templateId, wanted);
                        }
                    }
                }
            }
        }

        Repeater {
            model: block.sharedMeetings
            delegate: SettingsRow {
                id: meetingRow
                required property string meetingId
                required property string title
                required property string date
                objectName: "sharedMeeting_" + meetingRow.title
                Item {
                    width: parent.width
                    height: Math.max(meetingLabel.implicitHeight, 24)
                    Column {
                        id: meetingLabel
                        anchors.left: parent.left
                        anchors.right: unshare.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: meetingRow.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: Tokens.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Secondary {
                            width: parent.width
                            text: meetingRow.date
                        }
                    }
                    IconButton {
                        id: unshare
                        objectName: "unshare"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "xmark"
                        text: qsTr("Freigabe aufheben")
                        Accessible.name: qsTr("Freigabe aufheben: %1").arg(meetingRow.title)
                        onClicked: block.setMeetingShared(meetingRow.meetingId, false)
                    }
                }
            }
        }

        SettingsRow {
            OutlineSymbolButton {
                id: shareMenuButton
                objectName: "shareMenuButton"
                symbol: "plus"
                text: qsTr("Meeting freigeben")
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: text
                onClicked: shareMenu.popup(shareMenuButton, 0, shareMenuButton.height)
                Menu {
                    id: shareMenu
                    objectName: "shareMenu"
                    Instantiator {
                        model: block.candidates
                        delegate: MenuItem {
                            required property string meetingId
                            required property string title
                            text: title
                            Accessible.role: Accessible.MenuItem
                            Accessible.name: title
                            onTriggered: block.setMeetingShared(meetingId, true)
                        }
                        onObjectAdded: (index, object) => shareMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => shareMenu.removeItem(object)
                    }
                }
            }
        }
    }

    SettingsSection {
        objectName: "setupGroup"
        header: qsTr("Einrichten")
        enabled: block.enabled

        Repeater {
            model: block.apps
            delegate: SettingsRow {
                id: appRow
                required property int index
                required property string appId
                required property string name
                required property string symbol
                required property string logo
                required property string requirement
                objectName: "remoteApp_" + appRow.appId
                Item {
                    width: parent.width
                    height: Math.max(appLabel.implicitHeight, appControls.implicitHeight)
                    Row {
                        id: appLabel
                        anchors.left: parent.left
                        anchors.right: appControls.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        SettingsIconTile {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: appRow.symbol
                            logo: appRow.logo
                        }
                        Column {
                            width: parent.width - 36
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                width: parent.width
                                text: appRow.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: Tokens.ink
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Secondary {
                                width: parent.width
                                visible: appRow.requirement.length > 0
                                text: appRow.requirement
                            }
                        }
                    }
                    Row {
                        id: appControls
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Secondary {
                            objectName: "copiedNote"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: block.copiedId === appRow.appId
                            wrapMode: Text.NoWrap
                            text: qsTr("Adresse kopiert")
                        }
                        IconButton {
                            objectName: "copyAddress"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "doc.on.doc"
                            text: qsTr("Adresse kopieren")
                            Accessible.name: qsTr("Adresse kopieren: %1").arg(appRow.name)
                            onClicked: block.copyAddress(appRow.appId)
                        }
                        OutlineButton {
                            objectName: "guideButton"
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Anleitung")
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                            onClicked: {
                                guide.app = block.apps.get(appRow.index);
                                guide.open();
                            }
                        }
                    }
                }
            }
        }
    }

    SettingsSection {
        objectName: "clientsGroup"
        header: qsTr("Verbundene KI-Apps")
        footer: qsTr("„Trennen“ nimmt der App den Zugang sofort. Für einen neuen Zugang brauchst du einen neuen Code von oben.")
        enabled: block.enabled

        SettingsRow {
            visible: block.clientsEmptyText.length > 0
            Secondary {
                objectName: "clientsEmpty"
                width: parent.width
                text: block.clientsEmptyText
            }
        }

        Repeater {
            model: block.clients
            delegate: SettingsRow {
                id: clientRow
                required property string clientId
                required property string name
                required property string detail
                objectName: "client_" + clientRow.name
                Item {
                    width: parent.width
                    height: Math.max(clientLabel.implicitHeight, cut.implicitHeight)
                    Column {
                        id: clientLabel
                        anchors.left: parent.left
                        anchors.right: cut.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: clientRow.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: Tokens.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Secondary {
                            objectName: "clientDetail"
                            width: parent.width
                            text: clientRow.detail
                        }
                    }
                    OutlineButton {
                        id: cut
                        objectName: "disconnect"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Trennen")
                        Accessible.role: Accessible.Button
                        Accessible.name: text + " " + clientRow.name
                        onClicked: block.disconnect(clientRow.clientId)
                    }
                }
            }
        }

        SettingsRow {
            visible: block.clientsProblem.length > 0
            Text {
                objectName: "clientsProblem"
                width: parent.width
                text: block.clientsProblem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.systemOrange
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
        }
    }

    RemoteGuideSheet {
        id: guide
        objectName: "guideSheet"
        remote: section.remote
        onCopyAddress: if (section.remote) section.remote.copyAddress()
    }
}
