/*
 * Checks what the live page reports about a recording, in two layers. The plain tests fill a
 * NoticeInput by hand, give it to buildNotices() and compare ids, texts and tints, without a
 * recorder. The fixture tests run a recorder, send a status in through a scripted engine and read
 * it back from NoticeListModel and from the transcript hint of LivePageState. There settle() has
 * to come between sending and reading, so that the change has arrived.
 */
#include "App/Sources/LivePage/NoticeList.h"
#include "App/Sources/LivePage/PageStates.h"
#include "LiveFixture.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace livepage;
using namespace std::chrono_literals;
using audiocapture::TrackKind;
using livetranscription::LiveConnectionStatus;

namespace {

// Reduces notices to their ids in the order given. Comparing lists checks order, absence and
// duplicates at once, and leaves the wording to other tests.
QStringList ids(const std::vector<Notice>& notices) {
    QStringList list;
    for (const auto& n : notices)
        list.append(n.id);
    return list;
}

TEST(Notices, OrderAndPrecedenceFollowTheTracksThenTheMicrophoneThenMessages) {
    struct Case {
        const char* what;
        NoticeInput input;
        QStringList expected;
    };
    // Sets nearly everything at once to show what gives way. Silence yields to drift on the
    // microphone and to failure on the system track, and the recovered count is held back because
    // a recording runs. Of the three messages the last two remain, numbered again from 0.
    NoticeInput everything;
    everything.startError = "Kein Mikrofon";
    everything.trackFailures = {{TrackKind::system, "Meeting-Ton fehlt"}};
    everything.silentTracks = {TrackKind::mic, TrackKind::system};
    everything.driftingTracks = {{TrackKind::mic, -4}};
    everything.liveStatus = {{TrackKind::mic, LiveConnectionStatus::reconnecting(2, "Zeitüberschreitung")},
                             {TrackKind::system, LiveConnectionStatus::failed("Schlüssel ungültig")}};
    everything.microphoneNote = app::MicrophoneNote{app::MicrophoneNote::Kind::noSound, {}};
    everything.messages = {"eins", "zwei", "drei"};
    everything.recoveredCount = 2;
    everything.recording = true;

    NoticeInput preparing;
    // A connected track yields no notice, so only the microphone's preparing state can show up
    // here.
    preparing.liveStatus = {{TrackKind::mic, LiveConnectionStatus::preparing("Modell wird geladen …")},
                            {TrackKind::system, LiveConnectionStatus::connected()}};
    NoticeInput preparingWhileRecording = preparing;
    preparingWhileRecording.recording = true;
    NoticeInput recovered;
    recovered.recoveredCount = 1;
    NoticeInput recoveredWhileRecording = recovered;
    recoveredWhileRecording.recording = true;

    // The expected lists fix the order: the start error, then the microphone track with its
    // capture trouble before its live state, then the system track likewise, then the microphone
    // note and the messages.
    const Case cases[] = {
        {"nothing to report", {}, {}},
        {"everything at once",
         everything,
         {"start", "drift-mic", "live-mic", "fail-system", "live-system", "mic-nosound", "message-0-zwei",
          "message-1-drei"}},
        {"preparing only while recording", preparing, {}},
        {"preparing while recording", preparingWhileRecording, {"live-mic"}},
        {"recovered between recordings", recovered, {"recovered"}},
        {"recovered while recording", recoveredWhileRecording, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(buildNotices(c.input)), c.expected) << c.what;
}

TEST(Notices, TextsTintsAndTipsAreTheRecordersOwnWords) {
    NoticeInput in;
    // Opposite signs on the two tracks: the text gives the size of the drift without its
    // direction, so -4 and 4 both read as 4 s.
    in.driftingTracks = {{TrackKind::mic, -4}, {TrackKind::system, 4}};
    in.liveStatus = {{TrackKind::mic, LiveConnectionStatus::reconnecting(3, "Verbindung verloren")}};
    in.microphoneNote = app::MicrophoneNote{app::MicrophoneNote::Kind::switched, "USB „Studio“"};
    in.recoveredCount = 3;
    const auto notices = buildNotices(in);
    // The indexes below follow the order of the list: microphone drift, microphone live state,
    // system drift, microphone note, recovered recordings. The size is asserted first because the
    // entries are read by index.
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices[0].text, "Mikrofon: Aufnahme läuft nicht im Takt (4 s Abweichung)");
    EXPECT_EQ(notices[0].detail, "Die Spur nimmt langsamer oder schneller auf als die Uhr läuft. Stoppe die "
                                 "Aufnahme und starte sie neu.");
    EXPECT_EQ(notices[1].text, "Live-Transkript (Mikrofon) verbindet neu … (3): Verbindung verloren");
    EXPECT_EQ(notices[1].detail, "Verbindung verloren");
    EXPECT_EQ(notices[1].tint, Notice::Tint::orange);
    EXPECT_EQ(notices[2].text, "Meeting-Ton: Aufnahme läuft nicht im Takt (4 s Abweichung)");
    // The device name brings its own quotation marks and is put between the text's marks
    // unchanged, hence the doubled closing mark.
    EXPECT_EQ(notices[3].text, "Mikrofon gewechselt auf „USB „Studio““, Aufnahme läuft weiter");
    EXPECT_EQ(notices[3].detail, std::nullopt);
    EXPECT_EQ(notices[4].text, "3 unterbrochene Aufnahmen wurden wiederhergestellt.");

    NoticeInput silent;
    // No duration is given for this silence, so the text falls back to 20 seconds.
    silent.silentTracks = {TrackKind::system};
    silent.recoveredCount = 1;
    const auto two = buildNotices(silent);
    EXPECT_EQ(two[0].text, "Meeting-Ton liefert seit 20 Sekunden kein Signal");
    EXPECT_EQ(two[0].tint, Notice::Tint::orange);
    // A single recording has a sentence of its own instead of the number 1 in the plural one.
    EXPECT_EQ(two[1].text, "Eine unterbrochene Aufnahme wurde wiederhergestellt.");
}

// A silence is said as long as it has lasted: in seconds for two minutes, then in minutes.
TEST(Notices, ASilenceSaysHowLongItHasLasted) {
    // The change comes at exactly 120 seconds. Minutes are whole and rounded down: 621 seconds are
    // 10 minutes and 21 seconds, said as 10.
    const std::pair<int, const char*> cases[] = {
        {21, "Meeting-Ton liefert seit 21 Sekunden kein Signal"},
        {119, "Meeting-Ton liefert seit 119 Sekunden kein Signal"},
        {120, "Meeting-Ton liefert seit 2 Minuten kein Signal"},
        {621, "Meeting-Ton liefert seit 10 Minuten kein Signal"},
    };
    for (const auto& [seconds, text] : cases) {
        NoticeInput in;
        in.silentTracks = {TrackKind::system};
        in.silentSeconds = {{TrackKind::system, seconds}};
        const auto notices = buildNotices(in);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].id, "silent-system");
        EXPECT_EQ(notices[0].text, text) << seconds;
    }
}

TEST(Notices, FailureWinsOverSilenceAndBothShowBesideTheLiveState) {
    NoticeInput in;
    in.trackFailures = {{TrackKind::mic, "Mikrofon ausgefallen"}};
    in.silentTracks = {TrackKind::mic};
    in.liveStatus = {{TrackKind::mic, LiveConnectionStatus::reconnecting(1, "weg")}};
    EXPECT_EQ(ids(buildNotices(in)), (QStringList{"fail-mic", "live-mic"}));
    // With the failure gone the silence is still set, but drift now takes its place. The live
    // state stays beside it in both cases.
    in.trackFailures.clear();
    in.driftingTracks = {{TrackKind::mic, 5}};
    EXPECT_EQ(ids(buildNotices(in)), (QStringList{"drift-mic", "live-mic"}));
}

// Audio that is not saved comes first, a full disk said once for both tracks; a source that went
// away is named as such instead of as drift or silence, a lost sound server once for both tracks.
TEST(Notices, AFullDiskAndALostSourceAreNamedAsSuch) {
    using Loss = audiocapture::RecordingSession::Loss;
    struct Case {
        const char* what;
        NoticeInput input;
        QStringList expected;
    };
    NoticeInput full;
    // The flag tells a full disk from other write errors. Set on both tracks, it gives one notice
    // without a track in its id. The drift on the system track is still listed after it.
    full.unsavedTracks = {{TrackKind::mic, {"…: No space left on device", true}},
                          {TrackKind::system, {"…: No space left on device", true}}};
    full.driftingTracks = {{TrackKind::system, 6}};
    NoticeInput broken;
    // With the flag off the notice belongs to its track, and the error text is kept as its detail.
    broken.unsavedTracks = {{TrackKind::system, {"…: Input/output error", false}}};
    NoticeInput unplugged;
    // Drift and silence follow from the missing device, so both are dropped for this track and the
    // loss alone is named.
    unplugged.lostTracks = {{TrackKind::mic, Loss::device}};
    unplugged.driftingTracks = {{TrackKind::mic, 10}};
    unplugged.silentTracks = {TrackKind::mic};
    NoticeInput serverGone;
    // A lost server concerns both tracks and is said once, while a lost device is named per track,
    // as in the next input.
    serverGone.lostTracks = {{TrackKind::mic, Loss::server}, {TrackKind::system, Loss::server}};
    NoticeInput outputGone;
    outputGone.lostTracks = {{TrackKind::system, Loss::device}};
    // Added to fix the order: a start error comes before a lost source.
    outputGone.startError = "x";
    const Case cases[] = {
        {"full disk", full, {"disk-full", "drift-system"}},
        {"another write error", broken, {"unsaved-system"}},
        {"microphone unplugged", unplugged, {"lost-mic"}},
        {"sound server gone", serverGone, {"server-lost"}},
        {"output gone", outputGone, {"start", "lost-system"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(buildNotices(c.input)), c.expected) << c.what;

    // Copies the first notice out, because the vector it comes from is gone after this statement.
    const auto disk = buildNotices(full)[0];
    EXPECT_EQ(disk.text, "Der Speicherplatz ist voll: die Aufnahme wird ab hier nicht gesichert, bis wieder Platz "
                         "frei ist. Was bis jetzt aufgenommen ist, bleibt erhalten.");
    EXPECT_EQ(disk.tint, Notice::Tint::red);
    EXPECT_EQ(buildNotices(broken)[0].detail, "…: Input/output error");
    EXPECT_TRUE(buildNotices(unplugged)[0].text.startsWith("Mikrofon nicht mehr verfügbar – "));
    EXPECT_TRUE(buildNotices(outputGone)[1].text.startsWith("Meeting-Ton nicht mehr verfügbar – "));
    EXPECT_TRUE(buildNotices(serverGone)[0].text.startsWith("Audio-Server nicht mehr erreichbar – "));
}

// A live transcriber that could not be set up ("Kein API-Key …") leads to the transcription
// settings; a failure the service reported later does not.
TEST(Notices, ASetupFailureNamesTheTranscriptionSettings) {
    const QString missing = "Kein API-Key für Soniox. Trag ihn in den Einstellungen ein.";
    NoticeInput in;
    // Both tracks have failed. What separates them is the set of setup failures below, not the
    // status or its text.
    in.liveStatus = {{TrackKind::mic, LiveConnectionStatus::failed(missing)},
                     {TrackKind::system, LiveConnectionStatus::failed("Schlüssel ungültig")}};
    in.liveSetupFailures = {TrackKind::mic};
    const auto notices = buildNotices(in);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].text, missing);
    // The settings area is what leads the reader on; the system track's failure leaves it empty.
    EXPECT_EQ(notices[0].settingsArea, "transcription");
    EXPECT_EQ(notices[1].settingsArea, "");
}

// Both tracks failing to set up for one reason is said once, and while recording not at all: the
// transcript column says it.
TEST(Notices, ASetupFailureOfBothTracksIsNotRepeated) {
    const QString missing = "Kein API-Key für Soniox. Trag ihn in den Einstellungen ein.";
    NoticeInput in;
    in.liveStatus = {{TrackKind::mic, LiveConnectionStatus::failed(missing)},
                     {TrackKind::system, LiveConnectionStatus::failed(missing)}};
    in.liveSetupFailures = {TrackKind::mic, TrackKind::system};
    EXPECT_EQ(ids(buildNotices(in)), QStringList{"live-setup"});
    // The same input with only the recording flag changed, so the flag alone makes the notice go
    // away.
    in.recording = true;
    EXPECT_EQ(ids(buildNotices(in)), QStringList{});
    // Now one track is connected and only the other failed to set up. The notice is back in spite
    // of the running recording, and still under the shared id rather than one for the system
    // track.
    in.liveSetupFailures = {TrackKind::system};
    in.liveStatus[TrackKind::mic] = LiveConnectionStatus::connected();
    EXPECT_EQ(ids(buildNotices(in)), QStringList{"live-setup"});
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that need a recorder get a
// fixture name of their own.
class NoticeModel : public livetest::LiveTest {};

// No key, no sign-in: the live page does not wait for speech that will never be written down.
TEST_F(NoticeModel, WithoutAnyLiveTranscriberTheColumnSaysSoOnce) {
    // The fixture's SetUp() has stored this key. It has to go before the recording starts, because
    // that is when the live transcribers are set up.
    settings().keys().remove("soniox");
    NoticeListModel model;
    LivePageState page;
    startRecording();
    settle();
    EXPECT_TRUE(page.liveUnavailable());
    EXPECT_EQ(page.providerText(), "") << "nothing live to name";
    EXPECT_EQ(page.transcriptHint(),
              "Für diese Aufnahme kommt kein Live-Transkript.\n"
              "Kein API-Key für Soniox. Trag ihn in den Einstellungen ein.\n"
              "Ein Live-Transkript gibt es mit einem eigenen API-Key, mit der Anmeldung bei veskara_ oder mit "
              "einem Modell auf diesem Computer. Die Aufnahme selbst läuft.");
    // The hint already gives the reason, so the list must stay empty. The text after it is printed
    // only if the check fails.
    EXPECT_EQ(model.count(), 0) << model.data(model.index(0), NoticeListModel::TextRole).toString().toStdString();
    clock.advance(11s);
    stopRecording();
    // The state belongs to the recording and is cleared once it has stopped, although the key is
    // still missing.
    EXPECT_FALSE(page.liveUnavailable());
}

// PocketSphinx has English but no German model: switched to German mid-recording, the column
// does not say the whole recording has no live transcript, but that German has none and English
// resumes it. With no model for either language the switch would help nothing, and it says so.
class RecogniserNotices : public NoticeModel {
protected:
    // Set before the fixture makes the settings, which take the recogniser's languages from here.
    RecogniserNotices() {
        // Reads the member each time it is called instead of keeping a copy, so a test can change
        // the offered languages in the middle of a recording.
        appleLocales = [this] { return offered; };
    }
    QStringList offered{"en-US"};
};

TEST_F(RecogniserNotices, ALanguageWithoutAModelSaysThatSwitchingBackResumes) {
    // Provider and language are chosen before the start, so that the recording begins in the one
    // language that has a model.
    settings().setLiveProvider(livetranscription::TranscriptionProvider::apple);
    settings().setAppleLanguage("en");
    LivePageState page;
    startRecording();
    // One finished line in English, so this recording does have a live transcript before the
    // switch to German.
    engine(TrackKind::system).final(0, 900, "thank you very much");
    settle();
    recorder().toggleAppleLanguage();
    settle();
    ASSERT_TRUE(page.liveUnavailable());
    EXPECT_EQ(page.transcriptHint(),
              "Auf Deutsch kommt kein Live-Transkript.\n"
              "PocketSphinx hat auf diesem Computer kein Modell für Deutsch. Auf Deutsch schreibt „Nemotron (lokal)“ auf "
              "diesem Computer mit (Einstellungen › Transkription).\n"
              "Ein Klick auf „DE“ schaltet zurück auf Englisch, dann geht das Live-Transkript weiter. Die "
              "Aufnahme selbst läuft.");
    // Back on English the ordinary waiting text returns, which shows that the switch did not end
    // live transcription for good.
    recorder().toggleAppleLanguage();
    settle();
    EXPECT_EQ(page.transcriptHint(), "Das Transkript erscheint hier, sobald jemand spricht.");

    // Takes the English model away while the recording runs. The next switch to German then has no
    // language to send the reader back to, and the hint changes to the one for the whole
    // recording.
    offered.clear();
    recorder().toggleAppleLanguage();
    settle();
    EXPECT_TRUE(page.transcriptHint().startsWith("Für diese Aufnahme kommt kein Live-Transkript.\n"))
        << page.transcriptHint().toStdString();
    clock.advance(11s);
    stopRecording();
}

// The list follows the running recorder: a live transcriber that reconnects, then recovers.
TEST_F(NoticeModel, FollowsTheRecordersLiveStatus) {
    NoticeListModel model;
    startRecording();
    // A start without trouble reports nothing, so the single notice counted below comes from the
    // status sent next.
    EXPECT_EQ(model.count(), 0);
    engine(TrackKind::system).status(LiveConnectionStatus::reconnecting(1, "Zeitüberschreitung"));
    settle();
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.data(model.index(0), NoticeListModel::TextRole).toString(),
              "Live-Transkript (Meeting-Ton) verbindet neu … (1): Zeitüberschreitung");
    // The tip holds the bare reason, without the track and the number of attempts that the text
    // adds.
    EXPECT_EQ(model.data(model.index(0), NoticeListModel::TipRole).toString(), "Zeitüberschreitung");
    engine(TrackKind::system).status(LiveConnectionStatus::connected());
    settle();
    EXPECT_EQ(model.count(), 0);
}

// Offline: neither track connects. The column says why no line comes rather than waiting for
// someone to speak, and goes back to waiting once a track is connected.
TEST_F(NoticeModel, TheColumnSaysWhyNoLiveTranscriptComes) {
    LivePageState page;
    startRecording();
    const QString waiting = "Das Transkript erscheint hier, sobald jemand spricht.";
    EXPECT_EQ(page.transcriptHint(), waiting);
    // The hint is worked out when it is read, so comparing it would not show that a bound view is
    // told to read again. The spy checks that.
    QSignalSpy changed(&page, &LivePageState::changed);
    const QString why = "Server nicht gefunden. Ist dieser Computer mit dem Internet verbunden?";
    // Both tracks have to be down before the column gives a reason.
    for (TrackKind track : {TrackKind::mic, TrackKind::system})
        engine(track).status(LiveConnectionStatus::reconnecting(6, why));
    settle();
    // At least one signal is asked for, not an exact number, since two tracks changed and their
    // updates may arrive together or apart.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(page.transcriptHint(),
              "Gerade kommt kein Live-Transkript: " + why + "\nDie Aufnahme selbst läuft weiter.");
    // Only the microphone recovers and the system track is still reconnecting: one connected track
    // is enough to go back to waiting.
    engine(TrackKind::mic).status(LiveConnectionStatus::connected());
    settle();
    EXPECT_EQ(page.transcriptHint(), waiting);
    clock.advance(11s);
    stopRecording();
}

} // namespace
