import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI
import PanelTestKit

Item {
    id: root
    width: 700
    height: 700

    Row {
        spacing: 20
        MenuBarPanelFrame {
            id: empty
            key: "Strg+Alt+N"
            keyHelp: "Globales Tastenkürzel"
        }
        MenuBarPanelFrame {
            id: filled
            isRecording: true
            key: "Strg+Alt+Umschalt+Super+Hyper+Meta+N als sehr langes Kürzel"
            keyHelp: "Globales Tastenkürzel"
            onOpenSettings: root.settingsOpened += 1
            UpdateBanner {
                width: parent.width
                compact: true
                updater: PanelTestKit.updater
            }
            PanelList {
                id: recent
                width: parent.width
                title: "Letzte Meetings"
                Text { text: "Montag: Planung" }
                Text { text: "Dienstag: Review" }
            }
        }
    }
    property int settingsOpened: 0

    Menu {
        id: helpMenu
        MenuItem { text: "veskara_ Hilfe" }
    }
    LegalHelpCommands {
        menu: helpMenu
    }

    TestCase {
        name: "MenuBarPanel"
        when: windowShown

        function init() {
            PanelTestKit.reset();
        }

        function test_frameIs300WideAndAsHighAsItsContent() {
            for (const frame of [empty, filled]) {
                compare(frame.width, 300);
                compare(frame.height, frame.implicitHeight);
            }
            verify(filled.height > empty.height);
            compare(empty.color, Tokens.paper);
        }

        function test_emptyContentKeepsHeaderHairlineAndFooter14Apart() {
            const header = findChild(empty, "header");
            const content = findChild(empty, "content");
            const hairline = findChild(empty, "hairline");
            const footer = findChild(empty, "footer");
            // An empty content takes no place: the three parts stand 14 apart.
            compare(content.height, 0);
            compare(header.mapToItem(empty, 0, 0).y, 16);
            compare(hairline.y - (header.y + header.height), 14);
            compare(footer.y - (hairline.y + hairline.height), 14);
            compare(hairline.height, 0.5);
            compare(hairline.width, 300 - 32);
            compare(empty.height, footer.y + footer.height + 32);
        }

        function test_longShortcutStaysOnOneLineAndShowsItsHelp() {
            const key = findChild(filled, "key");
            verify(key.truncated);
            compare(key.lineCount, 1);
            compare(key.font.family, Fonts.typewriterFamily);
            compare(key.Accessible.description, "Globales Tastenkürzel");
            const wordmark = findChild(filled, "wordmark");
            verify(key.mapToItem(filled, 0, 0).x >= wordmark.mapToItem(filled, wordmark.implicitWidth, 0).x);
        }

        function test_recordingWordmarkBlinks() {
            verify(findChild(filled, "wordmark").isRecording);
            verify(!findChild(empty, "wordmark").isRecording);
        }

        function test_footerButtons() {
            compare(findChild(filled, "settings").text, "Einstellungen …");
            compare(findChild(filled, "quit").text, "Beenden");
            mouseClick(findChild(filled, "settings"));
            compare(root.settingsOpened, 1);
            mouseClick(findChild(filled, "quit"));
            // The shell quits from the event loop, after its before-quit hook.
            tryCompare(PanelTestKit, "quits", 1);
        }

        function test_panelList() {
            compare(findChild(recent, "title").text, "Letzte Meetings");
            compare(findChild(recent, "title").font.pixelSize, 11);
            compare(recent.spacing, 6);
        }

        function test_updateBannerInThePanelFollowsTheUpdater() {
            const before = filled.height;
            PanelTestKit.publish(240, "2.4");
            tryVerify(() => filled.height > before + 40);
            PanelTestKit.updater.dismiss();
            tryCompare(filled, "height", before);
        }

        function test_panelWindowAtTheClickInsideTheScreen() {
            const state = openAt(5, 3);
            verify(state.shown);
            // A frameless window over the others, but no pop-up window: those are left out of
            // what screen readers find.
            verify(!state.popup);
            verify(state.frameless && state.onTop);
            verify(PanelTestKit.accessibleWindows().includes("menuBarPanel"));
            compare(state.width, 300);
            compare(state.height, Math.ceil(state.contentHeight));
            verify(state.height > 60);
            // At the left edge of a screen's top: kept inside, under the pointer's edge.
            compare(state.x, 0);
            compare(state.y, 0);
            verify(!PanelTestKit.togglePanel(5, 3).shown);
        }

        function openAt(x, y) {
            const state = PanelTestKit.openPanel(Qt.resolvedUrl("PanelContent.qml"), x, y);
            if (!state.shown) return PanelTestKit.togglePanel(x, y);
            return state;
        }
        function closePanel() {
            if (PanelTestKit.panelState().shown) PanelTestKit.togglePanel(5, 3);
        }

        function test_escapeClosesThePanel() {
            verify(openAt(5, 3).shown);
            PanelTestKit.keyInPanel(Qt.Key_Escape);
            verify(!PanelTestKit.panelState().shown);
        }

        function test_aClickOutsideClosesThePanelAndOneInsideDoesNot() {
            const state = openAt(5, 3);
            PanelTestKit.pressInPanel(20, 20);
            verify(PanelTestKit.panelState().shown);
            PanelTestKit.pressInPanel(state.width + 40, 20);
            verify(!PanelTestKit.panelState().shown);
        }

        function test_anotherWindowTakingTheFocusClosesThePanel() {
            openAt(5, 3);
            tryVerify(() => PanelTestKit.panelActive());
            root.Window.window.requestActivate();
            tryVerify(() => !PanelTestKit.panelState().shown);
        }

        function test_theStatusItemClickThatClosedThePanelDoesNotReopenIt() {
            PanelTestKit.useTestUiClock(true);
            const state = openAt(5, 3);
            // The click on the status item lands outside the panel first, then reaches the item.
            PanelTestKit.pressInPanel(state.width + 40, 20);
            verify(!PanelTestKit.panelState().shown);
            verify(!PanelTestKit.togglePanel(5, 3).shown);
            // A later click opens it.
            PanelTestKit.advanceUiClock(1000);
            verify(PanelTestKit.togglePanel(5, 3).shown);
            closePanel();
            PanelTestKit.useTestUiClock(false);
        }

        function test_theSameStatusItemOpensThePanelInTheSamePlace() {
            const first = openAt(600, 3);
            closePanel();
            // A click a few pixels aside on the same item.
            const second = openAt(611, 6);
            compare(second.x, first.x);
            compare(second.y, first.y);
            closePanel();
        }

        function test_controlsKeepTheirDoubleClicksInATitleBar() {
            const settings = findChild(filled, "settings");
            verify(PanelTestKit.titleBarControlAt(settings, 5, 5));
            const wordmark = findChild(filled, "wordmark");
            verify(!PanelTestKit.titleBarControlAt(wordmark, 2, 2));
            const hairline = findChild(filled, "hairline");
            verify(!PanelTestKit.titleBarControlAt(hairline, 10, 0.2));
        }

        function test_helpMenuEntriesAfterTheStandardItem() {
            compare(helpMenu.count, 5);
            compare(helpMenu.itemAt(0).text, "veskara_ Hilfe");
            verify(helpMenu.itemAt(1) instanceof MenuSeparator);
            compare([2, 3, 4].map(i => helpMenu.itemAt(i).text), ["Website", "Impressum", "Datenschutz"]);
            compare(helpMenu.itemAt(3).url, LegalLinks.links()[1].url);
        }
    }
}
