import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara.IntegrationSettings

// The costs pane over the ledger of a real library (fixtures.create()).
Item {
    id: root
    width: 880
    height: 1000

    Component {
        id: paneComponent
        CostSettingsView { width: 640 }
    }
    Component {
        id: embeddedComponent
        CostsView { width: 640; embedded: true; freeBlocks: [{name: "Lokal", info: "Läuft auf diesem Computer."}] }
    }

    TestCase {
        name: "Costs"
        when: windowShown

        property var fixture

        function init() {
            fixture = fixtures.create();
            verify(fixture.ready(), fixture.problem());
        }

        function test_emptyLedgerShowsTheEmptyTextOnly() {
            fixture.addUsage("soniox", "comparison", 4);
            const pane = createTemporaryObject(paneComponent, root);
            tryVerify(() => pane.costs.updates > 0);
            compare(findChild(pane, "costsEmpty").visible, true);
            compare(findChild(pane, "emptyText").text,
                    "Noch keine Kosten. Sie erscheinen hier, sobald ein Cloud-Anbieter genutzt wurde.");
            compare(findChild(pane, "emptyText").color, Tokens.graphite);
            compare(findChild(pane, "keyFigures").visible, false);
            compare(findChild(pane, "byMonth").visible, false);
            compare(findChild(pane, "costsEmpty").header, "");
        }

        function test_embeddedEmptyViewIsHeadedAndListsFreeBlocks() {
            const view = createTemporaryObject(embeddedComponent, root);
            compare(findChild(view, "costsEmpty").header, "Nutzung");
            compare(findChild(view, "costsEmpty").visible, true);
        }

        function test_aNewRecordRedrawsThePane() {
            const pane = createTemporaryObject(paneComponent, root);
            tryVerify(() => pane.costs.updates > 0);
            compare(pane.costs.hasData, false);
            fixture.addUsage("soniox", "live", 1.25);
            tryCompare(pane.costs, "hasData", true, 60000);
            compare(findChild(pane, "keyFigures").visible, true);
            const row = findChild(pane, "group_Live-Transkription (Soniox)");
            verify(row);
            compare(findChild(row, "groupAmount").text.replace("\u00a0", " "), "1,25 $");
            fixture.addUsage("deepgram", "batch", 0.004);
            tryVerify(() => findChild(pane, "group_Sprechertrennung (Deepgram)") !== null, 60000);
            compare(findChild(findChild(pane, "group_Sprechertrennung (Deepgram)"), "groupAmount").text.replace("\u00a0", " "),
                    "0,004 $");
            // One month with costs: the closing row is the projection with its own info.
            const months = pane.costs.months;
            compare(months.get(months.count - 1).kind, "projection");
        }

        function test_infoButtonShowsTheSameTextAsTipAndPopover() {
            fixture.addUsage("openRouter", "summary", 0.3);
            const pane = createTemporaryObject(paneComponent, root);
            tryCompare(pane.costs, "hasData", true, 60000);
            const row = findChild(pane, "group_Zusammenfassung (OpenRouter)");
            verify(row);
            let button = null;
            const walk = item => {
                if (item.info !== undefined && item.shown !== undefined) button = item;
                for (let i = 0; i < item.children.length && !button; ++i) walk(item.children[i]);
            };
            walk(row);
            verify(button);
            compare(button.info, "Zusammenfassungen und Titel: genau der Betrag, den OpenRouter für jede Anfrage meldet.");
            compare(button.Accessible.name, "Info");
            mouseClick(button);
            const popover = findChild(button, "infoPopover");
            tryCompare(popover, "opened", true);
            compare(popover.contentItem.text, button.info);
            mouseClick(button);
            tryCompare(popover, "opened", false);
            compare(button.shown, false);
            // Dismissing the popover sets the button back.
            mouseClick(button);
            tryCompare(popover, "opened", true);
            keyClick(Qt.Key_Escape);
            tryCompare(popover, "opened", false);
            compare(button.shown, false);
        }
    }
}
