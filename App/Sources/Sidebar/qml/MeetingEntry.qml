import QtQuick
import KeltoUI

// One row of the meetings by day, as the sidebar list's delegate: a day heading or a meeting.
// The list reuses it for other rows while scrolling.
Loader {
    id: entry
    required property var sidebar
    required property string kind
    required property string rowId
    required property string title
    required property string trailing
    required property var tags
    required property string warning
    required property bool selected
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
            sidebar: entry.sidebar
            rowId: entry.rowId
            title: entry.title
            trailing: entry.trailing
            tags: entry.tags
            warning: entry.warning
            isSelected: entry.selected
        }
    }
}
