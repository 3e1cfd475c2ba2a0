import QtQuick
import KeltoUI

// The search's other groups below the meeting hits: people (at most five), tasks (at most five
// and a row to all of them), areas and projects. Each group is a list that keeps the rows of one
// search for the next instead of making them anew.
Column {
    id: results
    required property var sidebar
    readonly property var view: sidebar.view
    spacing: 1

    component Group: Item {
        property alias model: list.model
        property alias delegate: list.delegate
        width: results.width
        height: list.contentHeight
        visible: list.count > 0
        ListView {
            id: list
            width: parent.width
            // Taller than its rows: a list gives away the rows it keeps for reuse whenever its
            // height changes, and every search that empties a group would make them anew.
            height: Math.max(2000, contentHeight)
            spacing: 1
            interactive: false
            reuseItems: true
            currentIndex: -1
            highlightFollowsCurrentItem: false
            keyNavigationEnabled: false
        }
    }

    SectionLabel {
        visible: results.view.people.count > 0
        width: results.width
        title: qsTr("Personen")
    }
    Group {
        model: results.view.people
        delegate: ListSlot {
            id: person
            required property string rowId
            required property string title
            required property string symbol
            sidebar: results.sidebar
            height: personRow.height
            SidebarRow {
                id: personRow
                width: person.width
                title: person.title
                symbol: person.symbol
                onActivated: results.view.openPerson(person.rowId)
            }
        }
    }
    SectionLabel {
        visible: results.view.tasks.count > 0
        width: results.width
        title: qsTr("Aufgaben")
    }
    Group {
        model: results.view.tasks
        delegate: ListSlot {
            id: task
            required property string kind
            required property string rowId
            required property string title
            required property string symbol
            required property string trailing
            required property bool muted
            sidebar: results.sidebar
            height: taskRow.height
            SidebarRow {
                id: taskRow
                width: task.width
                title: task.title
                symbol: task.symbol
                trailing: task.trailing
                muted: task.muted
                onActivated: {
                    if (task.kind === "moreTasks")
                        results.view.openPage("tasks")
                    else
                        results.view.openTaskMeeting(task.rowId)
                }
            }
        }
    }
    SectionLabel {
        visible: results.view.scopes.count > 0
        width: results.width
        title: qsTr("Projekte")
    }
    Group {
        model: results.view.scopes
        delegate: ListSlot {
            id: scope
            required property string rowId
            required property string title
            required property string symbol
            required property string help
            sidebar: results.sidebar
            height: scopeRow.height
            SidebarRow {
                id: scopeRow
                width: scope.width
                title: scope.title
                symbol: scope.symbol
                // The row's kind travels in the help role.
                onActivated: results.view.openScopeHit(scope.rowId, scope.help === "area")
            }
        }
    }
}
