import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.LibraryViews

// The tasks page of the main window: the tasks of all meetings outside the trash in one sortable
// table, filtered by person and done state. Everything it shows and does is TasksView's.
Rectangle {
    id: page
    color: Tokens.paper
    readonly property alias tasksView: tasks
    readonly property alias table: table

    TasksView { id: tasks }
    Component.onCompleted: tasks.appear()

    // Column widths: the done column is fixed, the others share the rest by their ideal widths
    // and never go below their minimums.
    readonly property var minimums: [240, 90, 70, 120]
    readonly property var ideals: [420, 130, 90, 200]
    function columnWidth(i) {
        const rest = Math.max(0, table.width - 22 - 4 * 8);
        const share = rest * ideals[i] / 840;
        return Math.max(minimums[i], share);
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 44
        anchors.rightMargin: 44
        anchors.topMargin: 10
        anchors.bottomMargin: 20
        spacing: 18

        ColumnLayout {
            spacing: 6
            Text {
                text: qsTr("Aufgaben")
                font.family: Fonts.typewriterFamily
                font.pixelSize: 26
                color: Tokens.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "summaryLine"
                text: tasks.summary
                font.family: Fonts.typewriterFamily
                font.pixelSize: 12
                color: Tokens.graphite
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(controls.implicitHeight, selectionBar.implicitHeight)
            Row {
                id: controls
                spacing: 14
                anchors.verticalCenter: parent.verticalCenter
            Button {
                objectName: "mineToggle"
                anchors.verticalCenter: parent.verticalCenter
                visible: tasks.hasOwnContact
                checkable: true
                checked: tasks.mine
                text: qsTr("Meine Aufgaben")
                icon.source: Icons.source("person.crop.circle", Tokens.ink)
                icon.color: "transparent"
                onToggled: tasks.mine = checked
            }
            ComboBox {
                id: personPicker
                objectName: "personPicker"
                anchors.verticalCenter: parent.verticalCenter
                width: 220
                readonly property var choices: tasks.personChoices.filter(c => !c.divider)
                model: choices.map(c => c.title)
                currentIndex: Math.max(0, choices.findIndex(c => c.value === tasks.person))
                Accessible.name: qsTr("Person") + ": " + displayText
                onActivated: index => tasks.person = choices[index].value
            }
            CheckBox {
                objectName: "showDone"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Erledigte zeigen")
                palette.windowText: Tokens.ink
                checked: tasks.showDone
                onToggled: tasks.showDone = checked
            }
            }
            RowLayout {
                id: selectionBar
                objectName: "selectionBar"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: tasks.selectionSize >= 2
                spacing: 8
                Text {
                    text: qsTr("%1 ausgewählt").arg(tasks.selectedCount)
                    font.family: Fonts.typewriterFamily
                    font.pixelSize: 12
                    color: Tokens.graphite
                }
                Button {
                    text: qsTr("Erledigt")
                    icon.source: Icons.source("checkmark.circle", Tokens.ink)
                    icon.color: "transparent"
                    onClicked: tasks.markDone(tasks.selectedTasks())
                }
                Button {
                    id: assignButton
                    text: qsTr("Verantwortlich")
                    icon.source: Icons.source("person", Tokens.ink)
                    icon.color: "transparent"
                    onClicked: {
                        assigneeMenu.ids = tasks.selectedTasks();
                        assigneeMenu.entries = tasks.assigneeEntries();
                        assigneeMenu.popup(assignButton, 0, assignButton.height);
                    }
                }
                Button {
                    text: qsTr("Löschen")
                    icon.source: Icons.source("trash", Tokens.ink)
                    icon.color: "transparent"
                    onClicked: tasks.removeSelection()
                }
            }
        }

        Text {
            objectName: "emptyText"
            visible: tasks.emptyText.length > 0
            text: tasks.emptyText
            font.pixelSize: 14
            color: Tokens.graphite
        }

        // The headings and the table, flush as one.
        ColumnLayout {
            visible: tasks.emptyText.length === 0
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The column headings above the table: each sorts by its column, a Tab stop of its own.
            Rectangle {
                objectName: "taskHeadings"
                Layout.fillWidth: true
                Layout.preferredHeight: 26
                color: Tokens.paper
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Item { width: 22; height: 1 }
                    Repeater {
                        model: [{title: qsTr("Aufgabe"), key: "text"},
                                {title: qsTr("Verantwortlich"), key: "ownerName"},
                                {title: qsTr("Fällig"), key: "dueSort"},
                                {title: qsTr("Meeting"), key: "meetingSort"}]
                        delegate: Text {
                            id: heading
                            required property var modelData
                            required property int index
                            objectName: "columnHeader"
                            width: page.columnWidth(index)
                            // A column heading sorts by its column: a Tab stop, Space or Return sorts.
                            activeFocusOnTab: true
                            Keys.onSpacePressed: tasks.sortBy(modelData.key)
                            Keys.onReturnPressed: tasks.sortBy(modelData.key)
                            Keys.onEnterPressed: tasks.sortBy(modelData.key)
                            Accessible.focusable: true
                            text: modelData.title + (tasks.sortKey === modelData.key ? (tasks.sortForward ? " ▲" : " ▼") : "")
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Tokens.graphite
                            Accessible.role: Accessible.ColumnHeader
                            Accessible.name: modelData.title + (tasks.sortKey !== modelData.key ? ""
                                             : tasks.sortForward ? qsTr(", aufsteigend sortiert") : qsTr(", absteigend sortiert"))
                            Accessible.onPressAction: tasks.sortBy(modelData.key)
                            MouseArea { anchors.fill: parent; onClicked: tasks.sortBy(modelData.key) }
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: -2
                                radius: 3
                                color: "transparent"
                                border.width: heading.activeFocus ? 2 : 0
                                border.color: ControlLook.focus
                            }
                        }
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 0.5; color: Tokens.line }
            }
            ListView {
                id: table
                objectName: "taskTable"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: tasks.rows
                focus: true
                // One Tab stop: Up and Down move to a row and select it alone, Space marks it done,
                // Return opens it as a double click does, the menu key opens its menu.
                activeFocusOnTab: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Keys.onDeletePressed: tasks.removeSelection()
                function moveTo(row) {
                    if (row < 0 || row >= count) return;
                    currentIndex = row;
                    positionViewAtIndex(row, ListView.Contain);
                    if (currentItem) tasks.click(currentItem.taskId, false);
                }
                Keys.onUpPressed: moveTo(currentIndex - 1)
                Keys.onDownPressed: moveTo(currentIndex + 1)
                Keys.onSpacePressed: if (currentItem) tasks.toggle(currentItem.taskId)
                Keys.onReturnPressed: if (currentItem) tasks.activate(currentItem.taskId)
                Keys.onEnterPressed: if (currentItem) tasks.activate(currentItem.taskId)
                Keys.onMenuPressed: if (currentItem) currentItem.openMenu()
                // The focus goes on to the current row, which a screen reader then reads.
                onActiveFocusChanged: {
                    if (!activeFocus) return;
                    if (currentIndex < 0 && count > 0) currentIndex = 0;
                    if (currentItem) currentItem.forceActiveFocus();
                }
                delegate: Rectangle {
                    id: taskRow
                    required property int index
                    required property string taskId
                    required property string text
                    required property bool done
                    required property bool fromNotes
                    required property string owner
                    required property bool hasAssignee
                    required property string due
                    required property bool overdue
                    required property string meeting
                    required property bool selected
                    readonly property bool editing: tasks.editing === taskId
                    width: table.width
                    height: Math.max(28, cells.implicitHeight + 8)
                    radius: 4
                    color: selected ? Tokens.withAlpha(Tokens.ink, 0.08) : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: [text, owner, due, meeting].filter(part => part.length > 0 && part !== "–").join(", ")
                        + (done ? qsTr(", erledigt") : "")
                    Accessible.focusable: true
                    Accessible.selectable: true
                    Accessible.selected: selected
                    Accessible.onPressAction: tasks.click(taskRow.taskId, 0)
                    border.width: activeFocus ? 2 : 0
                    border.color: ControlLook.focus
                    function openMenu() {
                        contextMenu.ids = tasks.menuTasks(taskRow.taskId);
                        if (contextMenu.ids.length > 0) contextMenu.popup(taskRow, 24, taskRow.height);
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: mouse => {
                            if (mouse.button === Qt.RightButton) {
                                contextMenu.ids = tasks.menuTasks(taskRow.taskId);
                                if (contextMenu.ids.length > 0) contextMenu.popup();
                                return;
                            }
                            table.currentIndex = taskRow.index;
                            table.forceActiveFocus();
                            tasks.click(taskRow.taskId, mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier));
                        }
                        onDoubleClicked: tasks.activate(taskRow.taskId)
                    }
                    Row {
                        id: cells
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Item {
                            width: 22
                            height: 22
                            Accessible.role: Accessible.CheckBox
                            Accessible.name: qsTr("Erledigt: %1").arg(taskRow.text)
                            Accessible.checkable: true
                            Accessible.checked: taskRow.done
                            Accessible.onToggleAction: tasks.toggle(taskRow.taskId)
                            Accessible.onPressAction: tasks.toggle(taskRow.taskId)
                            Icon {
                                objectName: "doneMark"
                                anchors.centerIn: parent
                                name: taskRow.done ? "checkmark.circle.fill" : "circle"
                                color: taskRow.done ? Tokens.graphite : Tokens.ink
                                size: 15
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: tasks.toggle(taskRow.taskId)
                                HoverTip { text: taskRow.done ? qsTr("Als offen markieren") : qsTr("Als erledigt markieren") }
                            }
                        }
                        Item {
                            width: page.columnWidth(0)
                            height: taskRow.editing ? editor.implicitHeight : taskText.implicitHeight
                            Text {
                                id: taskText
                                objectName: "taskText"
                                visible: !taskRow.editing
                                width: parent.width
                                text: taskRow.text
                                textFormat: Text.PlainText
                                maximumLineCount: 3
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                font.strikeout: taskRow.done
                                color: taskRow.done ? Tokens.graphite : Tokens.ink
                                HoverTip { text: taskRow.fromNotes ? qsTr("Aus den Notizen; dort ändern") : qsTr("Doppelklick zum Bearbeiten") }
                            }
                            TextArea {
                                id: editor
                                // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
                                Keys.onTabPressed: event => editor.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
                                Keys.onBacktabPressed: editor.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                                objectName: "taskEditor"
                                visible: taskRow.editing
                                Accessible.name: qsTr("Aufgabe")
                                width: parent.width
                                wrapMode: TextEdit.Wrap
                                font.pixelSize: 13
                                padding: 2
                                background: null
                                text: taskRow.editing ? tasks.draft : ""
                                onTextChanged: if (taskRow.editing) tasks.draft = text
                                onVisibleChanged: if (visible) forceActiveFocus()
                                onActiveFocusChanged: if (!activeFocus && taskRow.editing) tasks.commit(taskRow.taskId)
                                Keys.onReturnPressed: tasks.commit(taskRow.taskId)
                                Keys.onEnterPressed: tasks.commit(taskRow.taskId)
                                Keys.onEscapePressed: tasks.cancelEdit()
                            }
                        }
                        Text {
                            width: page.columnWidth(1)
                            text: taskRow.owner
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: taskRow.hasAssignee ? Tokens.ink : Tokens.graphite
                        }
                        Text {
                            objectName: "dueText"
                            width: page.columnWidth(2)
                            text: taskRow.due
                            font.family: Fonts.typewriterFamily
                            font.pixelSize: 12
                            color: taskRow.due === "–" ? Tokens.graphite : taskRow.overdue ? Tokens.ribbon : Tokens.ink
                        }
                        Text {
                            width: page.columnWidth(3)
                            text: taskRow.meeting
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: Tokens.graphite
                        }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 0.5; color: Tokens.line }
                }
            }
        }

        ErrorLabel {
            objectName: "errorLabel"
            text: tasks.error
            Layout.fillWidth: true
        }
        Item { visible: !table.visible; Layout.fillHeight: true }
    }

    Menu {
        id: assigneeMenu
        property var ids: []
        property var entries: []
        Instantiator {
            model: assigneeMenu.entries
            delegate: MenuItem {
                required property var modelData
                text: modelData.title
                onTriggered: tasks.assign(assigneeMenu.ids, modelData.value)
            }
            onObjectAdded: (index, object) => assigneeMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => assigneeMenu.removeItem(object)
        }
    }

    Menu {
        id: contextMenu
        objectName: "contextMenu"
        property var ids: []
        onAboutToShow: assignSubmenu.entries = tasks.assigneeEntries()
        MenuItem {
            text: qsTr("Erledigt")
            icon.source: Icons.source("checkmark.circle", Tokens.ink)
            icon.color: "transparent"
            onTriggered: tasks.markDone(contextMenu.ids)
        }
        Menu {
            id: assignSubmenu
            title: qsTr("Verantwortlich")
            property var entries: []
            Instantiator {
                model: assignSubmenu.entries
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.title
                    onTriggered: tasks.assign(contextMenu.ids, modelData.value)
                }
                onObjectAdded: (index, object) => assignSubmenu.insertItem(index, object)
                onObjectRemoved: (index, object) => assignSubmenu.removeItem(object)
            }
        }
        MenuItem {
            text: qsTr("Meeting öffnen")
            visible: contextMenu.ids.length === 1
            height: visible ? implicitHeight : 0
            icon.source: Icons.source("doc.text", Tokens.ink)
            icon.color: "transparent"
            onTriggered: tasks.openMeeting(contextMenu.ids[0])
        }
        MenuSeparator {}
        MenuItem {
            text: tasks.deleteLabel(contextMenu.ids.length)
            icon.source: Icons.source("trash", Tokens.ink)
            icon.color: "transparent"
            onTriggered: tasks.remove(contextMenu.ids)
        }
    }
}
