import QtQuick
import KeltoUI
import Veskara.LivePage

// While recording, the offer to finish this meeting and record the newly detected one.
Rectangle {
    id: root
    objectName: "switchBanner"
    // Whether the banner shows, its texts and its answers; the live page holds it and makes the
    // banner when it first shows.
    required property MeetingBannersState banners
    visible: banners.switchShown
    implicitWidth: visible ? question.implicitWidth + 24 : 0
    implicitHeight: visible ? question.implicitHeight + 12 : 0
    radius: height / 2
    color: Tokens.paper
    border.color: Tokens.line
    border.width: 0.5
    opacity: visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }
    // Made when it first shows: it fades in then as it does at every later showing.
    NumberAnimation { id: fadeIn; target: root; property: "opacity"; from: 0; to: 1; duration: 200 }
    Component.onCompleted: if (visible) fadeIn.start()

    SwitchMeetingQuestion {
        id: question
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        appName: banners.switchApp
        onDark: false
        onAccept: banners.acceptSwitch()
        onDecline: banners.declineSwitch()
    }
}
