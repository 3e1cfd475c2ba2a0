import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara.LivePage
import LiveKit

// The rows of the live page decide themselves whether they show; their buttons reach the watcher,
// the permissions and the library through the recorder's fixture.
Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: pageComponent
        RecordingView { width: 1000; height: 700 }
    }

    TestCase {
        name: "LivePageRows"
        when: windowShown

        property var page

        function init() {
            LiveKit.reset();
            page = createTemporaryObject(pageComponent, root);
            verify(page);
        }
        // Lets the page lay out its rows after a change.
        function settle() {
            wait(50);
        }
        function child(name) {
            return findChild(page, name);
        }
        function shown(item) {
            // Shown only when it exists, with the whole chain of parents visible.
            if (!item) return false;
            for (let i = item; i; i = i.parent) if (!i.visible) return false;
            return true;
        }

        // A continued meeting's earlier summary is drawn by the Markdown view, as the stored page
        // shows it: the task section (shown elsewhere) left out, inline marks as styled plain text.
        function test_theEarlierSummaryIsMarkdownWithoutTheTaskSection() {
            LiveKit.continueWithSummary("## Kurzfassung\nAlles gut, siehe **Plan**\n\n## Aufgaben\n- Anna: Bericht\n---")
            const pageSwitch = child("page-summary")
            tryVerify(() => shown(pageSwitch))
            mouseClick(pageSwitch)
            const summary = child("earlierSummary")
            verify(summary)
            tryVerify(() => shown(summary))
            const blocks = summary.model
            compare(blocks.count, 2)
            compare(blocks.blockText(0), "Kurzfassung")
            compare(blocks.blockText(1), "Alles gut, siehe **Plan**")
            const texts = []
            const collect = item => {
                if (item.objectName === "blockText" && item.visible) texts.push(item.text)
                for (let i = 0; i < item.children.length; ++i) collect(item.children[i])
            }
            collect(summary)
            compare(texts, ["Kurzfassung", "Alles gut, siehe Plan"])
            verify(!blocks.editable && !blocks.dateLinks)
        }

        // WCAG's contrast ratio of two colours.
        function contrast(a, b) {
            const lum = c => [c.r, c.g, c.b].map(v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4))
                                      .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
            const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
            return (x + 0.05) / (y + 0.05);
        }
        // The start capsule stands out from the page and its label from the capsule, light and dark.
        function test_theCapsuleStandsOutInBothAppearances() {
            const started = Tokens.appearance;
            for (const appearance of ["light", "dark"]) {
                Tokens.apply(appearance);
                settle();
                const fill = child("recordingCapsule").background.color;
                verify(contrast(fill, Tokens.paper) >= 3, appearance + ": capsule on the page");
                verify(contrast(child("capsuleLabel").color, fill) >= 4.5, appearance + ": label on the capsule");
            }
            Tokens.apply(started);
        }

        // The ink capsule would swallow a border: the keyboard's focus is a ring just outside it.
        function test_theCapsuleDrawsTheKeyboardFocusAroundIt() {
            settle();
            const capsule = child("recordingCapsule");
            const area = capsule.Window.contentItem;
            const at = capsule.mapToItem(area, -3, capsule.height / 2);
            const before = grabImage(area).pixel(at.x, at.y);
            capsule.forceActiveFocus(Qt.TabFocusReason);
            verify(capsule.visualFocus);
            const after = grabImage(area).pixel(at.x, at.y);
            capsule.focus = false;
            verify(!Qt.colorEqual(before, after), "the focus is not drawn");
        }

        function test_noticeRowsFollowTheRecorder() {
            LiveKit.startRecording();
            verify(!child("notice-live-system"));
            LiveKit.reconnect();
            tryVerify(() => child("notice-live-system") && shown(child("notice-live-system")));
            LiveKit.connected();
            tryVerify(() => !child("notice-live-system"));
        }

        function test_permissionBannerOpensTheSettingsOnlyWithAnAddress() {
            verify(!shown(child("openSettings")));
            LiveKit.denyMicrophone(false);
            verify(!shown(child("openSettings")));
            LiveKit.denyMicrophone(true);
            settle();
            const button = child("openSettings");
            verify(shown(button));
            mouseClick(button);
            compare(LiveKit.calls, ["open settings://privacy/microphone"]);
        }

        function test_detectedMeetingBannerWhileIdleOnly() {
            verify(!shown(child("notNow")));
            LiveKit.setHint("Zoom");
            settle();
            const notNow = child("notNow");
            verify(shown(notNow));
            compare(child("capsuleLabel").text, "Meeting aufnehmen");
            mouseClick(notNow);
            verify(!shown(notNow));
            compare(LiveKit.calls, []);
            LiveKit.setHint("Zoom");
            settle();
            mouseClick(child("alwaysIgnore"));
            compare(LiveKit.calls, ["ignore Zoom"]);
            verify(!shown(notNow));
            LiveKit.setHint("Teams");
            LiveKit.startRecording();
            verify(!shown(notNow));
        }

        // A banner or card shows only in some states: it is made when it first shows, its types
        // loaded only then, and kept to be hidden and shown again.
        function test_aBannerOrCardIsMadeWhenItFirstShowsAndKept_data() {
            return [
                { tag: "permission", banner: "permissionBanner",
                  show: () => LiveKit.denyMicrophone(true), hide: () => LiveKit.allowMicrophone() },
                { tag: "detected meeting", banner: "detectedBanner",
                  show: () => LiveKit.setHint("Zoom"), hide: () => LiveKit.setHint("") },
                { tag: "switch offer", banner: "switchBanner",
                  recording: true, show: () => LiveKit.setOffer("Teams"), hide: () => LiveKit.setOffer("") },
                { tag: "consent card", banner: "consentCard",
                  show: () => LiveKit.startRecording(), hide: () => LiveKit.stopRecording() },
                { tag: "briefing", banner: "briefingCard",
                  show: () => LiveKit.expectMeeting(), hide: () => LiveKit.expectMeeting(true) },
            ];
        }
        function test_aBannerOrCardIsMadeWhenItFirstShowsAndKept(data) {
            if (data.recording) LiveKit.startRecording();
            settle();
            verify(!child(data.banner), "made before it shows");
            data.show();
            tryVerify(() => shown(child(data.banner)));
            const made = child(data.banner);
            data.hide();
            tryVerify(() => !shown(made));
            compare(child(data.banner), made);
            data.show();
            tryVerify(() => shown(made));
            compare(child(data.banner), made);
        }

        function test_switchBannerWhileRecordingOnly() {
            LiveKit.setOffer("Teams");
            const accept = child("switchAccept");
            verify(!accept || !shown(accept));
            LiveKit.startRecording();
            tryVerify(() => shown(child("switchAccept")));
            settle();
            mouseClick(child("switchAccept"));
            compare(LiveKit.calls, ["switch Teams"]);
        }

        function test_theTagsOrganiserFilesTheDraftUntilTheRecordingHasItsMeeting() {
            LiveKit.addTag("Sprint");
            const organizer = child("tagsOrganizer");
            compare(organizer.organizerState.target, "draft");
            tryVerify(() => organizer.organizerState.suggestions.count === 1);
            organizer.organizerState.openTagField();
            organizer.organizerState.takeSuggestion("Sprint");
            tryVerify(() => child("tagChip-Sprint") !== null);
            LiveKit.startRecording();
            tryCompare(organizer.organizerState, "target", "meeting");
            compare(LiveKit.meetingTags(), ["Sprint"]);
            tryVerify(() => child("tagChip-Sprint") !== null);
        }

        function test_notesFieldWritesTheRecordersNotes() {
            const notes = child("notesField");
            mouseClick(notes);
            notes.forceActiveFocus();
            for (const c of "agenda") keyClick(c);
            compare(LiveKit.notes, "agenda");
        }

        // At the smallest window (960 × 540, the sidebar 240 of it) the notes column is about 420
        // wide: the permission banner and a notice wrap inside it, every word whole.
        function test_atTheSmallestWindowBannersAndNoticesStayInTheNotesColumn() {
            page.width = 720;
            page.height = 540;
            LiveKit.startRecording();
            LiveKit.failLive("Kein API-Key für Soniox. Trag ihn in den Einstellungen ein.");
            LiveKit.denyMicrophone(true);
            tryVerify(() => child("notice-live-system") && shown(child("notice-live-system")));
            settle();
            const stack = child("overlayStack");
            for (const item of [child("notice-live-system"), child("permissionBanner")]) {
                verify(shown(item), item.objectName);
                const at = item.mapToItem(stack, 0, 0);
                verify(at.x >= 0 && at.x + item.width <= stack.width + 0.5,
                       item.objectName + " spans " + at.x + "…" + (at.x + item.width) + " of " + stack.width);
            }
            for (const text of [child("noticeText"), child("permissionText")]) {
                verify(text.lineCount > 1, text.text);
                verify(text.contentWidth <= text.width + 0.5, text.text);
                verify(!text.truncated, text.text);
            }
        }

        // A language switch that leaves no recogniser, after lines came: the reason stands below
        // them, where the next line would be, with the way to the settings.
        function test_aSwitchThatLeavesNoRecogniserSaysWhyBelowTheLines() {
            page.destroy();
            LiveKit.resetEnglishOnly();
            page = createTemporaryObject(pageComponent, root);
            LiveKit.startInEnglish();
            LiveKit.finalLine("thank you very much");
            tryVerify(() => child("transcriptList").count === 1);
            const reason = child("transcriptReason");
            verify(!shown(reason));
            LiveKit.toggleLanguage();
            tryVerify(() => shown(child("transcriptReason")));
            verify(!shown(child("transcriptHint")), "the hint for an empty column stays away");
            const text = child("transcriptReason").text;
            verify(text.startsWith("Auf Deutsch kommt kein Live-Transkript."), text);
            verify(text.indexOf("kein Modell für Deutsch") >= 0, text);
            verify(text.indexOf("Ein Klick auf „DE“ schaltet zurück auf Englisch") >= 0, text);
            verify(shown(child("liveSettingsBelow")));
            compare(child("transcriptList").count, 1);
        }

        function test_consentCardStates() {
            const informed = child("consentInformed");
            verify(!shown(informed));
            LiveKit.startRecording();
            tryVerify(() => shown(child("consentInformed")));
            settle();
            // A refused store: the error shows and the choice stays.
            LiveKit.refuseConsent(true);
            mouseClick(child("consentInformed"));
            verify(shown(child("consentError")));
            verify(shown(child("consentInformed")));
            verify(!shown(child("consentNoted")));
            LiveKit.refuseConsent(false);
            mouseClick(child("consentInformed"));
            verify(LiveKit.consentStored());
            settle();
            verify(!shown(child("consentError")));
            verify(shown(child("consentNoted")));
            mouseClick(child("consentAgree"));
            verify(shown(child("consentAgreed")));
            LiveKit.advance(4000);
            verify(!shown(child("consentAgreed")));
        }
    }
}
