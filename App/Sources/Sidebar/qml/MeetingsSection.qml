import QtQuick
import KeltoUI

// The meetings of the last 30 days by day: the heading (with the filter chip or "Alle"),
// "Keine Treffer." after a search without hits, the day rows, and the row to older meetings.
Column {
    id: section
    required property var sidebar
    readonly property var view: sidebar.view
    spacing: 1

    SectionLabel {
        objectName: "meetingsHeading"
        width: section.width
        title: section.view.meetingsTitle
        PlainButton {
            objectName: "filterChip"
            visible: section.view.meetingsTrailing === "filter"
            text: section.view.filterTitle
            symbol: "xmark.circle.fill"
            textColor: Tokens.ribbon
            help: qsTr("Filter aufheben")
            Accessible.description: qsTr("Filter aufheben")
            onClicked: section.view.clearFilter()
        }
        PlainButton {
            objectName: "allMeetings"
            visible: section.view.meetingsTrailing === "all"
            text: qsTr("Alle")
            textColor: section.view.historyOpen ? Tokens.ink : Tokens.graphite
            help: qsTr("Alle Meetings mit Zeitraum und Filtern")
            onClicked: section.view.openAll()
        }
    }
    Text {
        objectName: "noHits"
        visible: section.view.noHits
        x: 10
        topPadding: 4
        bottomPadding: 4
        width: section.width - 20
        text: qsTr("Keine Treffer.")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Repeater {
        model: section.view.meetings
        delegate: Loader {
            id: entry
            required property string kind
            required property string rowId
            required property string title
            required property string trailing
            required property var tags
            required property string warning
            required property bool selected
            width: section.width
            sourceComponent: kind === "day" ? dayComponent : meetingComponent
            Component {
                id: dayComponent
                Text {
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 10
                    bottomPadding: 2
                    text: entry.title
                    textFormat: Text.PlainText
                    font: Fonts.typewriter(11)
                    color: Tokens.graphite
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Component {
                id: meetingComponent
                MeetingRow {
                    sidebar: section.sidebar
                    rowId: entry.rowId
                    title: entry.title
                    trailing: entry.trailing
                    tags: entry.tags
                    warning: entry.warning
                    isSelected: entry.selected
                }
            }
        }
    }
    Item {
        width: 1
        height: 6
        visible: olderRow.visible
    }
    SidebarRow {
        id: olderRow
        objectName: "olderRow"
        visible: section.view.olderTitle !== ""
        Accessible.ignored: !visible
        width: section.width
        title: section.view.olderTitle
        symbol: "clock.arrow.circlepath"
        muted: true
        onActivated: section.view.openOlder()
    }
}
