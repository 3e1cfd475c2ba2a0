import QtQuick
import KeltoUI

// The four entries on top: the current meeting (or the running recording), tasks with the
// overdue count, questions, people.
Column {
    id: nav
    required property var view
    required property var library
    spacing: 1

    SidebarRow {
        objectName: "navCurrent"
        width: nav.width
        title: nav.view.recording ? qsTr("Aufnahme läuft") : qsTr("Neues Meeting")
        symbol: nav.view.recording ? "record.circle.fill" : "square.and.pencil"
        symbolTint: nav.view.recording ? Tokens.ribbon : "transparent"
        workingDots: nav.view.recording
        isSelected: nav.library.page === "current"
        onActivated: nav.view.openPage("current")
    }
    SidebarRow {
        objectName: "navTasks"
        width: nav.width
        title: qsTr("Aufgaben")
        symbol: "checklist"
        badge: nav.view.myOverdue
        help: nav.view.overdueTip
        isSelected: nav.library.page === "tasks"
        onActivated: nav.view.openPage("tasks")
    }
    SidebarRow {
        objectName: "navChat"
        width: nav.width
        title: qsTr("Fragen")
        symbol: "bubble.left.and.text.bubble.right"
        isSelected: nav.library.page === "chat"
        onActivated: nav.view.openPage("chat")
    }
    SidebarRow {
        objectName: "navPeople"
        width: nav.width
        title: qsTr("Personen")
        symbol: "person.2"
        isSelected: nav.library.page === "people"
        onActivated: nav.view.openPage("people")
    }
}
