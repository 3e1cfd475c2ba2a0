import QtQuick
import QtQuick.Controls
import KeltoUI

// Why two meetings could not be merged.
Dialog {
    id: dialog
    objectName: "mergeAlert"
    required property var view
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 380
    visible: dialog.view.mergeError !== ""
    title: qsTr("Zusammenführen nicht möglich")
    onClosed: dialog.view.clearMergeError()

    contentItem: Text {
        text: dialog.view.mergeError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Tokens.ink
    }
    footer: DialogButtonBox {
        Button {
            text: qsTr("OK")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
