import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI

Item {
    width: 300
    height: 300

    LiveFollowScrollView {
        id: view
        width: 250
        height: 200
        lineCount: lines.count
        growth: lines.count
        Repeater {
            id: lines
            model: 10
            Text { text: "Zeile " + index; height: 30; width: 200 }
        }
    }

    TestCase {
        name: "LiveFollowScrollView"
        when: windowShown

        function atEnd() {
            const f = view.flickable;
            if (f.contentHeight !== lines.count * 30) return false; // the column is laid out
            return Math.abs(f.contentY - (f.contentHeight - f.height)) < 0.5;
        }

        // The button fades in; a click before it is fully shown may miss it on a busy machine.
        function clickJumpButton() {
            const button = findChild(view, "jumpButton");
            tryVerify(() => button.visible && button.opacity === 1 && button.scale === 1);
            mouseClick(button);
        }

        function cleanup() {
            if (!view.following) clickJumpButton();
            tryVerify(() => view.following);
            lines.model = 10;
            tryVerify(atEnd);
        }

        function test_followsGrowthUntilTheReaderLeaves() {
            tryVerify(atEnd);
            verify(view.following);
            lines.model = 14;
            tryVerify(atEnd);
            verify(view.following);

            // The reader drags the text down, away from the end.
            mouseDrag(view.flickable, 100, 40, 0, 150);
            tryVerify(() => !view.flickable.moving);
            verify(!view.following);
            const button = findChild(view, "jumpButton");
            tryVerify(() => button.visible);
            const top = view.flickable.contentY;
            lines.model = 16; // away: the lines in view stay where they are
            tryVerify(() => view.flickable.contentHeight === 16 * 30);
            compare(view.flickable.contentY, top);
            compare(button.newLines, 2);

            clickJumpButton();
            verify(view.following);
            tryVerify(atEnd);
        }

        function test_draggingTheScrollBarLeavesTheEnd() {
            lines.model = 20;
            tryVerify(atEnd);
            const bar = view.flickable.ScrollBar.vertical;
            mouseDrag(bar, bar.width / 2, bar.height - 5, 0, -150);
            verify(!view.following);
            const top = view.flickable.contentY;
            lines.model = 22; // the reader's place stays
            tryVerify(() => view.flickable.contentHeight === 22 * 30);
            compare(view.flickable.contentY, top);
            compare(findChild(view, "jumpButton").newLines, 2);
        }
    }
}
