import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingPage
import Veskara.Attachments

// Questions about meetings: the conversation of one scope (examples while it is empty), then the
// input bar with "Neu" and "Senden". Answers are Markdown whose citations open the meeting at the
// cited time. The owner sets the scope, or `followsLibrary` for the library's chat scope.
Item {
    id: view
    property alias scopeKind: chat.scopeKind
    property alias scopeId: chat.scopeId
    property alias followsLibrary: chat.followsLibrary
    readonly property alias chat: chat
    property alias draft: input.text

    MeetingChatState {
        id: chat
        onCountChanged: Qt.callLater(() => list.positionViewAtEnd())
        // Each scope starts with an empty field.
        onScopeChanged: input.text = ""
    }

    function send() {
        if (!chat.canSend(input.text)) return
        chat.ask(input.text)
        input.text = ""
    }

    ListView {
        id: list
        objectName: "turnList"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top; bottomMargin: 8 }
        clip: true
        spacing: 14
        topMargin: 8
        bottomMargin: 8
        model: chat
        ScrollBar.vertical: ScrollBar {}
        header: Column {
            width: list.width
            spacing: 8
            bottomPadding: chat.count === 0 ? 14 : 0
            visible: chat.count === 0
            height: visible ? implicitHeight : 0
            Text {
                objectName: "chatTitle"
                text: chat.title
                textFormat: Text.PlainText
                font: Fonts.typewriter(18)
                color: Tokens.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: chat.explanation
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
            }
            Repeater {
                model: chat.examples
                delegate: Text {
                    required property string modelData
                    required property int index
                    objectName: "example-" + index
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Tokens.ribbon
                    Accessible.role: Accessible.Link
                    Accessible.name: modelData
                    Accessible.onPressAction: chat.ask(modelData)
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: chat.ask(parent.modelData) }
                }
            }
        }
        delegate: Item {
            id: turn
            required property string role
            required property string text
            required property int index
            width: list.width
            height: role === "user" ? bubble.height : answer.implicitHeight
            Rectangle {
                id: bubble
                visible: turn.role === "user"
                anchors.right: parent.right
                width: Math.min(question.implicitWidth, turn.width - 60 - 20) + 20
                height: visible ? question.implicitHeight + 20 : 0
                radius: 10
                color: Tokens.withAlpha(Tokens.ink, 0.06)
                TextEdit {
                    id: question
                    objectName: "question-" + turn.index
                    x: 10; y: 10
                    width: Math.min(implicitWidth, turn.width - 60 - 20)
                    text: turn.role === "user" ? turn.text : ""
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 13
                    color: Tokens.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            MarkdownView {
                id: answer
                objectName: "answer-" + turn.index
                visible: turn.role === "assistant"
                width: parent.width
                compact: true
                contacts: chat.contacts
                markdown: turn.role === "assistant" ? turn.text : ""
            }
        }
        footer: Column {
            width: list.width
            topPadding: 14
            spacing: 14
            Row {
                objectName: "answeringRow"
                visible: chat.answering
                spacing: 6
                BusyIndicator { running: parent.visible; width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Sucht in deinen Meetings …")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.graphite
                }
            }
            Row {
                objectName: "chatError"
                visible: chat.error.length > 0
                spacing: 6
                Icon { name: "exclamationmark.triangle"; size: 12; color: Tokens.systemRed; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    width: Math.min(implicitWidth, list.width - 20)
                    text: chat.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Tokens.systemRed
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }
            Item { width: 1; height: 1 }
        }
    }

    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Math.max(input.implicitHeight, 28) + 20
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Tokens.withAlpha(Tokens.graphite, 0.35)
        TextArea {
            id: input
            objectName: "chatInput"
            anchors { left: parent.left; right: buttons.left; verticalCenter: parent.verticalCenter; margins: 10 }
            height: Math.min(implicitHeight, font.pixelSize * 1.4 * 4 + topPadding + bottomPadding)
            background: null
            padding: 0
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            placeholderText: chat.placeholder
            placeholderTextColor: Tokens.graphite
            font.pixelSize: 13
            color: Tokens.ink
            Accessible.role: Accessible.EditableText
            Accessible.name: chat.placeholder
            Keys.onReturnPressed: (event) => {
                if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                view.send()
            }
            Keys.onEnterPressed: view.send()
            // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
            Keys.onTabPressed: event => input.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: input.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        }
        Row {
            id: buttons
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            spacing: 8
            IconButton {
                objectName: "newConversation"
                visible: chat.count > 0
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow.counterclockwise"
                size: 24
                text: qsTr("Neu")
                HoverTip { text: qsTr("Neues Gespräch") }
                onClicked: chat.clear()
            }
            AbstractButton {
                id: sendButton
                objectName: "sendButton"
                anchors.verticalCenter: parent.verticalCenter
                enabled: !chat.answering && chat.canSend(input.text)
                implicitWidth: 24; implicitHeight: 24
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Senden")
                contentItem: Icon {
                    name: "arrow.up.circle.fill"
                    size: 22
                    color: sendButton.enabled ? Tokens.ribbon : Tokens.withAlpha(Tokens.ribbon, 0.35)
                }
                background: Item {}
                onClicked: view.send()
            }
        }
    }
}
