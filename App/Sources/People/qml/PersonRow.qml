import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.People

// One person of the people list: the name (", (ich)" for the own contact, a waveform when a voice
// profile is stored) and a line with meetings, last meeting and open tasks. Selected rows draw
// their texts white.
ItemDelegate {
    id: row
    property string contactId
    property string name
    property string detail
    property string openText
    property bool hasVoice
    property bool isSelf
    property bool selected
    signal activated()
    signal menuRequested()

    objectName: "personRow"
    width: parent ? parent.width : implicitWidth
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    highlighted: selected
    Accessible.role: Accessible.ListItem
    Accessible.name: name + ", " + detail + (openText !== "" ? ", " + openText : "")
    Accessible.selected: selected

    readonly property color primaryText: selected ? "#ffffff" : Tokens.ink
    readonly property color secondaryText: selected ? Tokens.withAlpha("#ffffff", 0.85) : Tokens.graphite

    background: Rectangle {
        radius: 6
        color: row.selected ? Tokens.ribbon : (row.hovered ? Tokens.withAlpha(Tokens.ink, 0.06) : "transparent")
    }

    contentItem: Column {
        spacing: 3
        Row {
            spacing: 5
            width: parent.width
            Text {
                objectName: "personName"
                width: Math.min(implicitWidth, parent.width - (voiceMark.visible ? voiceMark.width + 5 : 0))
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: row.primaryText
            }
            Icon {
                id: voiceMark
                objectName: "voiceMark"
                visible: row.hasVoice
                anchors.verticalCenter: parent.verticalCenter
                name: "waveform"
                size: 11
                color: row.secondaryText
                HoverHandler { id: voiceHover }
                ToolTip.visible: voiceHover.hovered
                ToolTip.text: qsTr("Stimmprofil vorhanden")
                Accessible.ignored: !visible
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Stimmprofil vorhanden")
            }
        }
        Row {
            spacing: 6
            Text {
                objectName: "personDetail"
                text: row.detail
                textFormat: Text.PlainText
                font: Fonts.typewriter(11)
                color: row.secondaryText
            }
            Text {
                objectName: "personOpen"
                visible: row.openText !== ""
                text: row.openText
                textFormat: Text.PlainText
                font: Fonts.typewriter(11)
                color: row.secondaryText
            }
        }
    }

    onClicked: row.activated()
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: !row.isSelf
        onTapped: row.menuRequested()
    }
}
