import QtQuick
import Veskara.Attachments

// The main window's questions page: the chat of the library's chat scope, at most 820 wide.
Item {
    MeetingChatView {
        objectName: "chatView"
        followsLibrary: true
        anchors { top: parent.top; bottom: parent.bottom; topMargin: 16; bottomMargin: 16 }
        width: Math.min(parent.width - 48, 820)
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
