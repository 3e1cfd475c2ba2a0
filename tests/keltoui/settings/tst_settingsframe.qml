import QtQuick
import QtTest
import TestWaits
import KeltoUI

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
        name: "SettingsFrame"
        when: windowShown

        readonly property var sidebar: frame.sidebar
        readonly property var model: frame.sidebar.model

        function field() {
            return findChild(frame.sidebar, "searchField").input;
        }
        function type(text) {
            for (const ch of text)
                keyClick(ch);
        }
        function rowTitles() {
            const titles = [];
            for (let i = 0; i < model.rowCount(); ++i)
                titles.push(model.data(model.index(i, 0), 259));
            return titles;
        }
        function markedRow(anchorId) {
            const rows = [];
            const walk = item => {
                if (item.anchorId === anchorId) rows.push(item);
                for (let i = 0; i < item.children.length; ++i) walk(item.children[i]);
            };
            walk(frame.pane.contentItem);
            return rows;
        }

        function initTestCase() {
            verify(SettingsPanes.addSection("general", Qt.resolvedUrl("TallPane.qml"), 0));
            verify(SettingsPanes.addEntry("general", "Weit unten", "Tiefsee", "general.farDown"));
            // The search lists only what a pane holds: the account and usage panes stand in here.
            verify(SettingsPanes.addSection("account", Qt.resolvedUrl("StandInSection.qml"), 0,
                                            ["account.profile", "account.devices", "account.sync"]));
            verify(SettingsPanes.addSection("costs", Qt.resolvedUrl("StandInSection.qml"), 0));
        }

        function init() {
            model.query = "";
            frame.frameState.selection = "general";
            SettingsHighlight.flashAnchor("");
            testClock.advance(3000);
            frame.forceActiveFocus();
            wait(0);
        }

        function test_1_theSearchFieldDoesNotTakeTheFocusByItself() {
            verify(!field().activeFocus);
            compare(findChild(frame.sidebar, "clearSearch").visible, false);
            // The placeholder reads "Suchen".
            const placeholder = findChild(field().parent, "placeholder");
            compare(placeholder.text, "Suchen");
            verify(placeholder.visible);
        }

        function test_typingNarrowsTheSidebar() {
            verify(findChild(frame.sidebar, "area:general") !== null);
            mouseClick(field());
            verify(field().activeFocus);
            type("konto");
            compare(model.query, "konto");
            compare(rowTitles(), ["Konto", "Angemeldet als", "Geräte", "Sync"]);
            tryVerify(() => findChild(frame.sidebar, "area:general") === null);
            verify(findChild(frame.sidebar, "result:3") !== null);
            type("x");
            compare(model.rowCount(), 0);
            tryVerify(() => findChild(frame.sidebar, "noResults").visible);
            keyClick(Qt.Key_Return); // no results: nothing happens
            compare(frame.frameState.selection, "general");
            compare(model.query, "kontox");
            // Escape empties the query; the areas come back with the selection unchanged.
            keyClick(Qt.Key_Escape);
            compare(model.query, "");
            compare(field().text, "");
            compare(model.rowCount(), 12);
            compare(frame.frameState.selection, "general");
        }

        function test_blankQueriesShowTheAreas() {
            mouseClick(field());
            type("   ");
            compare(model.rowCount(), 12);
            verify(!findChild(frame.sidebar, "noResults").visible);
        }

        function test_returnJumpsToTheFirstAnchorAndHighlightsIt() {
            const pane = frame.pane;
            mouseClick(field());
            type("tiefsee");
            compare(rowTitles(), ["Weit unten"]);
            frame.frameState.selection = "about";
            keyClick(Qt.Key_Return);
            compare(frame.frameState.selection, "general");
            compare(model.query, "tiefsee");
            compare(pane.contentY, 0);
            const rows = markedRow("general.farDown");
            compare(rows.length, 1);
            verify(!rows[0].lit);
            testClock.advance(149);
            verify(!rows[0].lit);
            testClock.advance(1);
            compare(SettingsHighlight.anchor, "general.farDown");
            verify(rows[0].lit);
            // Scrolled so that the row sits in the middle of the pane.
            tryVerify(() => {
                const centre = rows[0].mapToItem(pane, 0, rows[0].height / 2).y;
                return Math.abs(centre - pane.height / 2) < 2;
            }, 60000);
            const tint = findChild(rows[0], "tint");
            tryVerify(() => Math.abs(tint.opacity - 0.18) < 0.001);
            testClock.advance(2000);
            verify(!rows[0].lit);
            compare(SettingsHighlight.anchor, "");
        }

        function test_clickingAResultWithoutAnchorOnlySelectsItsArea() {
            model.query = "kosten";
            mouseClick(findChild(frame.sidebar, "result:0"));
            compare(frame.frameState.selection, "costs");
            testClock.advance(500);
            compare(SettingsHighlight.anchor, "");
            // The query stays; the clear button empties it.
            const clear = findChild(frame.sidebar, "clearSearch");
            verify(clear.visible);
            mouseClick(clear);
            compare(model.query, "");
            compare(field().text, "");
            verify(!clear.visible);
        }

        function test_ctrlFFocusesTheSearchField() {
            verify(!field().activeFocus);
            keyClick(Qt.Key_F, Qt.ControlModifier);
            verify(field().activeFocus);
        }

        function test_arrowKeysMoveBetweenAreas() {
            mouseClick(findChild(frame.sidebar, "area:setup"));
            compare(frame.frameState.selection, "setup");
            verify(sidebar.list.activeFocus);
            keyClick(Qt.Key_Down);
            compare(frame.frameState.selection, "transcription");
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Up);
            compare(frame.frameState.selection, "design");
            compare(frame.title, "Design");
        }

        function test_theAppearancePickerStoresAndAppliesTheChoice() {
            frame.frameState.selection = "design";
            const picker = findChild(frame.pane.contentItem, "appearancePicker");
            verify(picker !== null);
            compare(picker.value, "system");
            mouseClick(findChild(picker, "segment:dark"));
            verify(Tokens.dark);
            compare(Tokens.appearance, "dark");
            compare(picker.value, "dark");
            mouseClick(findChild(picker, "segment:light"));
            verify(!Tokens.dark);
            mouseClick(findChild(picker, "segment:system"));
            compare(Tokens.appearance, "system");
        }

        // A segmented choice reads as a group of radio buttons, the chosen one checked; the
        // keyboard reaches each segment and Space chooses it.
        function test_aSegmentedChoiceReadsAsRadioButtons() {
            frame.frameState.selection = "design";
            const picker = findChild(frame.pane.contentItem, "appearancePicker");
            verify(picker !== null);
            compare(picker.Accessible.role, Accessible.Grouping);
            const dark = findChild(picker, "segment:dark");
            const system = findChild(picker, "segment:system");
            for (const segment of [dark, system]) {
                compare(segment.Accessible.role, Accessible.RadioButton);
                verify(segment.Accessible.checkable);
            }
            compare(system.Accessible.checked, true);
            compare(dark.Accessible.checked, false);
            dark.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Space);
            compare(Tokens.appearance, "dark");
            compare(dark.Accessible.checked, true);
            compare(system.Accessible.checked, false);
            mouseClick(system);
            compare(Tokens.appearance, "system");
        }

        function test_aboutShowsVersionLinksAndLicences() {
            frame.frameState.selection = "about";
            wait(0);
            const version = findChild(frame.pane.contentItem, "version");
            verify(version !== null);
            compare(version.text, AboutInfo.version);
            compare(LegalLinks.links().map(l => l.title), ["Website", "Impressum", "Datenschutz"]);
        }
    }
}
