import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// While the recorder holds a start back for the first-recording notice, its sheet: confirming
// starts the held recording, cancelling, Escape or closing the sheet otherwise drops it.
Item {
    id: root
    readonly property var recorder: Services.recorder
    function open() {
        prompt.active = true
        prompt.item.open()
    }

    // Made with the first notice and kept from then on: most starts never show it.
    Loader {
        id: prompt
        active: root.recorder.consentNoticeShown
        onActiveChanged: if (active) active = true
        sourceComponent: Popup {
            id: popup
            objectName: "recordingConsentPopup"
            readonly property string title: qsTr("Vor der ersten Aufnahme")
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            visible: root.recorder.consentNoticeShown
            closePolicy: Popup.CloseOnEscape
            padding: 0
            background: Rectangle { radius: 12; color: Tokens.paper; border.color: Tokens.line }
            Overlay.modal: Rectangle { color: Tokens.withAlpha(Tokens.ink, 0.25) }
            onOpened: sheet.forceActiveFocus()
            onClosed: if (root.recorder.consentNoticeShown) root.recorder.cancelConsent()
            contentItem: RecordingConsentSheet {
                id: sheet
                objectName: "recordingConsentSheet"
                onConfirm: root.recorder.confirmConsentAndStart()
                onCancel: root.recorder.cancelConsent()
            }
        }
    }
}
