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
        // Named by its task, as the check box it is; the tip says what a click does.
        Accessible.name: row.task.text
        HoverHandler { id: tickHover }
        ToolTip.visible: tickHover.hovered
        ToolTip.text: row.task.done ? qsTr("Als offen markieren") : qsTr("Als erledigt markieren")
        // The keyboard's focus is drawn as on the other controls.
        background: Rectangle {
            x: -2
            y: -2
            width: parent.width + 4
            height: parent.height + 4
            radius: width / 2
            color: "transparent"
            border.width: tick.visualFocus ? 2 : 0
            border.color: ControlLook.focus
        }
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
