import QtQuick
import QtTest
import TestWaits
import KeltoUI
import ShellTestKit

Item {
    id: root
    width: 600
    height: 400

    property int lookChanges: 0

    Column {
        width: 420
        spacing: 12
        IndicatorLookPicker {
            id: lookPicker
            width: parent.width
            onChanged: root.lookChanges += 1
        }
        IndicatorScreenPicker {
            id: screenPicker
            width: parent.width
            storage: "builtIn"
        }
        IndicatorBackground {
            id: capsule
            width: 200
            height: 40
        }
        IndicatorBackground {
            id: fixedGlass
            width: 200
            height: 40
            look: "glass"
        }
    }

    TestCase {
        name: "Indicators"
        when: windowShown

        function init() {
            ShellTestKit.clearSettings();
            root.lookChanges = 0;
        }

        function segment(title) {
            const picker = findChild(lookPicker, "look");
            for (let i = 0; i < picker.options.length; ++i)
                if (picker.options[i].title === title) return picker.options[i].value;
            return undefined;
        }

        function test_lookPickerStoresTheLookAndTheIndicatorsFollow() {
            const picker = findChild(lookPicker, "look");
            compare(picker.options.map(o => o.title), ["Schwarz", "Glas"]);
            compare(picker.value, "solid");
            verify(findChild(capsule, "solid").visible);
            picker.chosen("glass");
            compare(ShellTestKit.setting("indicatorLook"), "glass");
            compare(root.lookChanges, 1);
            compare(picker.value, "glass");
            // Every indicator that follows the stored look redraws at once.
            verify(!findChild(capsule, "solid").visible);
            fuzzyCompare(findChild(capsule, "dimming").color.a, 0.86, 0.01);
            // The same segment again changes nothing.
            picker.chosen("glass");
            compare(root.lookChanges, 1);
            picker.chosen("solid");
            compare(root.lookChanges, 2);
            verify(findChild(capsule, "solid").visible);
            // A look set by the caller stays.
            verify(!findChild(fixedGlass, "solid").visible);
        }

        function test_glassLooksTheSameInLightAndDark() {
            const dimming = findChild(fixedGlass, "dimming").color;
            const hairline = findChild(fixedGlass, "hairline").border.color;
            Tokens.apply("dark");
            compare(findChild(fixedGlass, "dimming").color, dimming);
            compare(findChild(fixedGlass, "hairline").border.color, hairline);
            Tokens.apply("light");
        }

        function test_screenPickerKeepsADisconnectedChoice() {
            const titles = () => screenPicker.choices.map(c => c.title);
            compare(titles().slice(0, 3), ["Eingebauter Bildschirm", "Hauptbildschirm", "Bildschirm mit der Maus"]);
            screenPicker.storage = "name:Beamer im Saal";
            compare(titles()[titles().length - 1], "Beamer im Saal (nicht verbunden)");
            const box = findChild(screenPicker, "choice");
            compare(box.currentText, "Beamer im Saal (nicht verbunden)");
            screenPicker.picked("main");
            compare(screenPicker.storage, "main");
            verify(titles().every(t => t.indexOf("nicht verbunden") < 0));
        }
    }
}
