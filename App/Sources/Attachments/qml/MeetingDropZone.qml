import QtQuick
import Veskara.Attachments

// Lies over a stored meeting's page: files dropped anywhere on it are attached to the meeting,
// audio and video become meetings of their own; the overlay shows while a drag is acceptable.
AttachmentDropTarget {
    id: zone
    importsAudio: true
    AttachmentDropOverlay {
        objectName: "dropOverlay"
        action: zone.dropAction
        anchors.centerIn: parent
        opacity: zone.targeted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
}
