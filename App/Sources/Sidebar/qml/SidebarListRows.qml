import QtQuick
import Qt.labs.qmlmodels
import KeltoUI

// The rows of the sidebar's list, one delegate per kind: the list reuses a row only for a row of
// the same kind, so a search that replaces the areas by meetings takes meeting rows it made
// before instead of making them anew.
DelegateChooser {
    id: chooser
    required property var sidebar
    role: "kind"

    DelegateChoice {
        roleValue: "meeting"
        ListSlot {
            id: meetingSlot
            required property string rowId
            required property string title
            required property string trailing
            required property var tags
            required property string warning
            required property bool selected
            sidebar: chooser.sidebar
            height: meeting.height
            MeetingRow {
                id: meeting
                x: 10
                width: meetingSlot.width - 20
                sidebar: chooser.sidebar
                rowId: meetingSlot.rowId
                title: meetingSlot.title
                trailing: meetingSlot.trailing
                tags: meetingSlot.tags
                warning: meetingSlot.warning
                isSelected: meetingSlot.selected
            }
        }
    }
    DelegateChoice {
        roleValue: "day"
        ListSlot {
            id: daySlot
            required property string title
            sidebar: chooser.sidebar
            height: day.height
            Text {
                id: day
                x: 10
                width: daySlot.width - 20
                leftPadding: 10
                rightPadding: 10
                topPadding: 10
                bottomPadding: 2
                text: daySlot.title
                textFormat: Text.PlainText
                font: Fonts.typewriter(11)
                color: Tokens.graphite
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }
    DelegateChoice {
        roleValue: "area"
        AreaSlot { sidebar: chooser.sidebar }
    }
    DelegateChoice {
        roleValue: "project"
        AreaSlot { sidebar: chooser.sidebar }
    }
    DelegateChoice {
        roleValue: "addProject"
        AreaSlot { sidebar: chooser.sidebar }
    }
    DelegateChoice {
        roleValue: "areasHeading"
        ListSlot {
            id: areasSlot
            sidebar: chooser.sidebar
            height: areas.height
            AreasHeading {
                id: areas
                x: 10
                width: areasSlot.width - 20
                view: chooser.sidebar.view
            }
        }
    }
    DelegateChoice {
        roleValue: "tags"
        ListSlot {
            id: tagsSlot
            sidebar: chooser.sidebar
            height: tags.height
            TagsSection {
                id: tags
                x: 10
                width: tagsSlot.width - 20
                sidebar: chooser.sidebar
            }
        }
    }
    DelegateChoice {
        roleValue: "meetingsHeading"
        ListSlot {
            id: headingSlot
            sidebar: chooser.sidebar
            // Right above its first day, without the list's spacing.
            height: heading.height - 1
            MeetingsSection {
                id: heading
                x: 10
                width: headingSlot.width - 20
                sidebar: chooser.sidebar
            }
        }
    }
}
