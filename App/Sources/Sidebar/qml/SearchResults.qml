import QtQuick
import KeltoUI

// The search's other groups below the meeting hits: people (at most five), tasks (at most five
// and a row to all of them), areas and projects.
Column {
    id: results
    required property var sidebar
    readonly property var view: sidebar.view
    spacing: 1

    SectionLabel {
        visible: results.view.people.count > 0
        width: results.width
        title: qsTr("Personen")
    }
    Repeater {
        model: results.view.people
        delegate: SidebarRow {
            width: results.width
            title: model.title
            symbol: model.symbol
            onActivated: results.view.openPerson(model.rowId)
        }
    }
    SectionLabel {
        visible: results.view.tasks.count > 0
        width: results.width
        title: qsTr("Aufgaben")
    }
    Repeater {
        model: results.view.tasks
        delegate: SidebarRow {
            width: results.width
            title: model.title
            symbol: model.symbol
            trailing: model.trailing
            muted: model.muted
            onActivated: {
                if (model.kind === "moreTasks")
                    results.view.openPage("tasks")
                else
                    results.view.openTaskMeeting(model.rowId)
            }
        }
    }
    SectionLabel {
        visible: results.view.scopes.count > 0
        width: results.width
        title: qsTr("Projekte")
    }
    Repeater {
        model: results.view.scopes
        delegate: SidebarRow {
            width: results.width
            title: model.title
            symbol: model.symbol
            // The row's kind travels in the help role.
            onActivated: results.view.openScopeHit(model.rowId, model.help === "area")
        }
    }
}
