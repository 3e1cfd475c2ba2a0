import QtQuick
import QtQuick.Templates as T
import KeltoUI

// "Später" (plain, graphite) and "Jetzt aktualisieren" (ink capsule) of the update banner.
Row {
    id: buttons
    property AppUpdater updater
    spacing: 8

    T.Button {
        id: later
        objectName: "later"
        anchors.verticalCenter: parent.verticalCenter
        text: UpdateTexts.later
        implicitWidth: implicitContentWidth + 8
        implicitHeight: implicitContentHeight + 8
        font.pixelSize: 13
        Accessible.name: text
        contentItem: Text {
            text: later.text
            textFormat: Text.PlainText
            font: later.font
            color: Tokens.graphite
            opacity: later.down ? 0.6 : 1
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: buttons.updater.dismiss()
    }
    InkCapsuleButton {
        objectName: "updateNow"
        anchors.verticalCenter: parent.verticalCenter
        text: UpdateTexts.updateNow
        visible: buttons.updater !== null && buttons.updater.installPhase !== "refused"
        enabled: buttons.updater !== null && buttons.updater.canInstall
        opacity: enabled ? 1 : 0.5
        onClicked: buttons.updater.updateNow()
    }
}
