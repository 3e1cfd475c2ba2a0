import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// One meeting of the person's history: its day, its title (opens the meeting), the person's
// tasks of it and its decisions.
RowLayout {
    id: entry
    required property var modelData
    required property PersonPageState state
    objectName: "timelineEntry"
    spacing: 16
    Text {
        Layout.preferredWidth: 70
        Layout.alignment: Qt.AlignTop
        text: entry.modelData.day
        textFormat: Text.PlainText
        font: Fonts.typewriter(12)
        color: Tokens.graphite
        topPadding: 2
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 8
        AbstractButton {
            id: titleButton
            objectName: "timelineTitle"
            text: entry.modelData.title
            implicitWidth: titleText.implicitWidth
            implicitHeight: titleText.implicitHeight
            Layout.fillWidth: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            HoverHandler { id: titleHover; cursorShape: Qt.PointingHandCursor }
            ToolTip.visible: titleHover.hovered
            ToolTip.text: qsTr("Meeting öffnen")
            contentItem: Text {
                id: titleText
                text: titleButton.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Tokens.ink
            }
            onClicked: entry.state.openMeeting(entry.modelData.meetingId)
        }
        Repeater {
            model: entry.modelData.tasks
            delegate: TaskRow {
                required property var modelData
                objectName: "timelineTaskRow"
                Layout.fillWidth: true
                task: modelData
                state: entry.state
            }
        }
        Text {
            objectName: "decisionsLabel"
            visible: entry.modelData.decisions.length > 0
            Layout.topMargin: entry.modelData.tasks.length > 0 ? 4 : 0
            text: qsTr("Entscheidungen")
            textFormat: Text.PlainText
            font: Fonts.typewriter(11)
            color: Tokens.graphite
            Accessible.ignored: !visible
        }
        Repeater {
            model: entry.modelData.decisions
            delegate: Row {
                required property string modelData
                spacing: 8
                Layout.fillWidth: true
                Text {
                    text: "↳"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Tokens.graphite
                    HoverHandler { id: decisionHover }
                    ToolTip.visible: decisionHover.hovered
                    ToolTip.text: qsTr("Entscheidung aus der Zusammenfassung")
                    Accessible.ignored: true
                }
                Text {
                    objectName: "decisionText"
                    width: Math.max(0, parent.parent.width - 20)
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Tokens.ink
                }
            }
        }
        Text {
            objectName: "participated"
            visible: entry.modelData.participated !== ""
            text: entry.modelData.participated
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.ignored: !visible
        }
    }
}
