import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LibraryViews

// One line of a transcript: start time and speaker above the spoken text. Each action is a
// function given by the row's user; the row offers a control only for those it got. The live
// transcript gives none.
Column {
    id: row
    property real startMs
    property string speakerName
    property bool isSelf
    property string text
    property bool provisional
    property string language
    property var speakerTapAction: null  // function()
    property var correctAction: null     // function(); offered by the stored transcript's own menu
    property var editAction: null        // function(string)
    property var otherSpeakers: []       // [{id, name}]
    property var moveAction: null        // function(id)
    property var excludeAction: null     // function()

    property bool editing: false
    property string draft

    readonly property bool hasMenu: editAction !== null || correctAction !== null
                                    || (moveAction !== null && otherSpeakers.length > 0)
                                    || excludeAction !== null

    spacing: 3
    // Read as one item: who, when, what was said.
    Accessible.role: Accessible.ListItem
    Accessible.name: row.speakerName + ", " + SegmentFormat.startTime(row.startMs) + ": "
                     + SegmentFormat.shownText(row.text, row.language)

    // The submenu of other speakers is in the menu only when the line can be moved to one.
    readonly property bool offersMove: moveAction !== null && otherSpeakers.length > 0
    property bool moveMenuShown: true
    function placeMoveMenu() {
        if (offersMove && !moveMenuShown) menu.insertMenu(1, moveMenu);
        else if (!offersMove && moveMenuShown) menu.takeMenu(1);
        moveMenuShown = offersMove;
    }
    onOffersMoveChanged: placeMoveMenu()
    Component.onCompleted: placeMoveMenu()

    function openEditor() {
        draft = text;
        editing = true;
        TextInputGuard.allowFocus();
        editor.forceActiveFocus();
    }
    function save() {
        if (editAction) editAction(draft);
        editing = false;
    }
    function cancel() {
        editing = false;
    }

    Item {
        id: header
        width: headerRow.implicitWidth
        height: headerRow.implicitHeight

        Row {
            id: headerRow
            spacing: 8
            Text {
                objectName: "startTime"
                anchors.verticalCenter: parent.verticalCenter
                text: SegmentFormat.startTime(row.startMs)
                font.family: Fonts.typewriterFamily
                font.pixelSize: 11
                color: Tokens.graphite
            }
            Text {
                id: speaker
                objectName: "speaker"
                anchors.verticalCenter: parent.verticalCenter
                text: row.speakerName
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: row.speakerTapAction === null && row.isSelf ? Tokens.ribbon : Tokens.graphite
                readonly property bool dotted: row.speakerTapAction !== null
                                               && SegmentFormat.isPlaceholder(row.speakerName)
                Accessible.role: row.speakerTapAction !== null ? Accessible.Button : Accessible.StaticText
                Accessible.name: row.speakerName
                Accessible.description: row.speakerTapAction !== null ? qsTr("Person zuordnen") : ""
                Accessible.onPressAction: if (row.speakerTapAction !== null) row.speakerTapAction()
                Row {
                    objectName: "dottedUnderline"
                    visible: speaker.dotted
                    y: speaker.baselineOffset + 2
                    spacing: 2
                    Repeater {
                        model: Math.floor(speaker.implicitWidth / 3)
                        Rectangle { width: 1; height: 1; color: speaker.color }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: row.speakerTapAction !== null
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: row.speakerTapAction()
                    HoverTip { text: row.speakerTapAction !== null ? qsTr("Person zuordnen") : "" }
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            z: -1
            acceptedButtons: Qt.RightButton
            onClicked: if (row.hasMenu) menu.popup()
        }
    }

    Menu {
        id: menu
        objectName: "rowMenu"
        MenuItem {
            text: qsTr("Text bearbeiten")
            visible: row.editAction !== null
            height: visible ? implicitHeight : 0
            onTriggered: row.openEditor()
        }
        Menu {
            id: moveMenu
            title: qsTr("Sprecher dieses Abschnitts")
            Instantiator {
                model: row.otherSpeakers
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.name
                    onTriggered: row.moveAction(modelData.id)
                }
                onObjectAdded: (index, object) => moveMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => moveMenu.removeItem(object)
            }
        }
        MenuItem {
            objectName: "correctItem"
            text: qsTr("Begriff korrigieren …")
            visible: row.correctAction !== null
            height: visible ? implicitHeight : 0
            onTriggered: row.correctAction()
        }
        MenuSeparator {
            visible: row.excludeAction !== null
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            text: qsTr("Nicht zum Meeting gehörig")
            visible: row.excludeAction !== null
            height: visible ? implicitHeight : 0
            onTriggered: row.excludeAction()
        }
    }

    TextEdit {
        objectName: "body"
        visible: !row.editing
        width: row.width
        text: SegmentFormat.shownText(row.text, row.language)
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: 13
        color: row.provisional ? Tokens.graphite : Tokens.ink
    }

    Column {
        visible: row.editing
        width: row.width
        spacing: 6
        TextArea {
            id: editor
            // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
            Keys.onTabPressed: event => editor.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: editor.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            objectName: "editor"
            width: parent.width
            Accessible.name: qsTr("Text bearbeiten")
            text: row.draft
            onTextChanged: row.draft = text
            wrapMode: TextEdit.Wrap
            font.pixelSize: 13
            color: Tokens.ink
            padding: 6
            background: Rectangle { radius: 6; color: Tokens.withAlpha(Tokens.ink, 0.06) }
            Keys.onReturnPressed: event => {
                if (event.modifiers & Qt.ShiftModifier) event.accepted = false; else row.save();
            }
            Keys.onEnterPressed: row.save()
            Keys.onEscapePressed: row.cancel()
        }
        Row {
            spacing: 8
            Button { objectName: "cancelButton"; text: qsTr("Abbrechen"); font.pixelSize: 12; onClicked: row.cancel() }
            Button { objectName: "saveButton"; text: qsTr("Sichern"); font.pixelSize: 12; onClicked: row.save() }
        }
    }
}
