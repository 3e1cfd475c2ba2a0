import QtQuick
import QtTest
import TestWaits
import QtQuick.Controls
import KeltoUI
import Veskara

// The main window's menu bar over the start-up's objects: a menu makes its entries when it first
// opens, and the commands' shortcuts act before any menu was opened.
Item {
    id: root
    width: 640
    height: 360

    MainMenuBar {
        id: bar
        width: parent.width
    }
    SignalSpy {
        id: corrected
        target: bar.correctTerm
        signalName: "triggered"
    }

    TestCase {
        name: "MainMenuBar"
        when: windowShown

        function entries(menu) {
            const texts = [];
            for (let i = 0; i < menu.count; ++i)
                texts.push(menu.itemAt(i).text ?? "—");
            return texts;
        }
        function opened(menu) {
            menu.open();
            tryCompare(menu, "opened", true);
            const texts = entries(menu);
            menu.close();
            tryCompare(menu, "visible", false);
            return texts;
        }

        function test_entriesComeWithTheFirstOpeningAndShortcutsActBefore() {
            const menus = [findChild(bar, "fileMenu"), findChild(bar, "editMenu"), findChild(bar, "helpMenu")];
            for (const menu of menus) {
                verify(menu);
                compare(menu.count, 0, menu.title + " has entries before it opened");
            }
            // Ctrl+Shift+K corrects the selected term before the edit menu was ever opened.
            keyClick(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier);
            compare(corrected.count, 1);
            compare(menus[1].count, 0);

            const help = [qsTr("%1 Hilfe").arg(Brand.display), "—"].concat(LegalLinks.links().map(link => link.title));
            const expected = [["Datei transkribieren …", "—", "Einstellungen …", "—", "Beenden"],
                              ["Begriff korrigieren …"], help];
            for (let i = 0; i < menus.length; ++i) {
                compare(opened(menus[i]), expected[i]);
                // Opened again: the same entries, none twice.
                compare(opened(menus[i]), expected[i]);
            }
            // The entry carries the command: its shortcut, still acting once the entries exist.
            compare(menus[1].itemAt(0).action, bar.correctTerm);
            keyClick(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier);
            compare(corrected.count, 2);
        }
    }
}
