import QtQuick
import KeltoUI

// The head of the meetings of the last 30 days: the heading (with the filter chip or "Alle") and
// "Keine Treffer." after a search without hits, or the hint of an empty library. The day rows are the sidebar list's own rows
// (SidebarListRows), made only while in sight; the row to older meetings follows them (OlderRow).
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
    // Under the heading it belongs to, in the list's flow: never over it in a low window, and
    // read with the list, before the footer's buttons.
    Text {
        objectName: "emptyHint"
        visible: section.view.showsEmptyHint
        x: 10
        topPadding: 12
        bottomPadding: 12
        width: section.width - 20
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("Deine Meetings erscheinen hier.")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
