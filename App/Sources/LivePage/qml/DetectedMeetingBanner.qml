import QtQuick
import KeltoUI
import Veskara.LivePage

// A meeting detected in another application while nothing is recorded: dismiss it for now or
// ignore the application for good. Title and actions side by side, or stacked when narrow.
Item {
    id: root
    objectName: "detectedBanner"
    property real availableWidth: parent ? parent.width : 600
    // Whether the banner shows, its texts and its answers; the live page holds it and makes the
    // banner when it first shows.
    required property MeetingBannersState banners
    visible: banners.detectedShown
    readonly property bool stacked: title.implicitWidth + 12 + actions.implicitWidth > availableWidth
    implicitWidth: visible ? (stacked ? Math.max(title.implicitWidth, actions.implicitWidth)
                                      : title.implicitWidth + 12 + actions.implicitWidth) : 0
    implicitHeight: visible ? (stacked ? title.implicitHeight + 6 + actions.implicitHeight
                                       : Math.max(title.implicitHeight, actions.implicitHeight)) : 0

    Row {
        id: title
        objectName: "detectedTitle"
        x: root.stacked ? (root.implicitWidth - implicitWidth) / 2 : 0
        spacing: 8
        Icon { name: "waveform"; color: Tokens.ribbon; size: 14; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: banners.detectedTitle
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
        }
    }
    Row {
        id: actions
        objectName: "detectedActions"
        x: root.stacked ? (root.implicitWidth - implicitWidth) / 2 : title.implicitWidth + 12
        y: root.stacked ? title.implicitHeight + 6 : 0
        spacing: 12
        PlainButton {
            objectName: "notNow"
            framed: false
            text: qsTr("Nicht jetzt")
            help: qsTr("Nur dieses Meeting nicht aufnehmen")
            textColor: Tokens.graphite
            onClicked: banners.dismissDetected()
        }
        PlainButton {
            objectName: "alwaysIgnore"
            framed: false
            text: qsTr("Immer ignorieren")
            help: banners.ignoreTip
            textColor: Tokens.graphite
            onClicked: banners.ignoreDetected()
        }
    }
}
