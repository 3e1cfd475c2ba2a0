import QtQuick
import QtQuick.Controls
import KeltoUI

// "Jetzt löschen?": a retention period that would delete content at once, or why a period could
// not be checked (then nothing was stored).
Dialog {
    id: dialog
    objectName: "retentionAlert"
    required property var view
    readonly property bool failed: dialog.view.retentionError !== ""
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 420
    visible: dialog.view.retentionPending || dialog.failed
    title: dialog.failed ? qsTr("Frist nicht geändert") : qsTr("Jetzt löschen?")
    onClosed: {
        dialog.view.cancelRetention()
        dialog.view.clearRetentionError()
    }

    contentItem: Text {
        objectName: "retentionMessage"
        text: dialog.failed ? dialog.view.retentionError : dialog.view.retentionMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Tokens.ink
    }
    footer: DialogButtonBox {
        Button {
            text: dialog.failed ? qsTr("OK") : qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmRetention"
            visible: !dialog.failed
            text: qsTr("Löschen")
            palette.buttonText: Tokens.systemRed
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: dialog.view.confirmRetention()
        }
    }
}
