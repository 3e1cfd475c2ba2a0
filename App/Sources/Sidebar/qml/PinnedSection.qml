import QtQuick
import KeltoUI

// "Angeheftet": the pinned projects, then the pinned meetings.
Column {
    id: section
    required property var sidebar
    readonly property var view: sidebar.view
    spacing: 1

    SectionLabel {
        width: section.width
        title: qsTr("Angeheftet")
    }
    Repeater {
        model: section.view.pinned
        delegate: Loader {
            id: entry
            required property string kind
            required property string rowId
            required property string title
            required property string symbol
            required property int tint
            required property string trailing
            required property var tags
            required property string warning
            required property bool selected
            width: section.width
            sourceComponent: kind === "meeting" ? meetingComponent : projectComponent
            Component {
                id: meetingComponent
                MeetingRow {
                    sidebar: section.sidebar
                    rowId: entry.rowId
                    title: entry.title
                    symbol: entry.symbol
                    trailing: entry.trailing
                    tags: entry.tags
                    warning: entry.warning
                    isSelected: entry.selected
                }
            }
            Component {
                id: projectComponent
                SidebarRow {
                    title: entry.title
                    symbol: entry.symbol
                    tint: entry.tint
                    isSelected: entry.selected
                    onActivated: section.view.toggleScope("project", entry.rowId)
                    onMenuRequested: section.sidebar.showScopeMenu("project", entry.rowId)
                }
            }
        }
    }
}
