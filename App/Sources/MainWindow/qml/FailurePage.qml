import QtQuick
import QtQuick.Layouts
import KeltoUI
import Veskara

// The library could not be opened: what happened, where the library is, and the ways out.
Item {
    id: root
    readonly property var model: Services.model

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 560)
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            name: "exclamationmark.triangle"
            size: 40
            color: Tokens.graphite
        }
        Text {
            Layout.fillWidth: true
            objectName: "failureTitle"
            text: qsTr("Datenbank konnte nicht geöffnet werden")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Tokens.ink
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: root.model.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Tokens.graphite
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            visible: root.model.usesFallback
            text: qsTr("Die Bibliothek liegt in %1. Bis sie sich öffnen lässt, wird nichts in ihr gespeichert; eine Aufnahme bleibt im Aufnahmeordner und kommt beim nächsten Start in die Bibliothek.")
                      .arg(root.model.databasePath)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Tokens.graphite
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            OutlineButton {
                objectName: "quitButton"
                text: qsTr("Beenden")
                onClicked: root.model.quit()
            }
            InkButton {
                objectName: "retryButton"
                text: qsTr("Erneut versuchen")
                onClicked: root.model.retry()
            }
        }
    }
}
