import QtQuick
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// The person's open tasks of all meetings, each with the link to its meeting.
ColumnLayout {
    id: section
    required property PersonPageState state
    spacing: 10

    SectionTitle {
        objectName: "openTasksTitle"
        text: section.state.openTitle
    }
    Repeater {
        model: section.state.openTasks
        delegate: TaskRow {
            required property var modelData
            Layout.fillWidth: true
            objectName: "openTaskRow"
            task: modelData
            state: section.state
        }
    }
}
