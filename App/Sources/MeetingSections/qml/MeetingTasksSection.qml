import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingSections

// The tasks of one stored meeting: "Aufgaben" with the open count, one line per task as the
// library delivers them, and the field for a new task ("@Name" and a date in words are read
// from the text, which stays as typed).
Column {
    id: view
    property alias meetingId: tasks.meetingId
    readonly property alias tasks: tasks

    spacing: 10

    MeetingTasksState { id: tasks }

    Item {
        width: parent.width
        height: title.implicitHeight
        Text {
            id: title
            text: qsTr("Aufgaben")
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Tokens.ink
        }
        Text {
            objectName: "openCount"
            visible: tasks.hasTasks
            anchors { left: title.right; leftMargin: 8; baseline: title.baseline }
            text: tasks.openCount
            textFormat: Text.PlainText
            font.family: Fonts.typewriterFamily
            font.pixelSize: 11
            color: Tokens.graphite
        }
    }

    Repeater {
        model: tasks.lines
        delegate: TaskLineView {
            section: tasks
            width: view.width
        }
    }

    Row {
        spacing: 8
        width: parent.width
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "plus"
            size: 13
            color: Tokens.graphite
        }
        TextField {
            id: field
            objectName: "newTaskField"
            width: parent.width - 21
            leftPadding: 0
            background: null
            font.pixelSize: 14
            color: Tokens.ink
            placeholderText: qsTr("Aufgabe … mit @Name und Datum")
            Accessible.name: placeholderText
            placeholderTextColor: Tokens.graphite
            text: tasks.newText
            onTextEdited: tasks.newText = text
            onAccepted: tasks.add()
        }
    }
}
