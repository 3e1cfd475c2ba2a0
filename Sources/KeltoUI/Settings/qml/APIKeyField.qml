import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI

// The API key of one outside service as rows of a settings section: the key row (the stored key
// masked, or a masked field to paste one), what the key is for, whether this application keeps
// its own key beside the one shared with the sibling application, and the last store error in
// red. Removal asks first. Logic and store access: APIKeyFieldState.
Column {
    id: field
    property alias title: keyState.title
    property alias purpose: keyState.purpose
    property alias account: keyState.account
    property alias companion: keyState.companion
    readonly property alias keyState: keyState
    signal changed

    width: parent ? parent.width : implicitWidth

    APIKeyFieldState {
        id: keyState
        onKeyChanged: field.changed()
        onFocusRequested: Qt.callLater(() => {
            TextInputGuard.allowFocus();
            secure.forceActiveFocus(Qt.OtherFocusReason);
        })
    }
    Component.onCompleted: keyState.load()
    onVisibleChanged: if (visible) keyState.load()

    SettingsRow {
        id: keyRow
        label: keyState.title
        divider: !field.Positioner.isFirstItem

        Row {
            spacing: 8

            Rectangle {
                objectName: "storedKey"
                visible: !keyState.entryMode
                width: 240
                height: 22
                radius: 5
                color: "transparent"
                border.width: 1
                border.color: Tokens.withAlpha(Tokens.ink, 0.12)
                Text {
                    objectName: "maskedKey"
                    x: 7
                    width: parent.width - 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: keyState.maskedKey
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: Tokens.graphite
                }
            }

            T.TextField {
                id: secure
                objectName: "secureField"
                visible: keyState.entryMode
                width: 240
                height: 22
                leftPadding: 7
                rightPadding: 7
                echoMode: TextInput.Password
                passwordCharacter: "\u2022"
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                font.pixelSize: 13
                color: Tokens.ink
                verticalAlignment: TextInput.AlignVCenter
                // The name a screen reader reads (Qt Quick drops a password field's Accessible.name;
                // AccessibleTree reads this one), its description the placeholder. The template
                // draws no placeholder: the Text below does.
                readonly property string passwordName: qsTr("API-Key für %1").arg(keyState.title)
                placeholderText: qsTr("Schlüssel einfügen")
                // Stays bound, so an emptied draft empties the field.
                text: keyState.draft
                onTextEdited: keyState.draft = text
                onAccepted: keyState.save()
                background: Rectangle {
                    radius: 5
                    color: Tokens.withAlpha(Tokens.ink, 0.03)
                    border.width: 1
                    border.color: secure.activeFocus ? Tokens.withAlpha(Tokens.ink, 0.45) : Tokens.withAlpha(Tokens.ink, 0.18)
                }
                Text {
                    x: secure.leftPadding
                    anchors.verticalCenter: parent.verticalCenter
                    visible: secure.text.length === 0 && secure.preeditText.length === 0
                    text: secure.placeholderText
                    textFormat: Text.PlainText
                    font: secure.font
                    color: Tokens.graphite
                }
            }

            RowButton {
                objectName: "save"
                visible: keyState.entryMode
                text: qsTr("Sichern")
                enabled: keyState.canSave
                onClicked: keyState.save()
            }
            RowButton {
                objectName: "cancel"
                visible: keyState.entryMode && keyState.replacing
                text: qsTr("Abbrechen")
                onClicked: keyState.cancelReplace()
            }
            RowButton {
                // Keeps the row as wide as with a stored key.
                visible: keyState.entryMode && !keyState.replacing
                opacity: 0
                enabled: false
                text: qsTr("Entfernen")
                Accessible.ignored: true
            }
            RowButton {
                objectName: "replace"
                visible: !keyState.entryMode
                text: qsTr("Ersetzen")
                onClicked: keyState.beginReplace()
            }
            RowButton {
                objectName: "remove"
                visible: !keyState.entryMode
                text: qsTr("Entfernen")
                onClicked: keyState.askRemove()
            }
        }
    }

    SettingsRow {
        visible: keyState.purposeLine.length > 0
        Text {
            objectName: "purpose"
            width: parent.width
            text: keyState.purposeLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }

    SettingsRow {
        visible: keyState.showsOwnKeyRow
        KeltoSwitch {
            id: ownSwitch
            objectName: "ownKey"
            width: parent.width
            text: keyState.ownKeyLabel
            checked: keyState.ownOnly
            onToggled: {
                keyState.switchOwnership(checked);
                // The switch shows what the store holds now, not what was asked for.
                checked = Qt.binding(() => keyState.ownOnly);
            }
            HoverTip { text: keyState.ownKeyTip }
        }
    }

    SettingsRow {
        visible: keyState.error.length > 0
        Text {
            objectName: "error"
            width: parent.width
            text: keyState.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.systemRed
        }
    }

    Popup {
        id: confirm
        objectName: "confirmRemove"
        readonly property string title: keyState.removeTitle
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 360
        modal: true
        focus: true
        padding: 20
        closePolicy: Popup.CloseOnEscape
        visible: keyState.confirmRemove
        onClosed: keyState.dismissRemove()

        background: Rectangle {
            color: Tokens.paper
            radius: 12
            border.width: 1
            border.color: Tokens.line
        }
        Overlay.modal: Rectangle {
            color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25)
        }

        contentItem: Column {
            spacing: 10
            Text {
                width: confirm.availableWidth
                text: keyState.removeTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Tokens.ink
            }
            Text {
                objectName: "removeMessage"
                width: confirm.availableWidth
                text: keyState.removeMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Tokens.ink
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                RowButton {
                    objectName: "cancelRemove"
                    text: qsTr("Abbrechen")
                    onClicked: keyState.dismissRemove()
                }
                RowButton {
                    objectName: "confirmRemoveButton"
                    text: qsTr("Entfernen")
                    destructive: true
                    onClicked: keyState.remove()
                }
            }
        }
    }
}
