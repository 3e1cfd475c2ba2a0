import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.CalendarPickers
import Veskara.History

// The history page and the pickers for a person to look at; `scene` sets up one picture.
Rectangle {
    id: gallery
    width: 1000
    height: 640
    color: Tokens.paper

    Loader {
        id: pageLoader
        anchors.fill: parent
        active: false
        sourceComponent: HistoryView {}
    }
    Row {
        id: pickers
        visible: false
        x: 30
        y: 30
        spacing: 40
        CalendarPicker { date: new Date(2026, 2, 20, 15, 0) }
        RangeCalendarPicker {
            id: range
            from: new Date(2026, 2, 5, 12, 0)
            to: new Date(2026, 2, 12, 12, 0)
        }
    }

    function find(item, name) {
        if (item.objectName === name) return item
        const inside = item.data !== undefined ? item.data : item.children !== undefined ? item.children : []
        for (let i = 0; i < inside.length; ++i) {
            const found = find(inside[i], name)
            if (found) return found
        }
        return null
    }

    function scene(name) {
        pageLoader.active = false
        pickers.visible = false
        galleryLibrary.setSearchText("")
        if (name === "")
            return
        if (name === "pickers") {
            pickers.visible = true
            return
        }
        if (name === "search") galleryLibrary.setSearchText("budget")
        pageLoader.active = true
        const page = pageLoader.item
        const list = find(page, "historyList")
        if (name === "page") list.contentY = 900
        const menus = { period: "periodMenu", place: "placeMenu", tag: "tagMenu", speaker: "speakerMenu" }
        if (menus[name]) {
            const button = find(page, name + "MenuButton")
            find(page, menus[name]).popup(button, 0, button.height)
        }
        if (name === "range") page.historyState.chooseRange()
    }
}
