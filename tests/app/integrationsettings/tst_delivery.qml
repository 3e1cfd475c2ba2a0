import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara.IntegrationSettings

// The delivery section and its sheets against a real delivery centre (fixtures.create()).
Item {
    id: root
    width: 880
    height: 760

    Component {
        id: sectionComponent
        DeliverySection { width: 640 }
    }

    TestCase {
        name: "DeliverySettings"
        when: windowShown

        property var fixture
        property var section

        function init() {
            fixture = fixtures.create();
            verify(fixture.ready(), fixture.problem());
        }
        function cleanup() {
            if (section) {
                section.targetSheet.close();
                section.recipeSheet.close();
                section.destroy();
                section = null;
            }
        }
        function makeSection() {
            section = createTemporaryObject(sectionComponent, root);
            verify(section);
            return section;
        }
        function sheetChild(name) {
            const found = findChild(section.targetSheet.contentItem, name);
            verify(found, name);
            return found;
        }
        function rowTexts(row) {
            const texts = [];
            const walk = item => {
                if (item.text !== undefined && typeof item.text === "string" && item.visible) texts.push(item.text);
                for (let i = 0; i < item.children.length; ++i) walk(item.children[i]);
            };
            walk(row);
            return texts;
        }

        function test_emptySectionListsTheUseCasesOnly() {
            makeSection();
            const cases = section.sectionState.useCases;
            compare(cases.count, 5);
            compare(cases.get(0).title, "Team informieren");
            compare(cases.get(0).detail, "Slack und Teams direkt");
            compare(cases.get(1).detail, "Notion direkt · Confluence, Google Docs und Google Sheets über Automatisierung");
            compare(cases.get(2).detail, "Jira, Asana, Linear und Trello über Automatisierung");
            compare(cases.get(2).hasRecipe, true);
            compare(cases.get(4).hasRecipe, false);
            compare(findChild(section, "recentSends").visible, false);
            verify(findChild(section, "addTarget"));
        }

        function test_testSendStoresTheTargetWithItsSecretsInTheKeyring() {
            makeSection();
            section.editNew("webhook", "custom", "Eigene Adresse");
            const sheet = section.targetSheet;
            tryCompare(sheet, "opened", true);
            compare(sheet.width, 560);
            compare(sheet.height, 640);
            compare(sheetChild("removeButton").visible, false);
            const state = sheet.sheetState;
            const address = fixture.url("/hook/a");
            state.url = address;
            compare(state.sentText.endsWith("an 127.0.0.1. Nie: deine Notizen, Audio, Anhänge."), true, state.sentText);
            mouseClick(sheetChild("testButton"));
            tryCompare(state, "hasTestResult", true, 60000);
            compare(state.testResultText, "Angekommen (HTTP 200)");
            const targets = fixture.targets();
            compare(targets.length, 1);
            compare(targets[0].host, "127.0.0.1");
            compare(targets[0].name, "Eigene Adresse");
            compare(fixture.keyringText(targets[0].id, "url"), address);
            const secret = fixture.keyringText(targets[0].id, "secret");
            verify(secret.length > 14, secret.length);
            compare(fixture.verify("/hook/a", targets[0].id), ["valid"]);
            // Only the beginning of the secret is ever shown; the address never reaches the file.
            compare(state.secretShown, secret.substring(0, 14) + "…");
            verify(!fixture.deliveryFileMentions("/hook/a"));
            verify(!fixture.deliveryFileMentions(secret));
            // The sheet stays open, now for a stored target.
            compare(sheet.opened, true);
            compare(sheetChild("removeButton").visible, true);
            compare(findChild(sheet.contentItem, "advanced").visible, true);
            // The test send is listed as the newest send.
            tryCompare(section.sectionState.recent, "count", 1);
            compare(section.sectionState.recent.get(0).title, "Testsendung");
            compare(section.sectionState.recent.get(0).statusText, "angekommen");
        }

        function test_refusedAddressesStoreNothing_data() {
            return [
                {tag: "http to a foreign host", kind: "webhook", url: "http://example.com/hook",
                 problem: "Nur HTTPS-Adressen, unverschlüsselt nur an diesen Computer (localhost)."},
                {tag: "blanks only", kind: "webhook", url: "   ", problem: "Keine gültige Adresse."},
                {tag: "javascript", kind: "webhook", url: "javascript:alert(1)", problem: "Keine gültige Adresse."},
                {tag: "file", kind: "webhook", url: "file:///etc/passwd", problem: "Keine gültige Adresse."},
                {tag: "zero-width space in the host", kind: "webhook", url: "https://exa\u200bmple.com/x",
                 problem: "Keine gültige Adresse."},
                {tag: "slack on another host", kind: "slack", url: "https://example.com/services/x",
                 problem: "Keine Slack-Webhook-Adresse (https://hooks.slack.com/services/…)."},
                {tag: "teams on another host", kind: "teams", url: "https://example.com/x",
                 problem: "Keine Teams-Workflow-Adresse. Alte Office-365-Connectors gehen nicht mehr."},
            ];
        }
        function test_refusedAddressesStoreNothing(data) {
            makeSection();
            section.editNew(data.kind, "custom", "Ziel");
            const state = section.targetSheet.sheetState;
            state.url = data.url;
            compare(state.canSave, true);
            mouseClick(sheetChild("saveButton"));
            compare(state.problem, data.problem);
            compare(sheetChild("problem").text, data.problem);
            compare(fixture.targets().length, 0);
            compare(fixture.deliveries().length, 0);
            compare(section.targetSheet.opened, true);
        }

        function test_notionCheckNamesANewTargetAfterTheDatabase() {
            const ds = "fedcba98-7654-3210-fedc-ba9876543210";
            fixture.script("/v1/databases/01234567-89ab-cdef-0123-456789abcdef",
                           [{status: 200, body: {title: [{plain_text: "T"}], data_sources: [{id: ds}]}}]);
            fixture.script("/v1/data_sources/" + ds,
                           [{status: 200, body: {properties: {Name: {type: "title"}}}}]);
            makeSection();
            section.editNew("notion", "custom", "Notion");
            const state = section.targetSheet.sheetState;
            compare(state.canSave, false);
            compare(sheetChild("checkNotion").enabled, false);
            state.token = "ntn_abc";
            state.url = "https://www.notion.so/t/Protokolle-0123456789abcdef0123456789abcdef";
            mouseClick(sheetChild("checkNotion"));
            tryCompare(state, "notionChecked", true, 60000);
            compare(state.name, "Notion · T");
            compare(state.notionText, "Datenbank „T“");
            compare(state.canSave, true);
            mouseClick(sheetChild("saveButton"));
            tryCompare(section.targetSheet, "opened", false);
            const targets = fixture.targets();
            compare(targets.length, 1);
            compare(targets[0].kind, "notion");
            compare(fixture.keyringText(targets[0].id, "token"), "ntn_abc");
            // The stored target under "Wissen ablegen", with the destination's name.
            const cases = section.sectionState.useCases;
            compare(cases.get(2).rowType, "target");
            compare(cases.get(2).summary, "T");
        }

        function test_garbageNotionLinkIsNamedAsSuch() {
            makeSection();
            section.editNew("notion", "custom", "Notion");
            const state = section.targetSheet.sheetState;
            state.token = "ntn_abc";
            state.url = "javascript:alert(1) keine Seite";
            mouseClick(sheetChild("checkNotion"));
            tryCompare(state, "checking", false, 60000);
            compare(state.problem,
                    "Kein Notion-Link erkannt. Kopiere den Link der Seite oder Datenbank (••• › Link kopieren).");
            compare(state.notionChecked, false);
            compare(state.name, "Notion");
            compare(fixture.targets().length, 0);
        }

        function test_tokenWithControlCharactersIsNeverSent() {
            makeSection();
            section.editNew("notion", "custom", "Notion");
            const state = section.targetSheet.sheetState;
            state.token = "ntn_a\r\nX-Evil: 1";
            state.url = "https://www.notion.so/t/Protokolle-0123456789abcdef0123456789abcdef";
            mouseClick(sheetChild("checkNotion"));
            compare(state.problem, "Das Token enthält unsichtbare Zeichen. Kopiere es neu aus deiner Integration.");
            compare(state.notionChecked, false);
            compare(fixture.requestCount("/v1/databases/01234567-89ab-cdef-0123-456789abcdef"), 0);
            compare(fixture.targets().length, 0);
        }

        function test_removalDeletesTheKeyringItemsAndFailsWaitingSends() {
            fixture.setQueueRunning(false);
            const id = fixture.addTarget("slack", "Team-Kanal", "/slack/a");
            compare(fixture.keyringText(id, "url"), fixture.url("/slack/a"));
            fixture.summarized(fixture.addMeeting("Planung"));
            compare(fixture.deliveries()[0].status, "waiting");
            makeSection();
            compare(section.sectionState.recent.get(0).title, "Planung");
            compare(section.sectionState.recent.get(0).statusText, "wird gesendet");
            section.editStored(id);
            tryCompare(section.targetSheet, "opened", true);
            compare(section.targetSheet.sheetState.url, fixture.url("/slack/a"));
            compare(sheetChild("transcriptSwitch").visible, false);
            // The button row places "Entfernen" at its next layout pass; until then it lies on
            // "Abbrechen".
            const remove = sheetChild("removeButton");
            const cancel = sheetChild("cancelButton");
            tryVerify(() => remove.x + remove.width <= cancel.x);
            mouseClick(remove);
            const confirm = findChild(section.targetSheet, "removeConfirmation");
            tryCompare(confirm, "opened", true);
            compare(findChild(confirm.contentItem, "removeTitle").text, "„Team-Kanal“ entfernen?");
            mouseClick(findChild(confirm.contentItem, "confirmRemove"));
            tryCompare(section.targetSheet, "opened", false);
            compare(fixture.targets().length, 0);
            compare(fixture.keyringText(id, "url"), "");
            compare(fixture.deliveries()[0].status, "failed");
            compare(fixture.deliveries()[0].problem, "Ziel entfernt");
            compare(section.sectionState.recent.get(0).statusText, "Ziel entfernt");
            compare(section.sectionState.recent.get(0).failed, true);
        }

        function test_retryQueuesANewSend() {
            const id = fixture.addTarget("slack", "Kanal", "/slack/gone");
            fixture.script("/slack/gone", [{status: 404}]);
            const meeting = fixture.addMeeting("   ");
            fixture.summarized(meeting);
            tryVerify(() => fixture.deliveries()[0].status === "failed", 60000);
            makeSection();
            const recent = section.sectionState.recent;
            compare(recent.get(0).title, "Meeting");
            compare(recent.get(0).statusText, "Slack-Webhook ungültig oder gelöscht");
            const row = findChild(section, "recent_" + recent.get(0).deliveryId);
            const retry = findChild(row, "retryDelivery");
            verify(retry.visible);
            compare(retry.Accessible.name, "Erneut senden: Meeting"); // which send it repeats
            fixture.script("/slack/gone", [{status: 200}]);
            mouseClick(retry);
            compare(fixture.deliveries().length, 2);
            compare(fixture.deliveries()[0].meetingId, meeting);
            compare(fixture.deliveries()[1].status, "failed");
            tryVerify(() => fixture.deliveries()[0].status === "sent", 60000);
            tryCompare(recent, "count", 2);
            tryVerify(() => recent.get(0).statusText === "angekommen");
            compare(recent.get(1).statusText, "Slack-Webhook ungültig oder gelöscht");
            // A target row's summary ends with its latest send.
            compare(section.sectionState.useCases.get(1).summary, "127.0.0.1 · angekommen");
        }

        function test_copiedSampleIsSortedPlainJsonOfTheChosenContents() {
            makeSection();
            section.editNew("webhook", "zapier", "Zapier");
            const state = section.targetSheet.sheetState;
            state.summary = false;
            state.tasks = false;
            mouseClick(sheetChild("copySample"));
            const report = fixture.clipboardReport();
            compare(report.error, undefined, report.error);
            compare(report.sortedKeys, true);
            compare(report.plainSlashes, true);
            compare(report.schema, "veskara.meeting.v1");
            compare(report.app, "veskara");
            compare(report.summary, "");
            compare(report.brief, false);
            compare(report.tasks, 0);
            verify(report.decisions > 0);
            compare(report.transcript, 0);
            compare(report.notes, false);
            compare(report.attachments, false);
            state.includeTranscript = true;
            state.includeNotes = true;
            mouseClick(sheetChild("copySample"));
            const second = fixture.clipboardReport();
            verify(second.transcript > 0);
            compare(second.notes, true);
            // Nothing is stored by copying.
            compare(fixture.targets().length, 0);
        }

        function test_whatStaysHomeFollowsTheSwitches_data() {
            return [
                {tag: "webhook", kind: "webhook", notes: false, attachments: false,
                 end: "an diese Adresse. Nie: deine Notizen, Audio, Anhänge."},
                {tag: "webhook with notes", kind: "webhook", notes: true, attachments: false,
                 end: "an diese Adresse. Nie: Audio, Anhänge."},
                {tag: "webhook with both", kind: "webhook", notes: true, attachments: true,
                 end: "an diese Adresse. Nie: Audio."},
                {tag: "notion with attachments", kind: "notion", notes: false, attachments: true,
                 end: "einschaltest. Nie: deine Notizen, Audio."},
                {tag: "slack", kind: "slack", notes: false, attachments: false,
                 end: "Nie das Transkript, deine Notizen, Audio oder Anhänge."},
                {tag: "teams with notes", kind: "teams", notes: true, attachments: false,
                 end: "Nie das Transkript, Audio oder Anhänge."},
            ];
        }
        function test_whatStaysHomeFollowsTheSwitches(data) {
            makeSection();
            section.editNew(data.kind, "custom", "X");
            const state = section.targetSheet.sheetState;
            state.includeNotes = data.notes;
            state.includeAttachments = data.attachments;
            verify(state.sentText.endsWith(data.end), state.sentText);
        }

        function test_newSlackSheetShowsItsGuideOnly() {
            makeSection();
            mouseClick(findChild(section, "connect_slack"));
            tryCompare(section.targetSheet, "opened", true);
            const state = section.targetSheet.sheetState;
            compare(state.name, "Slack");
            compare(findChild(section.targetSheet.contentItem, "guide").header, "So geht’s in Slack");
            compare(state.steps.length, 3);
            compare(sheetChild("transcriptSwitch").visible, false);
            compare(sheetChild("removeButton").visible, false);
            compare(findChild(section.targetSheet.contentItem, "advanced").visible, false);
            compare(state.canSave, false);
            state.url = fixture.url("/slack/x");
            compare(state.canSave, true);
            state.name = " \t ";
            compare(state.canSave, false);
            compare(sheetChild("saveButton").enabled, false);
            mouseClick(sheetChild("cancelButton"));
            tryCompare(section.targetSheet, "opened", false);
            compare(fixture.targets().length, 0);
        }

        function test_recipeSetsUpAWebhookTargetAfterAPause() {
            makeSection();
            mouseClick(findChild(section, "recipe_followCustomers"));
            const recipe = section.recipeSheet;
            tryCompare(recipe, "opened", true);
            compare(recipe.width, 560);
            compare(recipe.height, 520);
            compare(recipe.recipeState.header, "Kunden nachhalten: HubSpot, Pipedrive und Salesforce");
            compare(recipe.recipeState.stepsHeader, "So geht’s mit Zapier");
            recipe.recipeState.service = "custom";
            compare(recipe.recipeState.service, "zapier");
            recipe.recipeState.service = "make";
            compare(recipe.recipeState.stepsHeader, "So geht’s mit Make");
            const create = findChild(recipe.contentItem, "recipeCreate");
            compare(create.text, "Ziel für Make anlegen");
            mouseClick(create);
            tryCompare(recipe, "opened", false);
            tryCompare(section.targetSheet, "opened", true, 60000);
            compare(section.targetSheet.sheetState.name, "Make · Kunden nachhalten");
            compare(section.targetSheet.sheetState.service, "make");
            compare(section.targetSheet.sheetState.isNew, true);
            compare(fixture.targets().length, 0);
        }

        function test_switchWritesTheTarget() {
            const id = fixture.addTarget("webhook", "Eigener Hook", "/hook/s");
            makeSection();
            const row = findChild(section, "webhookTarget_Eigener Hook");
            verify(row);
            compare(findChild(row, "editTarget").Accessible.name, "Bearbeiten: Eigener Hook");
            const toggle = findChild(row, "targetSwitch");
            toggle.checked = false;
            toggle.toggled();
            compare(fixture.targets()[0].enabled, false);
            compare(fixture.fileTargetEnabled(), false);
            // The rows are rebuilt from the centre after each change.
            const again = findChild(findChild(section, "webhookTarget_Eigener Hook"), "targetSwitch");
            compare(again.checked, false);
            again.checked = true;
            again.toggled();
            compare(fixture.targets()[0].enabled, true);
            compare(fixture.fileTargetEnabled(), true);
        }

        function test_aStartOnAnOversizedFileKeepsTheOtherTargetsAndSaysWhatWasLost() {
            fixture.addTarget("webhook", "Eigener Hook", "/hook/k");
            makeSection();
            compare(findChild(section, "fileProblem").visible, false);
            section.destroy();
            section = null;
            fixture.restartWithOversizedFile();
            makeSection();
            verify(findChild(section, "webhookTarget_Eigener Hook"));
            const said = findChild(section, "fileProblem");
            compare(said.visible, true);
            verify(said.text.startsWith("Die Datei der Zustellungen war zu groß. Übernommen wurden 1 Ziel und "
                                        + "0 Zustellungen; nicht lesbar waren 1 Ziel und 0 Zustellungen."), said.text);
            compare(fixture.targets().length, 1);
        }
    }
}
