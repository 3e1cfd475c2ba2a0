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

    readonly property var entries: {
        const list = [{ kind: "none", title: qsTr("Kein Projekt"), areaId: "", projectId: "", checked: false }]
        for (const area of menu.areas) {
            list.push({ kind: "heading", title: area.name, areaId: area.id, projectId: "", checked: false })
            list.push({ kind: "area", title: qsTr("Nur im Bereich"), areaId: area.id, projectId: "",
                        checked: area.checked })
            for (const project of area.projects)
                list.push({ kind: "project", title: project.name, areaId: area.id, projectId: project.id,
                            checked: project.checked })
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
            checkable: menu.marks && (modelData.kind === "area" || modelData.kind === "project")
            checked: checkable && modelData.checked
            onTriggered: menu.chosen(modelData.areaId, modelData.projectId)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
