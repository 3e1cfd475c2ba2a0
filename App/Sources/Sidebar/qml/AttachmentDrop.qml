import QtQuick

// Files from the file manager over a meeting row: taken for that meeting while the attachments
// are there, otherwise left to the window's import below.
DropArea {
    id: target
    required property var view
    required property string meetingId

    enabled: target.view.takesFiles
    keys: ["text/uri-list"]
    onEntered: (drag) => {
        const acceptable = target.view.acceptsFiles(drag.urls)
        target.view.setFileTargeted(target.meetingId, acceptable)
        if (acceptable)
            drag.accept(Qt.CopyAction)
        else
            drag.accepted = false
    }
    onExited: target.view.setFileTargeted(target.meetingId, false)
    onDropped: (drop) => {
        if (target.view.dropFiles(target.meetingId, drop.urls))
            drop.accept(Qt.CopyAction)
        else
            drop.accepted = false
    }
}
