import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI

Item {
    width: 200
    height: 100

    Rectangle { id: page; color: Tokens.paper }
    TagCapsule { id: tag; name: "Kunde"; colorIndex: 1; isSelected: true }
    TagCapsule { id: plainTag; name: "Intern"; colorIndex: 9 }
    Button { id: platformButton; text: "Standard" }
    Text { id: typed; text: "veskara"; font: Fonts.wordmark(17) }

    TestCase {
        name: "Tokens"
        when: windowShown

        function cleanup() {
            Tokens.apply("light");
        }

        function test_appearanceChangesBoundColours() {
            Tokens.apply("light");
            compare(page.color, Qt.color("#f4f1ea"));
            Tokens.apply("dark");
            verify(Tokens.dark);
            compare(page.color, Qt.color("#1c1b19"));
            compare(Tokens.appearance, "dark");
            Tokens.apply("Dark"); // not a raw value: follows the desktop, light here
            compare(Tokens.appearance, "system");
            verify(!Tokens.dark);
        }

        // Controls drawn in the platform's own style (menus, text fields) follow the chosen
        // appearance too, so their ink text never lands on a light fill.
        function test_platformControlsFollowTheAppearance() {
            Tokens.apply("dark");
            tryCompare(platformButton.palette, "button", Qt.color("#1c1b19"));
            compare(platformButton.palette.buttonText, Qt.color("#ede9e1"));
            compare(platformButton.palette.window, Qt.color("#1c1b19"));
            compare(platformButton.palette.windowText, Qt.color("#ede9e1"));
            compare(platformButton.palette.base, Qt.color("#1c1b19"));
            compare(platformButton.palette.text, Qt.color("#ede9e1"));
            Tokens.apply("light");
            tryCompare(platformButton.palette, "window", Qt.color("#f4f1ea"));
            compare(platformButton.palette.text, Qt.color("#1c1b19"));
        }

        function test_choicesForPickers() {
            compare(Tokens.appearanceChoices.map(c => c.title), ["System", "Hell", "Dunkel"]);
            compare(Tokens.appearanceChoices.map(c => c.value), ["system", "light", "dark"]);
        }

        function test_tagCapsuleColours() {
            compare(tag.color, Qt.rgba(0x2f / 255, 0x78 / 255, 0xd0 / 255, 0.38));
            compare(tag.border.width, 1.5);
            compare(tag.border.color, Qt.color("#2f78d0"));
            compare(plainTag.border.width, 1);
            compare(plainTag.border.color.a.toFixed(2), "0.55");
            compare(plainTag.tagColor, Qt.color("#2f78d0")); // 9 selects 1
            Tokens.apply("dark");
            compare(plainTag.tagColor, Qt.color("#5e9fea"));
        }

        function test_typewriterFaceIsRegistered() {
            verify(Qt.fontFamilies().indexOf(Fonts.typewriterFamily) >= 0);
            compare(typed.font.family, Fonts.typewriterFamily);
            compare(typed.font.bold, true);
            compare(typed.font.pixelSize, 17);
        }
    }
}
