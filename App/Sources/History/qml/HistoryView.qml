import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.History
import Veskara.People

// The history page: every past meeting, newest first, under month headings that stay pinned while
// the list scrolls, read in pages of 100; the filter bar above narrows the list. All rules live in
// HistoryState; the people line of a chosen place goes under the count.
Rectangle {
    id: page
    color: Tokens.paper
    property alias historyState: pageState

    HistoryState { id: pageState }
    Component.onCompleted: pageState.show()

    Column {
        id: head
        x: 44
        y: 10
        width: Math.min(860, page.width - 88)
        spacing: 16

        Column {
            width: parent.width
            spacing: 6
            Text {
                objectName: "pageTitle"
                text: qsTr("Historie")
                textFormat: Text.PlainText
                font: Fonts.typewriter(26)
                color: Tokens.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "countText"
                text: pageState.countText
                textFormat: Text.PlainText
                font: Fonts.typewriter(12)
                color: Tokens.graphite
            }
            // The people of the chosen place, 4 points under the count.
            Item {
                width: parent.width
                visible: pageState.scopeId !== "" && peopleLine.count > 0
                height: visible ? peopleLine.implicitHeight + 4 : 0
                ScopePeopleLine {
                    id: peopleLine
                    objectName: "peopleLine"
                    y: 4
                    width: parent.width
                    library: pageState.library
                    scopeId: pageState.scopeId
                }
            }
        }

        HistoryFilterBar {
            objectName: "filterBar"
            width: parent.width
            history: pageState
        }

        Rectangle {
            width: parent.width
            height: 0.5
            color: Tokens.line
        }
    }

    Text {
        objectName: "emptyText"
        x: head.x
        y: head.y + head.height + 16
        width: head.width
        visible: pageState.loadedCount === 0
        text: pageState.failure !== "" ? pageState.failure : pageState.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: pageState.failure !== "" ? Tokens.systemRed : Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ListView {
        id: list
        objectName: "historyList"
        x: head.x
        y: head.y + head.height
        width: head.width + 44
        height: page.height - y
        visible: pageState.loadedCount > 0
        clip: true
        rightMargin: 44
        bottomMargin: 24
        model: pageState.items
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Meetings")

        section.property: "section"
        section.criteria: ViewSection.FullString
        section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
        section.delegate: Rectangle {
            required property string section
            objectName: "sectionHeader"
            width: head.width
            height: sectionText.implicitHeight + 12
            color: Tokens.paper
            z: 2
            Text {
                id: sectionText
                y: 6
                width: parent.width
                text: parent.section
                textFormat: Text.PlainText
                font: Fonts.typewriter(12)
                color: Tokens.graphite
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        delegate: HistoryRow {
            width: head.width
            onOpened: id => pageState.openMeeting(id)
            // Read the next page once the list has laid out this row, not while it does.
            Component.onCompleted: if (isLastLoaded) Qt.callLater(pageState.loadMore)
            onIsLastLoadedChanged: if (isLastLoaded) Qt.callLater(pageState.loadMore)
        }

        footer: Item {
            objectName: "listFooter"
            width: head.width
            height: pageState.exhausted ? (pageState.failure !== "" ? failureText.implicitHeight + 24 : 0) : 44
            BusyIndicator {
                objectName: "progressIndicator"
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: !pageState.exhausted
                running: visible
                onVisibleChanged: if (visible && list.contentHeight <= list.height) Qt.callLater(pageState.loadMore)
            }
            Text {
                id: failureText
                y: 12
                width: parent.width
                visible: pageState.exhausted && pageState.failure !== ""
                text: pageState.failure
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Tokens.systemRed
            }
        }
    }
}
