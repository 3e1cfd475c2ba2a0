import QtQuick
import QtTest
import TestWaits
import KeltoUI
import PanelTestKit

Item {
    id: root
    width: 700
    height: 600

    Column {
        width: 560
        spacing: 10
        UpdateBanner {
            id: full
            width: parent.width
            updater: PanelTestKit.updater
        }
        UpdateBanner {
            id: compact
            width: 268
            compact: true
            updater: PanelTestKit.updater
        }
    }

    TestCase {
        name: "UpdateBanner"
        when: windowShown

        function init() {
            PanelTestKit.reset();
        }

        function test_nothingOfferedDrawsNothing() {
            for (const banner of [full, compact]) {
                verify(!banner.visible);
                compare(banner.implicitHeight, 0);
                compare(banner.implicitWidth, 0);
            }
            PanelTestKit.publish(239, "2.3.9");
            verify(!full.visible);
        }

        function test_offerShowsTitleLineAndButtons() {
            PanelTestKit.publish(240, "2.4");
            verify(full.visible);
            verify(full.height > 0);
            compare(findChild(full, "title").text, "Neue Version verfügbar");
            compare(findChild(full, "line").text, "veskara_ 2.4 ist da.");
            compare(findChild(full, "later").text, "Später");
            compare(findChild(full, "updateNow").text, "Jetzt aktualisieren");
            verify(!findChild(full, "progress").visible);
        }

        function test_fullAndCompactForms() {
            PanelTestKit.publish(240, "2.4");
            compare(findChild(full, "symbol").size, 18);
            compare(findChild(compact, "symbol").size, 15);
            // Full: the buttons end the first row, level with the symbol.
            const fullButtons = findChild(full, "fullButtons");
            verify(fullButtons.visible);
            verify(!findChild(full, "compactButtons").parent.visible);
            const symbol = findChild(full, "symbol");
            const buttonsCentre = fullButtons.mapToItem(full, 0, fullButtons.height / 2).y;
            const symbolCentre = symbol.mapToItem(full, 0, symbol.height / 2).y;
            fuzzyCompare(buttonsCentre, symbolCentre, 1);
            // Compact: the buttons stand on a row of their own under the text, at the trailing edge.
            verify(!findChild(compact, "fullButtons").visible);
            const buttons = findChild(compact, "compactButtons");
            const line = findChild(compact, "line");
            verify(buttons.mapToItem(compact, 0, 0).y >= line.mapToItem(compact, 0, line.height).y);
            fuzzyCompare(buttons.mapToItem(compact, buttons.width, 0).x, compact.width - 14, 1);
        }

        function test_longVersionWrapsInsteadOfBeingCut() {
            PanelTestKit.publish(240, "2.4 (Vorabversion mit einem sehr langen Namen, der nicht in eine Zeile passt)");
            const line = findChild(compact, "line");
            verify(line.lineCount > 1);
            verify(!line.truncated);
            compare(line.text, "veskara_ 2.4 (Vorabversion mit einem sehr langen Namen, der nicht in eine Zeile passt) ist da.");
        }

        function test_laterHidesBothBannersAndStoresTheBuild() {
            PanelTestKit.publish(240, "2.4");
            mouseClick(findChild(full, "later"));
            verify(!full.visible);
            verify(!compact.visible);
            compare(Number(PanelTestKit.dismissedBuild), 240);
            PanelTestKit.publish(240, "2.4");
            verify(!full.visible);
        }

        function test_aHigherBuildChangesTheLine() {
            PanelTestKit.publish(240, "2.4");
            PanelTestKit.publish(241, "2.4.1");
            compare(findChild(full, "line").text, "veskara_ 2.4.1 ist da.");
            PanelTestKit.publishNothing();
            verify(!full.visible);
        }

        function test_anUnsignedPackageIsRefusedAndNotOfferedAgain() {
            PanelTestKit.publish(240, "2.4");
            mouseClick(findChild(full, "updateNow"));
            // The package is checked off the interface thread.
            tryCompare(PanelTestKit.updater, "installPhase", "refused", 60000);
            const progress = findChild(full, "progress");
            verify(progress.visible);
            compare(progress.text, "Das Update ist nicht signiert und wird nicht installiert.");
            verify(findChild(compact, "progress").visible);
            // The banner stays, without the install button; "Später" still works.
            verify(full.visible);
            verify(!findChild(full, "updateNow").visible);
            verify(!findChild(compact, "updateNow").visible);
            verify(findChild(full, "later").visible);
            // Another release is offered afresh.
            PanelTestKit.publish(241, "2.4.1");
            verify(findChild(full, "updateNow").visible);
            verify(!findChild(full, "progress").visible);
        }
    }
}
