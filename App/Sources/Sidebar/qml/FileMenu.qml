import QtQuick
import QtQuick.Controls
import KeltoUI

// "Ablegen in": "Kein Projekt", then per area its name as a heading, "Nur im Bereich" and its
// projects. Check marks only where `marks` is set (the menu of one meeting).
Menu {
    id: menu
    property var areas: []
    property bool marks
    signal chosen(string areaId, string projectId)

    title: qsTr("Ablegen in")

    // Each entry knows whether it takes a check mark: nothing in the items binds to the menu, which
    // goes first when the row that owns it is made anew.
    readonly property var entries: {
        const marks = menu.marks
        const list = [{ kind: "none", title: qsTr("Kein Projekt"), areaId: "", projectId: "", checkable: false,
                        checked: false }]
        for (const area of menu.areas) {
            list.push({ kind: "heading", title: area.name, areaId: area.id, projectId: "", checkable: false,
                        checked: false })
            list.push({ kind: "area", title: qsTr("Nur im Bereich"), areaId: area.id, projectId: "",
                        checkable: marks, checked: marks && area.checked })
            for (const project of area.projects)
                list.push({ kind: "project", title: project.name, areaId: area.id, projectId: project.id,
                            checkable: marks, checked: marks && project.checked })
        }
        return list
    }

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            required property var modelData
            text: modelData.title
            enabled: modelData.kind !== "heading"
            font.weight: modelData.kind === "heading" ? Font.DemiBold : Font.Normal
            checkable: modelData.checkable
            checked: modelData.checked
            onTriggered: menu.chosen(modelData.areaId, modelData.projectId)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
