import QtQuick
import KeltoUI
import Veskara.LivePage

// While recording, the offer to finish this meeting and record the newly detected one.
Rectangle {
    id: root
    MeetingBannersState { id: banners }
    visible: banners.switchShown
    implicitWidth: visible ? question.implicitWidth + 24 : 0
    implicitHeight: visible ? question.implicitHeight + 12 : 0
    radius: height / 2
    color: Tokens.paper
    border.color: Tokens.line
    border.width: 0.5
    opacity: visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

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
