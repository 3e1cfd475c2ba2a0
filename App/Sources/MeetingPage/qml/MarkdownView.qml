import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingPage

// The Markdown renderer: one entry per non-blank source line, 8 points apart. With `editable` a
// click on a line opens a field for it; Return or leaving the field reports the replaced line once
// through lineEdited, Escape reports nothing. "@Name" of one of `contacts` is a person link. App
// links go to the main window (and linkOpened); a date link reports dateClicked with the block's
// text and the click's place in the view, for the owner's day picker; every other link does
// nothing.
Column {
    id: view
    property alias markdown: blocks.markdown
    property alias compact: blocks.compact
    property alias editable: blocks.editable
    property alias dateLinks: blocks.dateLinks
    property alias contacts: blocks.contacts
    readonly property alias model: blocks
    property int editingIndex: -1
    property int hoveredIndex: -1
    property string lineDraft

    // With `correctable` a right click on a line offers "Begriff korrigieren …" (correctRequested).
    property bool correctable: false

    signal lineEdited(string oldLine, string newLine)
    signal correctRequested(string line)
    signal linkOpened(string link)
    signal dateClicked(int block, int number, string dateText, string blockText, point at)

    spacing: 8

    MarkdownBlocks {
        id: blocks
        onLineEdited: (oldLine, newLine) => view.lineEdited(oldLine, newLine)
        onMarkdownChanged: if (view.editingIndex >= blocks.count) view.editingIndex = -1
    }

    function startEditing(i) {
        if (!blocks.canEdit(i)) return
        lineDraft = blocks.editableText(i)
        editingIndex = i
    }
    function commit(i) {
        if (editingIndex !== i) return
        editingIndex = -1
        blocks.commitLine(i, lineDraft)
    }
    function follow(i, link, at) {
        if (link === "") return
        const n = blocks.dateNumber(link)
        if (n >= 0) {
            view.dateClicked(i, n, blocks.dateText(i, n), blocks.blockText(i), at || Qt.point(0, 0))
        } else if (blocks.isOwnLink(link)) {
            view.linkOpened(link)
            blocks.openLink(link)
        }
    }

    Repeater {
        model: blocks
        delegate: Item {
            id: entry
            required property int index
            required property string kind
            required property string text
            required property int level
            required property int depth
            required property var runs
            required property bool editable
            readonly property bool editing: view.editingIndex === index
            width: view.width
            implicitHeight: editing ? field.implicitHeight : shown.implicitHeight + shown.y
            // Read as what it is: a heading, a list entry or a paragraph; an editable one opens its
            // editor with the press action.
            Accessible.role: entry.kind === "heading" ? Accessible.Heading
                           : entry.kind === "bullet" ? Accessible.ListItem
                           : entry.kind === "rule" ? Accessible.Separator : Accessible.Paragraph
            Accessible.name: entry.text
            Accessible.onPressAction: if (entry.editable) view.startEditing(entry.index)

            Rectangle {
                anchors.fill: shown
                anchors.margins: -3
                radius: 4
                color: Tokens.ink
                opacity: !entry.editing && view.hoveredIndex === entry.index && entry.editable ? 0.04 : 0
            }

            Item {
                id: shown
                visible: !entry.editing
                y: entry.kind === "heading" ? (view.compact ? 8 : 10) : entry.kind === "rule" ? 6 : 0
                width: parent.width
                implicitHeight: entry.kind === "rule" ? 0.5 + 6 : Math.max(marked.implicitHeight, marker.implicitHeight)

                Rectangle {
                    visible: entry.kind === "rule"
                    width: parent.width
                    height: 0.5
                    color: Tokens.line
                }
                Text {
                    id: marker
                    visible: entry.kind === "bullet"
                    x: entry.depth * 18
                    text: entry.depth === 0 ? "•" : "–"
                    textFormat: Text.PlainText
                    color: Tokens.graphite
                    font.pixelSize: 14
                }
                MarkedText {
                    id: marked
                    objectName: "blockText"
                    visible: entry.kind !== "rule"
                    x: entry.kind === "bullet" ? entry.depth * 18 + marker.implicitWidth + 8 : 0
                    width: parent.width - x
                    height: implicitHeight
                    text: entry.text
                    runs: entry.runs
                    lineSpacing: entry.kind === "paragraph" ? 3 : 0
                    font: entry.kind !== "heading" ? Qt.font({ pixelSize: 14 })
                        : view.compact ? Qt.font({ pixelSize: 15, weight: Font.DemiBold })
                        : entry.level <= 2 ? Qt.font({ family: Fonts.typewriterFamily, pixelSize: 18 })
                        : Qt.font({ pixelSize: 13, weight: Font.DemiBold })
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: view.correctable ? Qt.LeftButton | Qt.RightButton : Qt.LeftButton
                    cursorShape: marked.linkAt(mouseX - marked.x, mouseY) !== "" || entry.editable
                        ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onEntered: view.hoveredIndex = entry.index
                    onExited: if (view.hoveredIndex === entry.index) view.hoveredIndex = -1
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton) {
                            if (entry.kind !== "rule") lineMenu.popup()
                            return
                        }
                        const link = marked.linkAt(mouse.x - marked.x, mouse.y)
                        if (link !== "") view.follow(entry.index, link, mapToItem(view, mouse.x, mouse.y))
                        else view.startEditing(entry.index)
                    }
                }
            }

            Menu {
                id: lineMenu
                objectName: "lineMenu"
                MenuItem {
                    objectName: "correctItem"
                    text: qsTr("Begriff korrigieren …")
                    onTriggered: view.correctRequested(entry.text)
                }
            }

            TextArea {
                id: field
                // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
                Keys.onTabPressed: event => field.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: field.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                objectName: entry.editing ? "lineEditor" : ""
                visible: entry.editing
                Accessible.name: qsTr("Zeile bearbeiten")
                x: entry.kind === "bullet" ? entry.depth * 18 + 14 : 0
                width: parent.width - x
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 13
                color: Tokens.ink
                leftPadding: 6; rightPadding: 6; topPadding: 4; bottomPadding: 4
                background: Rectangle {
                    color: "transparent"
                    radius: 6
                    border.width: 1
                    border.color: Qt.rgba(Tokens.ribbon.r, Tokens.ribbon.g, Tokens.ribbon.b, 0.5)
                }
                text: entry.editing ? view.lineDraft : ""
                onTextChanged: if (entry.editing) view.lineDraft = text
                onVisibleChanged: if (visible) { TextInputGuard.allowFocus(); forceActiveFocus(); cursorPosition = length }
                onActiveFocusChanged: if (!activeFocus && entry.editing) view.commit(entry.index)
                Keys.onReturnPressed: event => { if (event.modifiers & Qt.ShiftModifier) event.accepted = false; else view.commit(entry.index) }
                Keys.onEnterPressed: view.commit(entry.index)
                Keys.onEscapePressed: view.editingIndex = -1
            }
        }
    }
}
