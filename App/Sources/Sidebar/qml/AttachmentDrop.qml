import QtQuick
import Veskara.Sidebar

// Files over a meeting row, however the dragging program hands them over: taken for that meeting
// while the attachments are there, otherwise left to the window's import below.
SidebarFileDrop {
    objectName: "attachmentDrop"
}
