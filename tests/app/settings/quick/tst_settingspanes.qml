import QtQuick
import QtTest
import TestWaits
import QtQuick.Controls
import KeltoUI
import Veskara

Item {
    id: root
    width: 880
    height: 640

    SettingsFrame {
        id: frame
        anchors.fill: parent
    }

    TestCase {
        id: test
        name: "SettingsPanes"
        when: windowShown

        function show(area) {
            frame.frameState.selection = area;
            wait(50);
        }
        function marked(anchorId) {
            const rows = [];
            const walk = item => {
                if (item.anchorId === anchorId) rows.push(item);
                for (let i = 0; i < item.children.length; ++i) walk(item.children[i]);
            };
            walk(frame.pane.contentItem);
            return rows;
        }
        function named(name) {
            return findChild(frame.pane.contentItem, name);
        }
        function rowTitles() {
            const model = frame.sidebar.model;
            const titles = [];
            for (let i = 0; i < model.rowCount(); ++i)
                titles.push(model.data(model.index(i, 0), 259));
            return titles;
        }

        // Every entry the search lists leads to a pane with a row carrying its anchor, exactly once.
        function test_1_eachListedEntryFindsItsAreaAndRow() {
            // The window-title row is there only while the calendar is used (switching it on here
            // would start the desktop's calendar service); its entry then leads to the calendar row.
            const whileCalendarUsed = {"integrations.windowTitle": "integrations.calendar"};
            // The on-device model rows show while a provider works on this computer.
            const batchProvider = Services.settings.batchProvider;
            Services.settings.batchProvider = "local";
            const entries = kit.entries();
            compare(entries.length, 31);
            let checked = 0;
            for (const entry of entries) {
                if (!entry.reaches || entry.anchor === "") continue;
                show(entry.area);
                const anchor = whileCalendarUsed[entry.anchor] ?? entry.anchor;
                tryVerify(() => marked(anchor).length > 0, 60000, anchor);
                compare(marked(anchor).length, 1, anchor);
                ++checked;
            }
            // This branch's own rows at least: retention (2), overlay, setup (4), footer, folder,
            // plus the rows of the panes that were here before.
            verify(checked >= 15, "only " + checked + " entries reach a row");
            Services.settings.batchProvider = batchProvider;
        }

        function test_2_searchWithoutTheUmlautFindsTheDeletions() {
            const field = findChild(frame.sidebar, "searchField").input;
            field.forceActiveFocus();
            for (const ch of "loschen") keyClick(ch);
            tryVerify(() => rowTitles().indexOf("Audio aufbewahren") >= 0);
            const titles = rowTitles();
            verify(titles.indexOf("Transkript und Zusammenfassung löschen") >= 0, titles);
            field.text = "";
            frame.sidebar.model.query = "";
        }

        function test_3_aShorterPeriodAsksWithTheCountOfARealLibrary() {
            kit.setContentRetentionDays(0);
            kit.storeOldMeetings(3, 120);
            show("general");
            const picker = named("contentRetention");
            verify(picker);
            picker.picked(90);
            const dialog = named("retentionSection").confirmation;
            tryVerify(() => dialog.visible && dialog.opened);
            verify(dialog.contentChildren[0].text.indexOf("von 3 älteren Meeting(s)") >= 0, dialog.contentChildren[0].text);
            compare(kit.contentRetentionDays(), 0);
            mouseClick(findChild(dialog, "cancel"));
            tryVerify(() => !dialog.visible);
            compare(kit.contentRetentionDays(), 0);
            picker.picked(90);
            tryVerify(() => dialog.visible && dialog.opened);
            mouseClick(findChild(dialog, "deleteNow"));
            tryVerify(() => !dialog.visible);
            compare(kit.contentRetentionDays(), 90);
            // Nothing older than 90 days is left: 365 stores without asking.
            picker.picked(365);
            wait(50);
            verify(!dialog.visible);
            compare(kit.contentRetentionDays(), 365);
        }

        function test_4_theFolderRowShowsTheLibraryFileInTheFileManager() {
            show("about");
            const folder = named("databaseFolder");
            verify(folder);
            verify(folder.text.startsWith("~/"), folder.text);
            verify(folder.text.endsWith("veskara/"), folder.text);
            kit.shownFiles();
            mouseClick(named("showInFileManager"));
            let shown = [];
            tryVerify(() => { shown = shown.concat(kit.shownFiles()); return shown.length > 0; });
            compare(shown.length, 1);
            compare(shown[0], "file://" + kit.databaseFile);
        }

        function test_5_theRecorderTakesTheNextCombination() {
            kit.standardShortcut();
            show("setup");
            const text = named("shortcutText");
            compare(text.text, "Strg+Alt+N");
            verify(!named("standardShortcut").enabled);
            mouseClick(named("changeShortcut"));
            compare(text.text, "Kürzel drücken …");
            compare(named("changeShortcut").text, "Abbrechen");
            keyClick(Qt.Key_F5);
            keyClick(Qt.Key_K, Qt.ShiftModifier);
            keyClick(Qt.Key_Shift, Qt.ShiftModifier);
            compare(text.text, "Kürzel drücken …");
            keyClick(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier);
            compare(kit.shortcut(), "40/0x300/K");
            compare(text.text, "Strg+Umschalt+K");
            verify(named("standardShortcut").enabled);
            mouseClick(named("changeShortcut"));
            keyClick(Qt.Key_Escape);
            compare(kit.shortcut(), "40/0x300/K");
            compare(named("changeShortcut").text, "Ändern");
            mouseClick(named("standardShortcut"));
            compare(text.text, "Strg+Alt+N");
        }

        function test_6_permissionRowsInTheirStates() {
            kit.permissionsFor("denied", "granted");
            show("setup");
            const mic = named("permission-mic");
            verify(mic);
            compare(findChild(mic, "permissionDetail").text, "Nicht erlaubt. Ohne sie kann veskara_ nicht deine Beiträge aufnehmen.");
            verify(findChild(mic, "openSoundSettings").visible);
            const audio = named("permission-audio");
            compare(findChild(audio, "permissionDetail").text, "Erlaubt: den Ton der Meeting-App aufnehmen.");
            verify(!findChild(audio, "openSoundSettings").visible);
            kit.permissionsFor("unknown", "unknown");
            tryVerify(() => !findChild(named("permission-mic"), "openSoundSettings").visible);
        }

        function test_7_theCapsuleSwitchDisablesItsPickers() {
            kit.store("overlayPosition", "custom");
            show("design");
            const position = named("overlayPosition");
            compare(position.choices.length, 7);
            verify(position.enabled);
            mouseClick(findChild(named("overlaySwitch"), "track"));
            compare(kit.stored("overlayEnabled"), "false");
            verify(!position.enabled);
            verify(!named("overlayScreen").enabled);
            verify(!named("overlayLook").enabled);
            mouseClick(findChild(named("overlaySwitch"), "track"));
            verify(position.enabled);
            position.picked("topRight");
            compare(kit.stored("overlayPosition"), "topRight");
            compare(position.choices.length, 6);
        }

        // "Erweitert" of the transcription pane is reached with Tab, opens with Space, says whether
        // it is open, and the pane scrolls it into view.
        function test_8a_theAdvancedRowIsReachedWithTabAndSaysItsState() {
            show("transcription");
            const advanced = named("advanced");
            verify(advanced);
            // Said once, by the state: no description says it again.
            compare(kit.disclosureStates(advanced), ["expandable", "collapsed"]);
            compare(advanced.Accessible.description, "");
            frame.pane.contentY = 0;
            named("sonioxKey") === null || verify(!named("sonioxKey").visible);
            let reached = false;
            for (let i = 0; i < 60 && !reached; ++i) {
                keyClick(Qt.Key_Tab);
                reached = root.Window.activeFocusItem === advanced;
            }
            verify(reached, "Tab never reached \"Erweitert\"");
            const top = advanced.mapToItem(frame.pane, 0, 0).y;
            verify(top >= 0 && top + advanced.height <= frame.pane.height, "\"Erweitert\" lies outside the pane at " + top);
            keyClick(Qt.Key_Space);
            verify(advanced.expanded);
            compare(kit.disclosureStates(advanced), ["expandable", "expanded"]);
            compare(advanced.Accessible.description, "");
            keyClick(Qt.Key_Space);
            verify(!advanced.expanded);
            compare(kit.disclosureStates(advanced), ["expandable", "collapsed"]);
        }

        function test_8_theFooterSwitch() {
            show("integrations");
            const footer = named("footerSwitch");
            verify(footer);
            verify(footer.checked);
            mouseClick(findChild(footer, "track"));
            compare(kit.stored("shareFooterEnabled"), "false");
            mouseClick(findChild(footer, "track"));
            compare(kit.stored("shareFooterEnabled"), "true");
        }

        // Pictures for a person to look at: permission rows in their three states and the
        // retention question, light and dark (with VESKARA_SCREENSHOTS set).
        function test_9_pictures() {
            if (kit.pictureFolder === "") skip("no picture folder");
            const content = root.Window.window.contentItem;
            for (const look of ["light", "dark"]) {
                kit.appear(look === "dark");
                kit.permissionsFor("denied", "unknown");
                show("setup");
                wait(300);
                grabImage(content).save(kit.pictureFolder + "/settings-permissions-" + look + ".png");
                kit.setContentRetentionDays(0);
                kit.storeOldMeetings(2, 800);
                show("general");
                named("contentRetention").picked(730);
                const dialog = named("retentionSection").confirmation;
                tryVerify(() => dialog.opened);
                wait(300);
                grabImage(content).save(kit.pictureFolder + "/settings-retention-alert-" + look + ".png");
                mouseClick(findChild(dialog, "cancel"));
                tryVerify(() => !dialog.visible);
            }
            kit.appear(false);
        }
    }
}
