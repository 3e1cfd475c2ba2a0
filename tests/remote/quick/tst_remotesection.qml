import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI
import Veskara

// The block "KI-Apps im Browser" driven by pointer and keys against the application's model and
// the relay stand-in: what the user does acts on the model, what the model holds shows at once.
Item {
    id: root
    width: 700
    height: 900

    Component {
        id: blockComponent
        Flickable {
            id: flick
            property alias section: section
            anchors.fill: parent
            contentHeight: section.height + 40
            RemoteMCPSection {
                id: section
                x: 20
                y: 20
                width: 660
                library: null
            }
        }
    }

    TestCase {
        name: "RemoteSection"
        when: windowShown

        property var fixture: null
        property var flick: null
        property var section: null

        function init() {
            fixture = fixtures.create();
            verify(fixture !== null, "the relay stand-in did not start");
            flick = createTemporaryObject(blockComponent, root);
            section = flick.section;
            section.remote = fixture.remote;
            // The block's own appearance ran before it had its library.
            fixture.attach(section.sectionState);
            section.sectionState.appear();
            waitForRendering(flick);
        }
        function cleanup() {
            section = null;
            flick = null;
        }

        function child(name, parent) {
            const found = findChild(parent || section, name);
            verify(found !== null, "no item " + name);
            return found;
        }
        // Scrolls the pane until `item` lies inside the window, so that a click there reaches it.
        function reveal(item) {
            const top = item.mapToItem(flick.contentItem, 0, 0).y;
            flick.contentY = Math.max(0, Math.min(top - 100, flick.contentHeight - flick.height));
            const inWindow = item.mapToItem(root, 0, 0);
            verify(inWindow.y >= 0 && inWindow.y + item.height <= root.height,
                   "cannot bring " + item.objectName + " into view");
            return item;
        }
        function click(item) {
            reveal(item);
            verify(item.visible, item.objectName + " is hidden");
            mouseClick(item);
        }
        function switchOn() {
            click(findChild(child("remoteSwitch"), "track"));
            tryCompare(section.sectionState, "enabled", true);
            verify(fixture.greet(), "no relay socket opened");
            tryCompare(child("remoteStatus"), "text", "Erreichbar, solange dieser Computer an ist", 60000);
        }
        function rowOf(prefix, name) {
            return findChild(section, prefix + name);
        }

        function test_offDisablesAllButTheSwitch() {
            compare(child("remoteStatus").text, "Aus. Von außen ist nichts erreichbar.");
            compare(child("remoteStatus").color, Tokens.graphite);
            compare(child("sectionPairCode").visible, false);
            for (const name of ["sharedGroup", "setupGroup", "clientsGroup"])
                compare(child(name).enabled, false, name);

            // A click on a disabled control does nothing.
            fixture.clearClipboard();
            mouseClick(reveal(findChild(rowOf("remoteApp_", "grok"), "copyAddress")));
            compare(fixture.clipboardText(), "-");
            compare(section.sectionState.copiedId, "");
            click(child("shareMenuButton"));
            compare(child("shareMenu").opened, false);

            switchOn();
            for (const name of ["sharedGroup", "setupGroup", "clientsGroup"])
                compare(child(name).enabled, true, name);
            compare(child("sectionPairCode").visible, true);
            compare(child("pairHint", child("sectionPairCode")).visible, true);

            click(findChild(child("remoteSwitch"), "track"));
            tryCompare(section.sectionState, "enabled", false);
            compare(child("remoteStatus").text, "Aus. Von außen ist nichts erreichbar.");
            compare(child("sectionPairCode").visible, false);
            compare(child("setupGroup").enabled, false);
        }

        function test_aRefusedRelayShowsItsTextInOrange() {
            fixture.breakCredential();
            click(findChild(child("remoteSwitch"), "track"));
            tryCompare(child("remoteStatus"), "text",
                       "Der Server hat die Freigabe abgelehnt, weil auf diesem Computer kein aktives Konto gefunden wurde.",
                       60000);
            compare(child("remoteStatus").color, Tokens.systemOrange);
            compare(section.sectionState.enabled, true); // still on: the groups stay usable
            compare(child("setupGroup").enabled, true);
        }

        function test_aFailedSaveOfTheSharesShowsInTheBlock() {
            compare(child("saveProblem").visible, false);
            fixture.blockSaving();
            section.sectionState.setMeetingShared(fixture.meetingId(0), true);
            const problem = child("saveProblem");
            tryCompare(problem, "visible", true);
            verify(problem.text.startsWith("Die Freigaben ließen sich nicht speichern"), problem.text);
            compare(problem.Accessible.name, problem.text);
        }

        function test_pairCodeFromTheButton() {
            switchOn();
            const pair = child("sectionPairCode");
            const button = child("pairButton", pair);
            compare(button.text, "Code erzeugen");
            click(button);
            tryVerify(() => child("pairCode", pair).visible && child("pairCode", pair).text.length > 0, 60000);
            compare(button.text, "Neuer Code");
            verify(/^gilt bis \d\d:\d\d, nur einmal$/.test(child("pairExpiry", pair).text), child("pairExpiry", pair).text);
            const first = child("pairCode", pair).text;
            // The stand-in's web side accepts the code once.
            verify(fixture.redeem(first, "Gemini"));
            verify(!fixture.redeem(first, "Grok"));
            click(button);
            tryVerify(() => child("pairCode", pair).text !== first, 60000);
        }

        function test_sharingFromTheMenuAndTheRows() {
            switchOn();
            compare(findChild(section, "nothingShared").visible, false); // the template is listed
            const templateSwitch = child("templateSwitch_Jour fixe");
            click(findChild(templateSwitch, "track"));
            compare(fixture.sharedTemplateCount(), 1);
            compare(templateSwitch.checked, true);
            click(findChild(templateSwitch, "track"));
            compare(fixture.sharedTemplateCount(), 0);

            const menu = child("shareMenu");
            click(child("shareMenuButton"));
            tryCompare(menu, "opened", true);
            compare(menu.count, 20);
            verify(menu.itemAt(0).text.startsWith("Meeting 1 · "), menu.itemAt(0).text);
            verify(/^Meeting · \d\d\.\d\d\.\d\d\d\d$/.test(menu.itemAt(3).text), menu.itemAt(3).text);
            const blank = menu.itemAt(3);
            // An open menu lays its items out only with its first frame, and grows to them after it.
            tryVerify(() => blank.height > 0 && menu.height > blank.y + blank.height, 60000,
                      "the menu does not grow to its items");
            waitForRendering(menu.contentItem);
            mouseClick(blank);
            tryCompare(menu, "visible", false);
            compare(fixture.sharedMeetingIds(), [fixture.meetingId(3)]);

            // The shared meeting has its row and left the menu, which now reaches one further down.
            const row = rowOf("sharedMeeting_", "Meeting");
            verify(row !== null, "no row of the shared untitled meeting");
            compare(menu.count, 20);
            verify(menu.itemAt(3).text.startsWith("Meeting 5 · "), menu.itemAt(3).text);
            verify(menu.itemAt(19).text.startsWith("Meeting 21 · "), menu.itemAt(19).text);

            compare(findChild(row, "unshare").Accessible.name, "Freigabe aufheben: Meeting");
            click(findChild(row, "unshare"));
            compare(fixture.sharedMeetingIds(), []);
            tryVerify(() => rowOf("sharedMeeting_", "Meeting") === null);
            verify(menu.itemAt(3).text.startsWith("Meeting · "), menu.itemAt(3).text);
        }

        function test_copyTheAddressBesideOneAppAtATime() {
            switchOn();
            fixture.clearClipboard();
            const grok = rowOf("remoteApp_", "grok"), gemini = rowOf("remoteApp_", "gemini");
            // Each row's button says whose address it copies.
            compare(findChild(grok, "copyAddress").Accessible.name, "Adresse kopieren: Grok");
            compare(findChild(gemini, "copyAddress").Accessible.name, "Adresse kopieren: Gemini");
            compare(findChild(grok, "copiedNote").visible, false);
            click(findChild(grok, "copyAddress"));
            compare(fixture.clipboardText(), fixture.address());
            verify(fixture.address().endsWith("/mcp"), fixture.address());
            tryCompare(findChild(grok, "copiedNote"), "visible", true);
            compare(findChild(grok, "copiedNote").text, "Adresse kopiert");

            fixture.clearClipboard();
            click(findChild(gemini, "copyAddress"));
            compare(fixture.clipboardText(), fixture.address());
            tryCompare(findChild(gemini, "copiedNote"), "visible", true);
            compare(findChild(grok, "copiedNote").visible, false);
        }

        function test_guideSheetCopiesAndReturnCloses() {
            switchOn();
            const sheet = section.guideSheet;
            click(findChild(rowOf("remoteApp_", "grok"), "guideButton"));
            tryCompare(sheet, "opened", true);
            compare(sheet.width, 520);
            compare(findChild(sheet.contentItem, "guideTitle").text, "Grok verbinden");
            compare(findChild(sheet.contentItem, "guideRequirement").text, "Voraussetzung: bezahltes Grok-Abo");

            fixture.clearClipboard();
            const copy = findChild(sheet.contentItem, "guideCopy");
            compare(copy.text, "Adresse kopieren");
            mouseClick(copy);
            compare(fixture.clipboardText(), fixture.address());
            compare(copy.text, "Adresse kopiert");
            fixture.clearClipboard();
            mouseClick(copy);
            compare(fixture.clipboardText(), fixture.address()); // copied again
            compare(copy.text, "Adresse kopiert");

            keyClick(Qt.Key_Return);
            tryCompare(sheet, "visible", false);

            // Reopened for another application: fresh, without a requirement line where it has none.
            click(findChild(rowOf("remoteApp_", "claude-web"), "guideButton"));
            tryCompare(sheet, "opened", true);
            compare(findChild(sheet.contentItem, "guideTitle").text, "Claude im Browser verbinden");
            compare(findChild(sheet.contentItem, "guideRequirement").visible, false);
            compare(findChild(sheet.contentItem, "guideCopy").text, "Adresse kopieren");
            mouseClick(findChild(sheet.contentItem, "guideDone"));
            tryCompare(sheet, "visible", false);
        }

        function test_disconnectAConnectedApp() {
            switchOn();
            tryCompare(child("clientsEmpty"), "text", "Noch keine KI-App verbunden.", 60000);
            click(child("pairButton", child("sectionPairCode")));
            tryVerify(() => child("pairCode", child("sectionPairCode")).text.length > 0, 60000);
            verify(fixture.redeem(child("pairCode", child("sectionPairCode")).text, "Gemini"));
            section.sectionState.appear(); // the block comes into view again
            tryVerify(() => rowOf("client_", "Gemini") !== null, 60000);
            compare(findChild(rowOf("client_", "Gemini"), "clientDetail").text.indexOf("noch nicht genutzt") >= 0
                    || findChild(rowOf("client_", "Gemini"), "clientDetail").text.indexOf("zuletzt") >= 0, true);

            click(findChild(rowOf("client_", "Gemini"), "disconnect"));
            tryVerify(() => rowOf("client_", "Gemini") === null, 60000);
            compare(child("clientsEmpty").text, "Noch keine KI-App verbunden.");
            // The stand-in no longer lists it either.
            section.sectionState.appear();
            tryCompare(child("clientsEmpty"), "text", "Noch keine KI-App verbunden.", 60000);
            compare(rowOf("client_", "Gemini"), null);
        }
    }
}
