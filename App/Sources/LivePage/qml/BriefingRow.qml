import QtQuick
import KeltoUI
import Veskara.LivePage

// The next calendar event's brief, while nothing is recorded.
Rectangle {
    id: root
    property alias state: briefing
    BriefingRowState { id: briefing }
    visible: briefing.shown
    implicitWidth: visible ? 560 : 0
    implicitHeight: visible ? content.implicitHeight + 28 : 0
    radius: 10
    color: Tokens.withAlpha(Tokens.graphite, 0.1)

    Column {
        id: content
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 6
        Row {
            width: parent.width
            Text {
                width: parent.width - hide.width
                text: briefing.title + "  ·  " + briefing.start
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Tokens.ink
            }
            PlainButton { id: hide; text: "✕"; tip: qsTr("Ausblenden"); Accessible.name: tip; color: Tokens.graphite; onClicked: briefing.close() }
        }
        Text { text: briefing.people.join(", "); textFormat: Text.PlainText; font.pixelSize: 12; color: Tokens.graphite }
        Repeater {
            model: briefing.lastMeetings
            delegate: PlainButton {
                required property var modelData
                text: modelData.day + "  " + modelData.title
                onClicked: briefing.open(modelData.id)
            }
        }
        Repeater {
            model: briefing.openTasks
            delegate: Text {
                required property var modelData
                text: "☐ " + modelData.text + " (" + modelData.owner + ")"
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ink
            }
        }
        Repeater {
            model: briefing.agreements
            delegate: Text {
                required property string modelData
                text: "✓ " + modelData
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ink
            }
        }
    }
}
