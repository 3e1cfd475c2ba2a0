import QtQuick
import QtTest
import TestWaits
import KeltoUI

Item {
    width: 300
    height: 200

    ProviderLogo { id: templated; name: "openai"; size: 16 }
    ProviderLogo { id: coloured; x: 40; name: "wolkenklang"; size: 16 }
    ProviderLogo { id: broken; x: 80; name: "broken"; size: 16 }
    ProviderLogo { id: missing; x: 120; name: "nirgends"; size: 16 }
    ProviderMarkLabel { id: both; y: 40; mark: ({ title: "Beides", logo: "wolkenklang", symbol: "mic" }) }

    Rectangle {
        id: tipped
        x: 150
        y: 100
        width: 40
        height: 20
        HoverTip { id: tip; text: "Erklärt <b>nichts</b>" }
    }
    Rectangle {
        id: untipped
        x: 220
        y: 100
        width: 40
        height: 20
        HoverTip { id: emptyTip }
    }
    Rectangle {
        id: lazyTipped
        x: 150
        y: 150
        width: 40
        height: 20
        HoverTip { id: lazyTip; text: "Erst beim Zeigen" }
    }

    TestCase {
        name: "ProviderMarks"
        when: windowShown

        function test_logoColours() {
            tryVerify(() => templated.present && coloured.present);
            const grab = grabImage(templated);
            // "openai" is drawn as a template in the ink colour, the others in their own colours.
            compare(grab.pixel(8, 8), Tokens.ink);
            compare(grabImage(coloured).pixel(8, 8), Qt.color("#0000ff"));
            compare(templated.width, 16);
        }

        function test_unreadableOrMissingLogoTakesNoSpace() {
            compare(broken.width, 0);
            verify(!broken.visible);
            compare(missing.width, 0);
        }

        function test_logoWinsOverSymbol() {
            tryVerify(() => both.children[0].present);
            verify(!both.children[1].visible);
        }

        function test_wideTipIsCentredAtFullWidth() {
            mouseMove(tipped, 20, 10);
            tryVerify(() => findChild(tip, "bubble") !== null, 60000);
            const bubble = findChild(tip, "bubble");
            verify(bubble.width > tipped.width); // never wrapped to the control's width
            fuzzyCompare(bubble.x + bubble.width / 2, tipped.width / 2, 0.5); // anchors snap to pixels
            compare(bubble.y, -30);
        }

        function test_aTipWithoutTextShowsNoBubble() {
            mouseMove(tipped, 20, 10);
            tryVerify(() => tip.shown, 60000);
            tryVerify(() => findChild(tip, "bubble").visible, 60000);
            mouseMove(untipped, 20, 10);
            tryVerify(() => !findChild(tip, "bubble").visible, 60000);
            wait(600); // past the delay
            verify(!emptyTip.shown);
            verify(!findChild(emptyTip, "bubble"));
            compare(untipped.z, 0);
            mouseMove(tipped.parent, 5, 5);
        }

        function test_hoverTipIsPlainAndDescribes() {
            compare(tipped.Accessible.description, "Erklärt <b>nichts</b>");
            // Whatever an earlier case left: the pointer away from the tip.
            mouseMove(tipped.parent, 5, 5);
            tryVerify(() => !tip.shown, 60000);
            mouseMove(tipped, 20, 10);
            tryVerify(() => findChild(tip, "bubble") !== null, 60000);
            const label = findChild(tip, "bubble").children[0];
            compare(label.textFormat, Text.PlainText);
            compare(label.text, "Erklärt <b>nichts</b>");
            mouseMove(tipped.parent, 5, 5);
        }

        // A window holds many tips: the bubble is made only once the pointer comes, and it then
        // shows the tip's text over the control.
        function test_tipIsMadeWhenThePointerComes() {
            compare(lazyTipped.Accessible.description, "Erst beim Zeigen");
            verify(!findChild(lazyTip, "bubble"));
            mouseMove(lazyTipped, 20, 10);
            tryVerify(() => lazyTip.shown, 60000);
            const bubble = findChild(lazyTip, "bubble");
            verify(bubble !== null);
            tryVerify(() => bubble.visible && bubble.opacity === 1, 60000);
            compare(bubble.children[0].text, "Erst beim Zeigen");
            compare(lazyTipped.z, 10);
            mouseMove(lazyTipped.parent, 5, 5);
            tryVerify(() => !bubble.visible, 60000);
            compare(lazyTipped.z, 0);
        }
    }
}
