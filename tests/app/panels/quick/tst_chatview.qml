import QtQuick
import QtTest
import TestWaits
import ChatKit
import Veskara.Attachments

// The chat view over the application's chat store, answered by the chat-completions stand-in.
Item {
    id: root
    width: 700
    height: 600

    Component {
        id: viewComponent
        MeetingChatView { anchors.fill: parent }
    }

    TestCase {
        name: "MeetingChatView"
        when: windowShown

        function findChild(item, name) {
            if (!item) return null;
            if (item.objectName === name) return item;
            const lists = [item.children, item.contentItem ? [item.contentItem] : []];
            for (const list of lists)
                for (let i = 0; i < list.length; ++i) {
                    const found = findChild(list[i], name);
                    if (found) return found;
                }
            if (item.headerItem) { const h = findChild(item.headerItem, name); if (h) return h; }
            if (item.footerItem) { const f = findChild(item.footerItem, name); if (f) return f; }
            return null;
        }

        function init() { ChatKit.reset(); }

        function makeView() {
            const view = createTemporaryObject(viewComponent, root);
            waitForRendering(view);
            return view;
        }

        function test_anEmptyConversationShowsItsIntroductionUntilATurnExists() {
            const view = makeView();
            compare(findChild(view, "chatTitle").text, "Frag deine Meetings");
            compare(findChild(view, "example-2").text, "Was weiß ich über das Budget?");
            compare(findChild(view, "newConversation").visible, false);
            view.draft = "halb getippt";
            mouseClick(findChild(view, "example-0"));
            compare(view.draft, "halb getippt", "an example leaves the draft");
            tryCompare(view.chat, "count", 2, 60000);
            compare(view.chat.data(view.chat.index(0, 0), Qt.UserRole + 3), "Was wurde letzte Woche zugesagt?");
            compare(findChild(view, "chatTitle").visible, false);
            compare(findChild(view, "newConversation").visible, true);
            mouseClick(findChild(view, "newConversation"));
            compare(view.chat.count, 0);
            compare(findChild(view, "chatTitle").visible, true);
        }

        // Tab leaves the input for "Senden" and types no tab; Shift+Tab goes back from there.
        function test_tabMovesTheFocusOutOfTheInput() {
            const view = makeView();
            const input = findChild(view, "chatInput");
            const send = findChild(view, "sendButton");
            input.forceActiveFocus();
            view.draft = "Budget";
            keyClick(Qt.Key_Tab);
            compare(view.draft, "Budget", "no tab typed");
            compare(root.Window.activeFocusItem, send);
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            compare(root.Window.activeFocusItem, input);
            compare(view.draft, "Budget");
        }

        function test_blankDraftsSendNothing() {
            const view = makeView();
            const send = findChild(view, "sendButton");
            const input = findChild(view, "chatInput");
            view.draft = " \t ";
            compare(send.enabled, false);
            input.forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(view.draft, " \t ");
            view.draft = "\n\n";
            compare(send.enabled, true, "line breaks alone enable Send");
            mouseClick(send);
            compare(view.draft, "", "the field is emptied");
            compare(view.chat.count, 0, "the store trims it to nothing");
            compare(ChatKit.requests(), 0);
        }

        function test_whileAnsweringSendWaitsAndTheDraftStays() {
            const view = makeView();
            ChatKit.holdNext();
            view.draft = "Erste Frage";
            mouseClick(findChild(view, "sendButton"));
            compare(view.draft, "");
            tryVerify(() => ChatKit.held(), 60000);
            compare(view.chat.answering, true);
            view.draft = "Zweite";
            const send = findChild(view, "sendButton");
            compare(send.enabled, false);
            findChild(view, "chatInput").forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(view.draft, "Zweite");
            compare(findChild(view, "newConversation").enabled, true);
            ChatKit.release();
            tryCompare(view.chat, "answering", false, 60000);
            compare(view.chat.count, 2);
            compare(send.enabled, true);
        }

        function test_withoutAClientTheErrorShowsWithoutABubble() {
            ChatKit.client = false;
            const view = makeView();
            view.draft = "Frage";
            mouseClick(findChild(view, "sendButton"));
            compare(view.chat.count, 0);
            verify(view.chat.error.length > 0);
            compare(findChild(view, "chatTitle").visible, true, "below the introduction");
            compare(findChild(view, "newConversation").visible, false, "no turns: no new conversation");
        }
    }
}
