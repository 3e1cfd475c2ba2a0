import QtQuick
import KeltoUI

// Shown over a stored meeting while acceptable files are dragged over it; says what their drop
// does (`action` as the drop target names it).
Item {
    id: overlay
    property string action: "attach"
    readonly property string title: action === "transcribe" ? qsTr("Loslassen zum Transkribieren")
        : action === "refuse" ? qsTr("Diese Dateien lassen sich nicht anhängen")
        : qsTr("Unterlagen hier ablegen")
    readonly property string detail: action === "transcribe" ? qsTr("Audio und Video werden ein eigenes Meeting.")
        : action === "attachAndTranscribe" ? qsTr("Audio und Video werden als eigenes Meeting transkribiert.")
        : qsTr("PDF, Folien, Dokumente, Tabellen, Bilder, zip · bis 100 MB je Datei")
    implicitWidth: panel.implicitWidth + 40
    implicitHeight: panel.implicitHeight + 40
    Accessible.role: Accessible.StaticText
    Accessible.name: overlay.title

    Rectangle {
        anchors.fill: parent
        anchors.margins: 20
        radius: 6
        color: Tokens.withAlpha(Tokens.paper, 0.9)
        border.width: 1.5
        border.color: Tokens.withAlpha(Tokens.graphite, 0.7)
    }
    Column {
        id: panel
        anchors.centerIn: parent
        spacing: 12
        padding: 24
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56; height: 56
            radius: 14
            color: Tokens.withAlpha(Tokens.ink, 0.06)
            Icon { anchors.centerIn: parent; name: "doc.badge.plus"; size: 24; color: Tokens.ink }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: overlay.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.Medium
            color: Tokens.ink
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: overlay.detail
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }
}
