import QtQuick
import QtQuick.Controls
import KeltoUI

// The context menu of a selectable or editable text (`target`, a TextInput or TextEdit): the
// application's own action on top, then cut, copy, paste and select all as they apply. Made by
// TextMenu for one opening; it goes when it closes.
Menu {
    id: menu
    required property Item target
    readonly property bool concealed: TextMenu.isConcealed(target)
    readonly property bool editable: target !== null && !target.readOnly
    readonly property bool hasSelection: target !== null && target.selectedText !== ""
    readonly property bool offersLeading: TextMenu.leadingTitle !== "" && !concealed

    objectName: "textMenu"

    function show(x, y) {
        popup(x, y)
    }
    onClosed: menu.destroy()

    MenuItem {
        objectName: "leadingItem"
        visible: menu.offersLeading
        height: visible ? implicitHeight : 0
        text: TextMenu.leadingTitle
        icon.source: TextMenu.leadingSymbol !== "" ? Icons.source(TextMenu.leadingSymbol, Tokens.ink) : ""
        onTriggered: TextMenu.runLeading(menu.target)
    }
    MenuSeparator {
        visible: menu.offersLeading
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        objectName: "cutItem"
        visible: menu.editable
        height: visible ? implicitHeight : 0
        enabled: menu.hasSelection && !menu.concealed
        text: qsTr("Ausschneiden")
        onTriggered: menu.target.cut()
    }
    MenuItem {
        objectName: "copyItem"
        enabled: menu.hasSelection && !menu.concealed
        text: qsTr("Kopieren")
        onTriggered: menu.target.copy()
    }
    MenuItem {
        objectName: "pasteItem"
        visible: menu.editable
        height: visible ? implicitHeight : 0
        enabled: menu.editable && menu.target.canPaste
        text: qsTr("Einfügen")
        onTriggered: PasteBounds.pasteInto(menu.target)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "selectAllItem"
        text: qsTr("Alles auswählen")
        onTriggered: menu.target.selectAll()
    }
}
