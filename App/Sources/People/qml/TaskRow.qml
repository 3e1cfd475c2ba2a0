import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// One task of the person page: the tick box, the text (editable in place) and a line with the
// due day and, in the open tasks, the meeting it came from.
RowLayout {
    id: row
    required property var task
    required property PersonPageState state
    spacing: 8

    AbstractButton {
        id: tick
        objectName: "taskTick"
        Layout.alignment: Qt.AlignTop
        implicitWidth: 18
        implicitHeight: 18
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: row.task.done
        Accessible.name: row.task.done ? qsTr("Als offen markieren") : qsTr("Als erledigt markieren")
        HoverHandler { id: tickHover }
        ToolTip.visible: tickHover.hovered
        ToolTip.text: Accessible.name
        contentItem: Icon {
            name: row.task.done ? "checkmark.circle.fill" : "circle"
            color: row.task.done ? Tokens.graphite : Tokens.ink
            size: 16
        }
        onClicked: row.state.toggle(row.task.taskId, row.task.done)
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        EditableTaskText {
            Layout.fillWidth: true
            task: row.task
            onCommitted: draft => row.state.saveTaskText(row.task.taskId, draft)
        }
        Row {
            spacing: 6
            visible: row.task.dueText !== "" || row.task.meetingText !== ""
            Text {
                objectName: "taskDue"
                visible: row.task.dueText !== ""
                text: row.task.dueText
                textFormat: Text.PlainText
                font: Fonts.typewriter(11)
                color: row.task.overdue ? Tokens.ribbon : Tokens.graphite
            }
            AbstractButton {
                id: link
                objectName: "taskMeetingLink"
                visible: row.task.meetingText !== ""
                text: row.task.meetingText
                implicitWidth: linkText.implicitWidth
                implicitHeight: linkText.implicitHeight
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.ignored: !visible
                contentItem: Text {
                    id: linkText
                    text: link.text
                    textFormat: Text.PlainText
                    font: Fonts.typewriter(11)
                    color: Tokens.graphite
                }
                onClicked: row.state.openMeeting(row.task.meetingId)
            }
        }
    }
}
