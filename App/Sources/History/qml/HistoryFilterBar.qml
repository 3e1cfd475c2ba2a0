import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.CalendarPickers
import Veskara.History

// The filter bar of the history page: the search text of the sidebar, the period, place, tag and
// speaker menus and "Filter zurücksetzen" in a row that wraps; under it, while the period is
// "Von – bis", the range button with its picker. Every choice goes to the page's state.
Column {
    id: bar
    required property HistoryState history
    spacing: 10

    FlowLayout {
        width: bar.width
        spacing: 10

        Row {
            objectName: "searchLabel"
            visible: bar.history.search !== ""
            height: periodButton.height
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                size: 12
                color: Tokens.graphite
            }
            Text {
                objectName: "searchText"
                anchors.verticalCenter: parent.verticalCenter
                text: "\u201E" + bar.history.search + "\u201C"
                textFormat: Text.PlainText
                maximumLineCount: 1
                font.pixelSize: 13
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Suche: %1").arg(bar.history.search)
            }
        }

        HistoryMenuButton {
            id: periodButton
            objectName: "periodMenuButton"
            text: bar.history.periodTitle
            menu: periodMenu
        }
        HistoryMenuButton {
            objectName: "placeMenuButton"
            text: bar.history.placeTitle
            menu: placeMenu
        }
        HistoryMenuButton {
            objectName: "tagMenuButton"
            text: bar.history.tagTitle
            menu: tagMenu
        }
        HistoryMenuButton {
            objectName: "speakerMenuButton"
            text: bar.history.speakerTitle
            menu: speakerMenu
        }
        Button {
            objectName: "resetButton"
            visible: bar.history.isFiltered
            flat: true
            text: qsTr("Filter zurücksetzen")
            font.pixelSize: 13
            palette.buttonText: Tokens.ribbon
            onClicked: bar.history.resetFilters()
        }
    }

    Button {
        id: rangeButton
        objectName: "rangeButton"
        visible: bar.history.periodKind === "custom"
        text: bar.history.rangeText
        font.pixelSize: 13
        onClicked: bar.history.pickingRange = true
        contentItem: Row {
            spacing: 6
            CalendarGlyph { anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: rangeButton.text
                textFormat: Text.PlainText
                font: rangeButton.font
                color: Tokens.ink
            }
        }

        Popup {
            id: rangePopover
            objectName: "rangePopover"
            readonly property string title: qsTr("Zeitraum wählen")
            y: rangeButton.height + 4
            padding: 0
            focus: true
            // Dismissed in any other way than "Übernehmen" (Escape, a click outside): not picking.
            onClosed: bar.history.pickingRange = false
            background: Rectangle {
                color: Tokens.paper
                radius: 8
                border.width: 0.5
                border.color: Tokens.line
            }
            // Made anew each time it opens, so the picker starts from the page's range.
            Loader {
                active: rangePopover.visible
                sourceComponent: RangeCalendarPicker {
                    objectName: "rangePicker"
                    from: bar.history.customFrom
                    to: bar.history.customTo
                    onPick: (start, end) => bar.history.pickRange(start, end)
                }
            }
        }
    }

    // The range picker is open while the page is picking a range for the custom period.
    function showRangePicker() {
        if (bar.history.periodKind === "custom" && bar.history.pickingRange)
            rangePopover.open()
        else
            rangePopover.close()
    }
    Connections {
        target: bar.history
        function onPickingRangeChanged() { bar.showRangePicker() }
        function onPeriodChanged() { bar.showRangePicker() }
    }
    Component.onCompleted: bar.showRangePicker()

    Menu {
        id: periodMenu
        objectName: "periodMenu"
        MenuItem { text: qsTr("Alle"); onTriggered: bar.history.choosePeriod("all") }
        MenuItem { text: qsTr("Letzte 30 Tage"); onTriggered: bar.history.choosePeriod("last30") }
        MenuItem { text: qsTr("Letzte 90 Tage"); onTriggered: bar.history.choosePeriod("last90") }
        MenuSeparator {}
        Instantiator {
            model: bar.history.years
            delegate: Menu {
                id: yearMenu
                required property int modelData
                title: String(modelData)
                MenuItem {
                    text: qsTr("Ganzes Jahr %1").arg(String(yearMenu.modelData))
                    onTriggered: bar.history.choosePeriod("year", yearMenu.modelData)
                }
                MenuSeparator {}
                Instantiator {
                    model: bar.history.monthEntries(yearMenu.modelData)
                    delegate: MenuItem {
                        required property var modelData
                        text: modelData.title
                        onTriggered: bar.history.choosePeriod("month", yearMenu.modelData, modelData.month)
                    }
                    onObjectAdded: (index, object) => yearMenu.insertItem(index + 2, object)
                    onObjectRemoved: (index, object) => yearMenu.removeItem(object)
                }
            }
            onObjectAdded: (index, object) => periodMenu.insertMenu(4 + index, object)
            onObjectRemoved: (index, object) => periodMenu.removeMenu(object)
        }
        MenuSeparator {}
        MenuItem { text: qsTr("Von – bis …"); onTriggered: bar.history.chooseRange() }
    }

    Menu {
        id: placeMenu
        objectName: "placeMenu"
        Instantiator {
            model: bar.history.placeEntries
            delegate: MenuItem {
                required property var modelData
                text: modelData.title
                enabled: modelData.kind !== "header"
                font.weight: modelData.kind === "header" ? Font.DemiBold : Font.Normal
                leftPadding: modelData.kind === "area" || modelData.kind === "project" ? 22 : 8
                onTriggered: bar.history.choosePlace(modelData.kind, modelData.id)
            }
            onObjectAdded: (index, object) => placeMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => placeMenu.removeItem(object)
        }
    }

    Menu {
        id: tagMenu
        objectName: "tagMenu"
        MenuItem { text: qsTr("Alle Tags"); onTriggered: bar.history.chooseTag("") }
        Instantiator {
            model: bar.history.tagEntries
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                icon.source: "image://tagswatch/" + modelData.colorIndex
                icon.color: "transparent" // the swatch keeps its own colour
                onTriggered: bar.history.chooseTag(modelData.id)
            }
            onObjectAdded: (index, object) => tagMenu.insertItem(index + 1, object)
            onObjectRemoved: (index, object) => tagMenu.removeItem(object)
        }
    }

    Menu {
        id: speakerMenu
        objectName: "speakerMenu"
        MenuItem { text: qsTr("Alle Sprecher"); onTriggered: bar.history.chooseSpeakers("all") }
        MenuItem { text: qsTr("Sprecher zugeordnet"); onTriggered: bar.history.chooseSpeakers("assigned") }
        MenuItem { text: qsTr("Sprecher nicht zugeordnet"); onTriggered: bar.history.chooseSpeakers("unassigned") }
    }
}
