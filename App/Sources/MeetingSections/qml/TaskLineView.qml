import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI
import Veskara.MeetingPage
import Veskara.MeetingSections
import Veskara.CalendarPickers

// One task of the meeting's tasks section: the done mark, the text (edited in place with a click,
// except for tasks from the notes), the line of facts with its assignee and due-date chips, the
// due-date button and the delete button that shows under the pointer. The section does every write.
Item {
    id: line
    required property MeetingTasksState section
    required property string taskId
    required property string text
    required property var runs
    required property bool done
    required property bool fromNotes
    required property string source
    required property string assignee
    required property string dueChip
    required property bool hasDueDate
    required property bool overdue

    property bool hovering: hover.hovered
    property bool pickingDate: false
    property bool editing: false
    // An edit started from the keyboard gives the focus back to the text when it ends.
    property bool editingFromKeys: false
    property string draft
    // The last pointer position over the line; the date popover opens there.
    property point pointer: Qt.point(-1, -1)

    width: parent ? parent.width : 400
    implicitHeight: Math.max(body.implicitHeight, doneButton.implicitHeight)

    // The task as its buttons' names say it: one line, cut at a word near 60 characters.
    readonly property string spoken: {
        const flat = text.replace(/\s+/g, " ").trim()
        if (flat.length <= 60) return flat
        const cut = flat.lastIndexOf(" ", 60)
        return flat.substring(0, cut > 30 ? cut : 60) + "…"
    }

    function startEditing(fromKeys) {
        if (fromNotes) return
        draft = text
        editingFromKeys = fromKeys === true
        editing = true
    }
    function endEditing() {
        // Only while the editor still has it: a Tab out of the editor has moved the focus on.
        const keepFocus = editingFromKeys && editor.activeFocus
        editing = false
        if (keepFocus) marked.forceActiveFocus(Qt.TabFocusReason)
    }
    function commit() {
        if (!editing) return
        const draftNow = draft
        endEditing()
        section.commit(taskId, draftNow)
    }
    function openPicker() {
        picker.date = section.pickerDate(taskId)
        pickingDate = true
    }

    // A fact of the line that acts on a click: a button in the Tab order, Space and Return press
    // it, and a hidden one is out of the tree.
    component Chip: T.AbstractButton {
        id: chip
        property color tint
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        padding: 0
        leftPadding: 4
        rightPadding: 4
        implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        Accessible.role: Accessible.Button
        Accessible.ignored: !visible
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        contentItem: Text {
            text: chip.text
            textFormat: Text.PlainText
            font.family: Fonts.typewriterFamily
            font.pixelSize: 11
            color: Tokens.ink
        }
        background: Rectangle {
            radius: 3
            color: Tokens.withAlpha(chip.tint, 0.18)
            border.width: chip.visualFocus ? 2 : 0
            border.color: ControlLook.focus
        }
    }

    // Shift+Tab from below enters a line at its last control, the delete button, which shows only
    // once the keyboard is on the line: the step that entered is handed on to it.
    property bool keyboardWasOnLine: false
    function holds(item) {
        for (let at = item; at; at = at.parent)
            if (at === line) return true;
        return false;
    }
    Connections {
        target: line.Window.window
        function onActiveFocusItemChanged() {
            const item = line.Window.activeFocusItem;
            const on = item !== null && line.holds(item);
            if (on && !line.keyboardWasOnLine && item !== deleteButton && item.focusReason === Qt.BacktabFocusReason
                    && !line.fromNotes)
                // After the step that entered has ended, which would otherwise take the focus back.
                Qt.callLater(() => { if (deleteButton.visible) deleteButton.forceActiveFocus(Qt.BacktabFocusReason); });
            line.keyboardWasOnLine = on;
        }
    }

    HoverHandler {
        id: hover
        onPointChanged: if (!line.pickingDate) line.pointer = point.position
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: contextMenu.popup()
    }

    // The done mark: a check box in the Tab order, Space toggles it.
    T.AbstractButton {
        id: doneButton
        objectName: "doneButton"
        width: 18
        implicitHeight: 18
        padding: 0
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.CheckBox
        Accessible.name: line.text
        Accessible.checkable: true
        Accessible.checked: line.done
        Accessible.onToggleAction: line.section.toggle(line.taskId)
        Accessible.onPressAction: line.section.toggle(line.taskId)
        onClicked: line.section.toggle(line.taskId)
        contentItem: Item {
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: line.done ? "checkmark.circle.fill" : "circle"
                size: 15
                color: line.done ? Tokens.graphite : Tokens.ink
            }
        }
        background: Rectangle {
            x: -2
            y: (parent.height - height) / 2
            width: 19
            height: 19
            radius: 9.5
            color: "transparent"
            border.width: doneButton.visualFocus ? 2 : 0
            border.color: ControlLook.focus
        }
        HoverTip { text: line.done ? qsTr("Als offen markieren") : qsTr("Als erledigt markieren") }
    }

    Column {
        id: body
        x: doneButton.width + 10
        width: line.width - x - 8 - buttons.width
        spacing: 3

        TextArea {
            id: editor
            // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
            Keys.onTabPressed: event => editor.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: editor.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            objectName: line.editing ? "taskEditor" : ""
            maximumLength: PasteBounds.line
            oneLine: true
            visible: line.editing
            width: parent.width
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 14
            color: Tokens.ink
            padding: 0
            background: null
            Accessible.name: qsTr("Aufgabe")
            text: line.editing ? line.draft : ""
            onTextChanged: if (line.editing) line.draft = text
            onVisibleChanged: if (visible) { TextInputGuard.allowFocus(); forceActiveFocus(); cursorPosition = length }
            onActiveFocusChanged: if (!activeFocus && line.editing) line.commit()
            Keys.onReturnPressed: line.commit()
            Keys.onEnterPressed: line.commit()
            Keys.onEscapePressed: line.endEditing()
        }
        MarkedText {
            id: marked
            objectName: "taskText"
            visible: !line.editing
            width: parent.width
            height: implicitHeight
            text: line.text
            runs: line.runs
            color: line.done ? Tokens.graphite : Tokens.ink
            font: Qt.font({ pixelSize: 14, strikeout: line.done })
            // A task from the notes is changed there; any other is edited in place.
            Accessible.role: line.fromNotes ? Accessible.StaticText : Accessible.Button
            Accessible.name: line.text
            Accessible.description: line.fromNotes ? "" : qsTr("Bearbeiten")
            Accessible.onPressAction: line.startEditing(true)
            // Tab reaches a text that is edited in place; Space or Return starts the editing.
            activeFocusOnTab: !line.fromNotes
            Keys.onSpacePressed: line.startEditing(true)
            Keys.onReturnPressed: line.startEditing(true)
            Keys.onEnterPressed: line.startEditing(true)
            Rectangle {
                objectName: "focusRing"
                anchors.fill: parent
                anchors.margins: -2
                z: -1
                radius: 3
                color: "transparent"
                border.width: marked.activeFocus ? 2 : 0
                border.color: ControlLook.focus
            }
            // Each link in the text is a Tab stop of its own over its words; Space or Return follows
            // it as a click does. The pointer goes to the mouse area above them.
            Repeater {
                model: line.runs.filter(run => run.link !== "")
                T.AbstractButton {
                    id: textLink
                    required property var modelData
                    readonly property string shown: line.text.substr(modelData.start, modelData.length)
                    readonly property rect box: {
                        marked.layoutRevision
                        return marked.runRect(modelData.start, modelData.length)
                    }
                    objectName: modelData.date ? "dateLink" : "textLink"
                    x: box.x
                    y: box.y
                    width: box.width
                    height: box.height
                    focusPolicy: Qt.TabFocus
                    Accessible.role: modelData.date ? Accessible.Button : Accessible.Link
                    Accessible.name: modelData.date ? qsTr("Frist ändern: %1").arg(shown)
                                   : modelData.style === "meeting" ? qsTr("Meeting öffnen: %1").arg(shown)
                                   : modelData.style === "newPerson" ? qsTr("Person anlegen: %1").arg(shown.replace(/^@/, ""))
                                   : qsTr("Person öffnen: %1").arg(shown.replace(/^@/, ""))
                    Accessible.ignored: !visible
                    Accessible.onPressAction: follow()
                    Keys.onReturnPressed: follow()
                    Keys.onEnterPressed: follow()
                    onClicked: follow()
                    function follow() {
                        // The date popover opens under the link.
                        line.pointer = textLink.mapToItem(line, width / 2, height)
                        if (line.section.followLink(modelData.link) === "date") line.openPicker()
                    }
                    background: Rectangle {
                        x: -2
                        y: -1
                        width: parent.width + 4
                        height: parent.height + 2
                        radius: 3
                        color: "transparent"
                        border.width: textLink.visualFocus ? 2 : 0
                        border.color: ControlLook.focus
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: marked.linkAt(mouseX, mouseY) !== "" || !line.fromNotes ? Qt.PointingHandCursor : Qt.ArrowCursor
                hoverEnabled: true
                onClicked: mouse => {
                    const link = marked.linkAt(mouse.x, mouse.y)
                    if (link === "") { line.startEditing(); return }
                    if (line.section.followLink(link) === "date") line.openPicker()
                }
            }
        }
        Row {
            objectName: "facts"
            spacing: 6
            Chip {
                id: assigneeChip
                objectName: "assigneeChip"
                visible: line.assignee.length > 0
                text: line.assignee
                tint: Tokens.ribbon
                Accessible.name: qsTr("Zuständig für „%1“: %2").arg(line.spoken).arg(line.assignee.replace(/^@/, ""))
                onClicked: line.section.showAssignee(line.taskId)
            }
            Chip {
                id: dueChip
                objectName: "dueChip"
                visible: line.dueChip.length > 0
                text: line.dueChip
                tint: Tokens.graphite
                Accessible.name: qsTr("Fällig am %1 für „%2“").arg(line.dueChip).arg(line.spoken)
                Accessible.description: qsTr("Frist ändern")
                onClicked: line.openPicker()
                HoverTip { text: qsTr("Frist ändern") }
            }
            Text {
                objectName: "overdue"
                visible: line.overdue
                text: qsTr("überfällig")
                textFormat: Text.PlainText
                font.family: Fonts.typewriterFamily
                font.pixelSize: 11
                color: Tokens.ribbon
            }
            Text {
                objectName: "source"
                text: line.source
                textFormat: Text.PlainText
                font.family: Fonts.typewriterFamily
                font.pixelSize: 11
                color: Tokens.graphite
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        spacing: 4
        IconButton {
            id: dateButton
            objectName: "dateButton"
            visible: !line.hasDueDate
            symbol: "calendar"
            size: 22
            text: qsTr("Frist setzen")
            Accessible.name: qsTr("Frist setzen: %1").arg(line.spoken)
            onClicked: line.openPicker()
            CalendarGlyph { anchors.centerIn: parent; visible: parent.visible }
        }
        // Keeps the delete button's place, so that nothing moves when it shows.
        Item {
            visible: !line.fromNotes
            implicitWidth: deleteButton.implicitWidth
            implicitHeight: deleteButton.implicitHeight
            IconButton {
                id: deleteButton
                objectName: "deleteButton"
                // Shown under the pointer and while the keyboard is on the line, so that Tab never
                // lands on a button nobody sees; hidden, it is neither a Tab stop nor in the tree.
                readonly property bool shown: line.hovering || line.keyboardWasOnLine || activeFocus
                visible: shown
                symbol: "xmark"
                size: 22
                destructive: true
                text: qsTr("Aufgabe löschen")
                Accessible.name: qsTr("Aufgabe löschen: %1").arg(line.spoken)
                onClicked: line.section.remove(line.taskId)
            }
        }
    }

    Menu {
        id: contextMenu
        objectName: "taskMenu"
        MenuItem {
            text: line.fromNotes ? qsTr("Aus den Notizen: dort löschen") : qsTr("Löschen")
            enabled: !line.fromNotes
            icon.source: line.fromNotes ? "" : Icons.source("trash", Tokens.systemRed)
            onTriggered: line.section.remove(line.taskId)
        }
    }

    Popup {
        id: popover
        objectName: "datePopover"
        // Takes the keyboard, so that Escape closes it.
        focus: true
        readonly property string title: qsTr("Frist setzen")
        visible: line.pickingDate
        x: (line.pointer.x >= 0 ? line.pointer.x : line.width / 2) - width / 2
        y: (line.pointer.y >= 0 ? line.pointer.y : line.height) + 6
        padding: 0
        onClosed: line.pickingDate = false
        background: Rectangle {
            color: Tokens.paper
            radius: 8
            border.width: 0.5
            border.color: Tokens.line
        }
        CalendarPicker {
            id: picker
            onPick: chosen => {
                line.section.setDue(line.taskId, chosen)
                line.pickingDate = false
            }
        }
    }
}
