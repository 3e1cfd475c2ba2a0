import QtQuick
import QtQuick.Controls
import KeltoUI

// Sync between the user's devices in the account settings: the switch, the wait for approval
// with the way in through the emergency code, the waiting devices to allow or decline, the
// renewal of the emergency code and the one-time sheet of a new code. Everything shown is read
// from `sync` (the SyncController); every control calls one of its operations.
SettingsSection {
    id: section
    property QtObject sync
    // View states: the code field is open, its text, the renewal question is showing.
    property bool enteringCode: false
    property string code: ""
    property bool confirmRenew: false

    readonly property int phase: sync ? sync.phase : 0
    readonly property bool isOff: phase === 0
    readonly property bool isConnecting: phase === 1
    readonly property bool isWaiting: phase === 2
    readonly property bool isOn: phase === 3
    readonly property bool isRemoved: phase === 4

    header: isWaiting ? qsTr("Mit deinen anderen Geräten verbinden") : qsTr("Auf all deinen Geräten")
    anchorId: "account.sync"

    Component.onCompleted: if (sync && isOn) sync.refreshDevices()

    SettingsRow {
        objectName: "syncSwitchRow"
        visible: !section.isWaiting
        KeltoSwitch {
            objectName: "syncSwitch"
            width: parent.width
            text: qsTr("Sync")
            checked: section.isOn || section.isConnecting
            enabled: section.sync !== null && !section.sync.busy && !section.isConnecting
            Accessible.name: qsTr("Sync")
            // Follows the phase: a click only asks the controller.
            onToggled: {
                const wanted = checked;
                checked = Qt.binding(() => section.isOn || section.isConnecting);
                if (wanted)
                    section.sync.turnOn();
                else
                    section.sync.turnOff();
            }
        }
    }

    SettingsRow {
        objectName: "summaryRow"
        visible: section.isOff || section.isRemoved
        Text {
            objectName: "summary"
            width: parent.width
            text: section.isRemoved ? qsTr("Dieses Gerät wurde getrennt. Schalte Sync ein, um es neu zu verbinden.")
                                    : (section.sync ? section.sync.summary : "")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    SettingsRow {
        objectName: "connectingRow"
        visible: section.isConnecting
        Row {
            spacing: 8
            BusyIndicator { width: 16; height: 16; running: parent.visible; Accessible.name: qsTr("Verbinde …") }
            Text {
                text: qsTr("Verbinde …")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    SettingsRow {
        objectName: "waitingRow"
        visible: section.isWaiting
        Column {
            width: parent.width
            spacing: 10
            Text {
                width: parent.width
                text: qsTr("Bestätige auf einem Gerät, auf dem veskara_ oder tarnello. schon läuft. Oder nutze deinen Notfall-Code.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                spacing: 8
                BusyIndicator { width: 16; height: 16; running: section.isWaiting; Accessible.name: qsTr("Warte auf Bestätigung …") }
                Text {
                    text: qsTr("Warte auf Bestätigung …")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            // The join code, which the user types on the approving device.
            Text {
                objectName: "ownCode"
                visible: section.sync !== null && section.sync.ownCode.length > 0
                width: parent.width
                text: qsTr("Code dieses Geräts: %1").arg(section.sync ? section.sync.ownCode : "")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Fonts.typewriter(13)
                color: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "enterCode"
                visible: !section.enteringCode
                text: qsTr("Notfall-Code eingeben")
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.underline: true
                color: Tokens.graphite
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: section.enteringCode = true
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.enteringCode = true
                }
            }
            Row {
                visible: section.enteringCode
                spacing: 8
                TextField {
                    id: codeField
                    objectName: "codeField"
                    width: 260
                    text: section.code
                    placeholderText: "XXXXX-XXXXX-…"
                    placeholderTextColor: Tokens.graphite
                    font: Fonts.typewriter(13)
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    Accessible.name: qsTr("Notfall-Code")
                    onTextEdited: section.code = text
                    onAccepted: section.sync.joinWithCode(section.code)
                }
                RibbonButton {
                    objectName: "connect"
                    text: qsTr("Verbinden")
                    enabled: section.code.length >= 25 && section.sync !== null && !section.sync.busy
                    Accessible.name: text
                    onClicked: section.sync.joinWithCode(section.code)
                }
            }
        }
    }

    SettingsRow {
        objectName: "onRow"
        visible: section.isOn
        label: qsTr("Sync ist an")
        Text {
            objectName: "lastSynced"
            text: section.sync ? section.sync.lastSyncedText : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // Every active device of the account, and whether this one shares with it now.
    Repeater {
        model: section.isOn && section.sync ? section.sync.members : null
        delegate: SettingsRow {
            id: member
            required property int index
            required property string title
            required property string detail
            required property bool shared
            objectName: "member" + index
            label: member.title
            Text {
                objectName: "memberDetail"
                text: member.detail
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: member.shared ? Tokens.graphite : Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: member.title + ": " + text
            }
        }
    }

    Repeater {
        model: section.isOn && section.sync ? section.sync.requests : null
        delegate: SettingsRow {
            id: request
            required property int index
            required property string title
            // View state: the user is typing the code the new device shows.
            property bool confirming: false
            property string typed: ""
            objectName: "request" + index
            Column {
                width: parent.width
                spacing: 6
                Item {
                    width: parent.width
                    height: Math.max(requestTitle.implicitHeight, buttons.height)
                    Text {
                        id: requestTitle
                        anchors.left: parent.left
                        anchors.right: buttons.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: request.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Tokens.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        spacing: 8
                        visible: !request.confirming
                        RowButton {
                            objectName: "decline"
                            text: qsTr("Ablehnen")
                            Accessible.name: text
                            onClicked: section.sync.decline(request.index)
                        }
                        RibbonButton {
                            objectName: "allow"
                            text: qsTr("Erlauben")
                            Accessible.name: text
                            onClicked: request.confirming = true
                        }
                    }
                }
                Text {
                    width: parent.width
                    visible: !request.confirming
                    text: qsTr("Erlaube nur Geräte, die dir gehören.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: Tokens.graphite
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // Typed, not compared: the code never passes the service, so only the device in
                // the user's hands can open what is made with it.
                Column {
                    objectName: "confirmation"
                    visible: request.confirming
                    width: parent.width
                    spacing: 8
                    Text {
                        width: parent.width
                        text: qsTr("Gib den Code ein, den das neue Gerät unter „Code dieses Geräts“ zeigt.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Tokens.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Row {
                        spacing: 8
                        TextField {
                            objectName: "deviceCodeField"
                            width: 260
                            text: request.typed
                            placeholderText: "XXXXX-XXXXX-XXXXX-XXXXX"
                            placeholderTextColor: Tokens.graphite
                            font: Fonts.typewriter(13)
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            Accessible.name: qsTr("Code des neuen Geräts")
                            onTextEdited: request.typed = text
                            onAccepted: section.sync.allowWithCode(request.index, request.typed)
                        }
                        RowButton {
                            objectName: "confirmCancel"
                            text: qsTr("Abbrechen")
                            Accessible.name: text
                            onClicked: {
                                request.confirming = false;
                                request.typed = "";
                            }
                        }
                        RibbonButton {
                            objectName: "confirmAllow"
                            text: qsTr("Erlauben")
                            enabled: request.typed.length >= 20 && !section.sync.busy
                            Accessible.name: qsTr("Mit diesem Code erlauben")
                            onClicked: section.sync.allowWithCode(request.index, request.typed)
                        }
                    }
                }
            }
        }
    }

    SettingsRow {
        objectName: "renewRow"
        visible: section.isOn
        Item {
            width: parent.width
            height: renew.height
            RowButton {
                id: renew
                objectName: "renew"
                anchors.right: parent.right
                text: qsTr("Notfall-Code erneuern …")
                Accessible.name: text
                onClicked: section.confirmRenew = true
            }
        }
    }

    SettingsRow {
        objectName: "optionalRow"
        visible: section.sync !== null && section.sync.hasOptional && !section.isWaiting
        Column {
            width: parent.width
            spacing: 4
            KeltoSwitch {
                objectName: "optionalSwitch"
                width: parent.width
                text: section.sync ? section.sync.optionalTitle : ""
                checked: section.sync !== null && section.sync.optionalOn
                Accessible.name: text
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => section.sync !== null && section.sync.optionalOn);
                    section.sync.setOptional(wanted);
                }
            }
            Text {
                width: parent.width
                text: section.sync ? section.sync.optionalDetail : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    SettingsRow {
        objectName: "problemRow"
        visible: section.sync !== null && section.sync.problem.length > 0
        ZenthProblemLine {
            objectName: "problem"
            width: parent.width
            text: section.sync ? section.sync.problem : ""
        }
    }

    ZenthSheetFrame {
        id: renewDialog
        objectName: "renewDialog"
        title: qsTr("Notfall-Code erneuern?")
        visible: section.confirmRenew
        onClosed: section.confirmRenew = false
        contentItem: Column {
            spacing: 14
            Text {
                width: parent.width
                text: renewDialog.title
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Tokens.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: qsTr("Der alte Code gilt dann nicht mehr.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                OutlineButton {
                    objectName: "cancelRenew"
                    text: qsTr("Abbrechen")
                    Accessible.name: text
                    onClicked: section.confirmRenew = false
                }
                RibbonButton {
                    objectName: "confirmRenew"
                    text: qsTr("Erneuern")
                    Accessible.name: text
                    onClicked: {
                        section.confirmRenew = false;
                        section.sync.renewEmergencyCode();
                    }
                }
            }
        }
    }

    EmergencyCodeSheet {
        id: codeSheet
        objectName: "codeSheet"
        code: section.sync ? section.sync.codeToSave : ""
        visible: code.length > 0
        onClosed: if (section.sync) section.sync.codeSaved()
        onDone: section.sync.codeSaved()
    }
}
