/*
 * Drives SpeakerSeparation from the request to the stored transcript, with scripted transcribers
 * that answer by the tag of the file they are handed. A test prepares keys, installed models and a
 * meeting, starts a run and waits in settle until it has ended. It then compares states,
 * transcript, diagnostics, result files and the hooks that were called. A run replaces the live
 * text of the meeting audio first; the microphone follows only if the meeting is not known to be
 * online and the local engine is there. The last test starts no run and sets the states directly,
 * to check how views read them.
 */
#include "PrivateRuntime.h"
#include "SeparationFixture.h"
#include "Storage/Reports/MeetingDiagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace septest {
namespace {

using batchtranscription::BatchError;
using SpeakerHint = BatchOptions::SpeakerHint;

// The zero point of the timelines. Offsets of continued recordings are given against it, and UTC
// keeps them free of clock changes.
const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

// Track tags: which file a transcriber was handed.
constexpr int ownSystem = 11;
// The first digit tells the recording, 1 for the meeting's own and 2 for a continued one; the
// second tells the track, 1 for system and 2 for the microphone.
constexpr int ownMic = 12;
constexpr int laterSystem = 21;
// standardAnswer has no case for this tag, so a run that hands over this file by mistake gets a
// failure.
constexpr int laterMic = 22;

// The language is always "de", so tests that compare whole results need not pass it.
BatchUtterance said(const QString& speaker, qint64 startMs, qint64 endMs, const QString& text) {
    return {speaker, startMs, endMs, text, QStringLiteral("de")};
}

// The meeting-app track says two voices, the microphone one voice with a stray.
BatchOutcome standardAnswer(const BatchCall& call) {
    switch (call.tag) {
    case ownSystem:
        return SeparationTest::result(call.provider, {said("A", 1000, 2000, "Guten Morgen zusammen"),
                                                      said("B", 3000, 4000, "Hallo aus Hamburg")});
    case ownMic:
        return SeparationTest::result(call.provider, {said("X", 5000, 6000, "Ich fange an")});
    // A appears again here with other words. This lets the tests with several parts show that
    // equal letters from two files are not joined into one voice.
    case laterSystem:
        return SeparationTest::result(call.provider, {said("A", 500, 1500, "Weiter geht es"),
                                                      said("C", 2000, 2500, "Noch eine Frage")});
    // Reached by laterMic and by tags such as 99. The text returns in the failed state behind the
    // provider's name.
    default:
        return batchtranscription::BatchFailure(
            BatchError::providerFailed(call.provider, QStringLiteral("unbekannte Datei")));
    }
}

// Lists the files a transcriber was handed, in the order of the calls. An empty list means that it
// was not asked at all.
QList<int> tags(const Script& script) {
    QList<int> result;
    for (const BatchCall& call : script.calls)
        result.append(call.tag);
    return result;
}

// The first state of a run. It is set inside run itself, so a test can compare it before any event
// is processed.
QString preparing(BatchProvider provider) {
    return batchtranscription::displayName(provider) + QStringLiteral(" wird vorbereitet …");
}

// Gives the own-key client, the relay and the local engine the same answers, so a difference in
// the transcript comes from the run and not from the provider. A test that needs other answers
// replaces them in its body, after SetUp.
class SpeakerSeparationTest : public SeparationTest {
protected:
    void SetUp() override {
        clients->soniox->answer = standardAnswer;
        clients->relay->answer = standardAnswer;
        clients->local->answer = standardAnswer;
    }

    // A meeting recorded in one go: both tracks, the meeting audio starting 250 ms in.
    QUuid recordedMeeting(std::optional<storage::MeetingKind> kind) {
        const QUuid id = meeting(start, {{{}, "system", {}, 60'000, 250}, {{}, "mic", {}, 60'000, 0}});
        // The offset of 250 ms is given here and in the track row above, so a run that added both
        // would land at 1500 instead of 1250.
        recording(id, start, {{TrackKind::system, ownSystem, 250}, {TrackKind::mic, ownMic, 0}});
        // The live text that a run is to replace. Its wording ends in "live", which tells it from
        // the transcribed text in the transcripts below.
        liveSegment(id, "system", 1200, 2200, "guten morgen zusammen live");
        liveSegment(id, "mic", 5000, 6000, "ich fange an live");
        // Without a kind the meeting stays undecided, which the tests of the detection and of the
        // room pass need.
        if (kind) database->setMeetingKind(*kind, id, true);
        return id;
    }

    // Empty as long as no run has written a row for the meeting.
    std::optional<storage::MeetingDiagnostics> diagnostics(const QUuid& id) {
        return database->diagnostics(id);
    }
};

TEST_F(SpeakerSeparationTest, ARunReplacesTheMeetingAudioWithLabelledTurnsShiftedOnceByTheTrackOffset) {
    storeKey("soniox", "sk-own");
    const QUuid id = recordedMeeting(storage::MeetingKind::online);
    // Progress lines the client reports during the call. They show up in the history as running
    // states between the first one and the end.
    clients->soniox->lines = {"Hochladen …"};

    // The meeting is online, so the microphone keeps its live line and has no speaker label.
    separation().run(id, BatchProvider::soniox, std::nullopt, false);
    EXPECT_EQ(separation().state(id), State::running(preparing(BatchProvider::soniox)));
    ASSERT_TRUE(settle(id));

    // The stored track and the recording's description both say 250 ms; it counts once.
    EXPECT_EQ(transcript(id),
              QStringList({"system A 1250-2250 Guten Morgen zusammen", "system B 3250-4250 Hallo aus Hamburg",
                           "mic - 5000-6000 ich fange an live"}));
    EXPECT_EQ(separation().state(id), State::done());
    // The whole history is compared, so a repeated or an extra state would fail here even if the
    // last state is right.
    EXPECT_EQ(history[id], QList<State>({State::running(preparing(BatchProvider::soniox)),
                                         State::running("Hochladen …"), State::done()}));
    EXPECT_EQ(finished, QList<QUuid>{id});

    QFile file(QDir(store.folder(id)).filePath("batch-soniox.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file keeps the answer as the provider gave it, before the shift: its first utterance
    // still starts at 1000, while the transcript says 1250.
    EXPECT_EQ(BatchResult::fromFileData(file.readAll()),
              standardAnswer({BatchProvider::soniox, {}, {}, ownSystem}).value());
    EXPECT_TRUE(database->usageRecords().isEmpty()) << "the single-file path records no usage";

    const auto row = diagnostics(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->separationProvider, std::optional<QString>("soniox"));
    EXPECT_EQ(row->separationHint, std::nullopt);
    EXPECT_EQ(row->separationStartedAt, clock.now());
    // Start and end are equal because the clock of the fixture does not move during the run.
    EXPECT_EQ(row->separationEndedAt, clock.now());
    EXPECT_FALSE(row->separationFailed);
}

TEST_F(SpeakerSeparationTest, TheTrackOffsetComesFromTheRecordingAsForEveryPart) {
    // The library's track row lacks the offset the recording's description holds; a single file
    // and the first of several parts land at the same place all the same.
    storeKey("soniox", "sk-own");
    for (const bool parts : {false, true}) {
        SCOPED_TRACE(parts ? "two parts" : "one recording");
        const QUuid id = meeting(start, {{{}, "system", {}, 60'000, std::nullopt}});
        recording(id, start, {{TrackKind::system, ownSystem, 250}});
        // The second recording sends the run down the path for several parts, where labels become
        // numbers. The expected time must not change with it.
        if (parts)
            recording(QUuid::createUuid(), start.addSecs(90), {{TrackKind::system, laterSystem, 0}}, id);
        separation().run(id, BatchProvider::soniox, std::nullopt, false);
        ASSERT_TRUE(settle(id));
        // The fields of a transcript line are track, label, times and words, so field 2 holds the
        // times: 1000 + 250 gives 1250.
        EXPECT_EQ(transcript(id).first().section(' ', 2, 2), "1250-2250");
    }
}

TEST_F(SpeakerSeparationTest, ARequestWhileTheMeetingRunsIsIgnoredAndARunAfterItsEndStartsAgain) {
    storeKey("soniox", "sk-own");
    localInstalled = true;
    const QUuid id = recordedMeeting(storage::MeetingKind::online);
    // The client keeps its answer back until release, which holds the run in the middle while the
    // other requests come in.
    clients->soniox->hold = true;

    separation().run(id, BatchProvider::soniox, std::nullopt, false);
    // The transcriber is called from the event loop and not from run, so the test has to wait for
    // the call before it can speak of a running meeting.
    testsupport::processEventsUntil([&] { return !clients->soniox->calls.isEmpty(); });
    const State running = *separation().state(id);
    // All three ways to start are tried, and none may change the state or reach the local engine.
    // They are dropped and not queued, as the single call to the hook after the release shows.
    separation().run(id, BatchProvider::local, std::nullopt, false);
    separation().runRoom(id, BatchProvider::local);
    separation().runAfterMeeting(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(separation().state(id), running);
    EXPECT_TRUE(clients->local->calls.isEmpty());

    clients->soniox->release();
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(finished, QList<QUuid>{id});

    separation().run(id, BatchProvider::local, std::nullopt, false);
    EXPECT_EQ(separation().state(id), State::running(preparing(BatchProvider::local)));
    ASSERT_TRUE(settle(id));
    // Only the system track is handed over, although the local engine could hear the room, because
    // the meeting is online.
    EXPECT_EQ(tags(*clients->local), QList<int>{ownSystem});
    EXPECT_EQ(finished, QList<QUuid>({id, id}));
}

TEST_F(SpeakerSeparationTest, AProviderWithoutTranscriberFailsAtOnceWithoutDiagnosticsOrHook) {
    storeKey("deepgram", "dg-key");
    const QUuid id = recordedMeeting(std::nullopt);
    // Each provider lacks something else: deepgram has a key but no client, soniox a client but no
    // key, and the local engine is not installed. The message is the same for all of them.
    for (const BatchProvider provider :
         {BatchProvider::deepgram, BatchProvider::soniox, BatchProvider::local}) {
        SCOPED_TRACE(batchtranscription::toString(provider).toStdString());
        separation().run(id, provider, SpeakerHint::exactly(2), false);
        EXPECT_EQ(separation().state(id),
                  State::failed("Kein API-Key für " + batchtranscription::displayName(provider) + "."));
        separation().runRoom(id, provider);
        EXPECT_EQ(separation().state(id),
                  State::failed("Kein API-Key für " + batchtranscription::displayName(provider) + "."));
    }
    // Gives queued work a chance to run, so that the checks for no diagnostics and no hook would
    // notice a late one.
    QCoreApplication::processEvents();
    EXPECT_EQ(diagnostics(id), std::nullopt);
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(SpeakerSeparationTest, AKeyWithoutTranscriberStillLeadsOnToTheNextStepAfterTheMeeting) {
    // Deepgram has a stored key but no client: the automatic start cannot run, and the chain must
    // not wait for a run that never comes.
    storeKey("deepgram", "dg-key");
    settings().setBatchProvider(BatchProvider::deepgram);
    // Makes sure that the case is the intended one: the key is there, and only the client is
    // absent.
    ASSERT_TRUE(settings().hasKey(BatchProvider::deepgram));
    const QUuid id = recordedMeeting(std::nullopt);

    // Unlike run in the test above, the automatic start calls the hook even though nothing could
    // be started. It does so before it returns, as no event is processed in between.
    separation().runAfterMeeting(id);
    EXPECT_EQ(finished, QList<QUuid>{id});
    EXPECT_EQ(separation().state(id), State::failed("Kein API-Key für Deepgram Nova-3."));

    // Switched off after each meeting: the automatic start does nothing at all.
    settings().setBatchAfterMeeting(false);
    const QUuid other = recordedMeeting(std::nullopt);
    separation().runAfterMeeting(other);
    // No state at all, which differs from a failed one: the view has nothing to show for this
    // meeting.
    EXPECT_EQ(separation().state(other), std::nullopt);
    EXPECT_EQ(finished, QList<QUuid>{id});
}

TEST_F(SpeakerSeparationTest, TheAutomaticStartDetectsTheKindAndHintsTheSpeakersFromTheInvitees) {
    storeKey("soniox", "sk-own");
    settings().setBatchProvider(BatchProvider::soniox);
    // The function returns the names it was given and one word more. The key terms below therefore
    // prove both that the invitees went in and that its result was used.
    settings().setVocabulary(
        [](const QList<QUuid>&, const QStringList& names) { return names + QStringList{"Begriff"}; });
    for (const auto& [invitees, hint] : QList<std::pair<int, std::optional<QString>>>{
             {2, std::nullopt}, {3, "mindestens 1"}, {6, "mindestens 2"}, {7, "mindestens 3"}}) {
        SCOPED_TRACE(invitees);
        const QUuid id = recordedMeeting(std::nullopt);
        QList<storage::Invitee> list;
        for (int i = 0; i < invitees; ++i)
            list.append({id, QStringLiteral("Gast %1").arg(i), std::nullopt});
        database->setInvitees(list, id);
        QList<QUuid> detected;
        // Set again in each round because it captures the list of that round by reference.
        separation().onKindDetected = [&](const QUuid& meetingId) {
            detected.append(meetingId);
            EXPECT_TRUE(database->meetingKind(meetingId).has_value()) << "called after the detection";
        };
        separation().runAfterMeeting(id);
        // The detection has ended when runAfterMeeting returns; the transcription itself still
        // needs the event loop.
        EXPECT_EQ(detected, QList<QUuid>{id});
        ASSERT_TRUE(settle(id));
        EXPECT_EQ(diagnostics(id)->separationHint, hint);
        const BatchOptions& options = clients->soniox->calls.last().options;
        EXPECT_EQ(options.languages, QStringList({"de", "en"}));
        QStringList names;
        for (const storage::Invitee& invitee : list)
            names.append(invitee.name);
        EXPECT_EQ(options.keyterms, names + QStringList{"Begriff"}) << "the vocabulary of the names";
    }
}

TEST_F(SpeakerSeparationTest, MissingMeetingAudioFailsTheRunAndStillCallsTheHook) {
    storeKey("soniox", "sk-own");
    // A meeting without tracks and without a recording, so the run starts with a valid key and
    // fails only when it looks for the audio.
    const QUuid id = meeting(start);
    liveSegment(id, "system", 0, 1000, "Hallo live");

    separation().run(id, BatchProvider::soniox, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(separation().state(id), State::failed("Soniox: Keine Aufnahme des Meeting-Tons gefunden."));
    EXPECT_TRUE(diagnostics(id)->separationFailed);
    EXPECT_EQ(diagnostics(id)->separationEndedAt, clock.now());
    // A run that has started calls the hook even when it fails, so that the next step after the
    // meeting is not held up.
    EXPECT_EQ(finished, QList<QUuid>{id});
    EXPECT_EQ(transcript(id), QStringList{"system - 0-1000 Hallo live"});
}

TEST_F(SpeakerSeparationTest, TheRoomIsSeparatedAfterTheMeetingAudioUnlessTheMeetingIsOnline) {
    localInstalled = true;
    // A meeting without a kind is treated like one with people in the room. Only a meeting known
    // to be online skips the second pass.
    const QList<std::pair<std::optional<storage::MeetingKind>, bool>> cases{
        {storage::MeetingKind::online, false},
        {storage::MeetingKind::onSite, true},
        {storage::MeetingKind::hybrid, true},
        {std::nullopt, true},
    };
    for (const auto& [kind, room] : cases) {
        SCOPED_TRACE(kind ? storage::toString(*kind).toStdString() : "no kind");
        // The client and the history live through all rounds, so the calls of the last round have
        // to go before the tags are compared.
        clients->local->calls.clear();
        history.clear();
        const QUuid id = recordedMeeting(kind);
        separation().run(id, BatchProvider::local, std::nullopt, false);
        ASSERT_TRUE(settle(id));
        EXPECT_EQ(tags(*clients->local), room ? QList<int>({ownSystem, ownMic}) : QList<int>{ownSystem});
        // The microphone line comes last because it starts at 5000. After a room pass its label is
        // 1 and not X, as the room's voices are numbered.
        EXPECT_EQ(transcript(id).last(),
                  room ? "mic 1 5000-6000 Ich fange an" : "mic - 5000-6000 ich fange an live");
        EXPECT_EQ(history[id].contains(State::running("Stimmen im Raum werden getrennt …")), room);
        EXPECT_EQ(separation().state(id), State::done());
        EXPECT_TRUE(QFileInfo::exists(QDir(store.folder(id)).filePath("batch-local.json")));
        EXPECT_EQ(QFileInfo::exists(QDir(store.folder(id)).filePath("batch-local-mic.json")), room);
    }
    EXPECT_TRUE(roomFinished.isEmpty()) << "only a room pass the user started calls its hook";
}

TEST_F(SpeakerSeparationTest, TheSpeakerHintOfTheCallIsNotGivenToTheRoom) {
    localInstalled = true;
    const QUuid id = recordedMeeting(storage::MeetingKind::hybrid);
    // The last argument reaches the transcriber as useEURegion, which the room pass takes over
    // together with the key terms. Only the number of speakers is left out, since it describes the
    // voices in the call and not those in the room.
    separation().run(id, BatchProvider::local, SpeakerHint::exactly(3), true);
    ASSERT_TRUE(settle(id));
    // Stops the test unless there were two calls, because both are read by index below.
    ASSERT_EQ(tags(*clients->local), QList<int>({ownSystem, ownMic}));
    const BatchOptions& call = clients->local->calls[0].options;
    const BatchOptions& room = clients->local->calls[1].options;
    EXPECT_EQ(call.speakers, SpeakerHint::exactly(3));
    EXPECT_EQ(room.speakers, std::nullopt);
    EXPECT_TRUE(call.useEURegion);
    EXPECT_EQ(room.useEURegion, call.useEURegion);
    EXPECT_EQ(room.keyterms, call.keyterms);
    EXPECT_EQ(diagnostics(id)->separationHint, std::optional<QString>("genau 3"));
}

TEST_F(SpeakerSeparationTest, ACloudRunNeverUploadsTheRoomsMicrophone) {
    storeKey("soniox", "sk-own");
    // The run with soniox succeeds in both rounds. Without the local engine the room is skipped
    // without an error, and its live line stays.
    for (const bool onDevice : {false, true}) {
        SCOPED_TRACE(onDevice ? "on-device models installed" : "no on-device models");
        localInstalled = onDevice;
        clients->soniox->calls.clear();
        clients->local->calls.clear();
        const QUuid id = recordedMeeting(storage::MeetingKind::onSite);
        separation().run(id, BatchProvider::soniox, std::nullopt, false);
        ASSERT_TRUE(settle(id));
        EXPECT_EQ(tags(*clients->soniox), QList<int>{ownSystem});
        EXPECT_EQ(tags(*clients->local), onDevice ? QList<int>{ownMic} : QList<int>{});
        EXPECT_EQ(transcript(id).last(),
                  onDevice ? "mic 1 5000-6000 Ich fange an" : "mic - 5000-6000 ich fange an live");
        EXPECT_EQ(separation().state(id), State::done());

        // Asked for the room alone, a cloud provider hands it to this machine too, or says why not.
        clients->soniox->calls.clear();
        // When the user asks for the room itself, a missing local engine is an error with a
        // message, while the automatic pass above just left it out.
        separation().runRoom(id, BatchProvider::soniox);
        ASSERT_TRUE(settle(id));
        EXPECT_TRUE(clients->soniox->calls.isEmpty());
        if (onDevice)
            EXPECT_EQ(separation().state(id), State::done());
        else
            EXPECT_EQ(
                separation().state(id),
                State::failed("Die Stimmen im Raum trennt veskara_ nur auf diesem Gerät. Lade dafür das "
                              "lokale Modell (Einstellungen › Transkription)."));
    }
}

TEST_F(SpeakerSeparationTest, AnUnavailableRelayFallsBackToTheDeviceAndRecordsTheProviderThatRan) {
    signIn();
    localInstalled = true;
    // The sign-in alone has to select the relay. With an own key the scripted failure below would
    // not be reached.
    ASSERT_TRUE(settings().usesZenthSoniox());
    // The relay answers with status 503, a temporary failure of the service, and the local engine
    // steps in for it.
    clients->relay->answer = [](const BatchCall&) -> BatchOutcome {
        return batchtranscription::BatchFailure(
            BatchError::http(BatchProvider::soniox, 503, QStringLiteral("busy")));
    };
    const QUuid id = recordedMeeting(storage::MeetingKind::online);

    separation().run(id, BatchProvider::soniox, SpeakerHint::atLeast(2), false);
    ASSERT_TRUE(settle(id));
    EXPECT_TRUE(history[id].contains(State::running("Heute auf dem Gerät erkannt")));
    EXPECT_EQ(separation().state(id), State::done());
    EXPECT_EQ(finished, QList<QUuid>{id});
    EXPECT_EQ(tags(*clients->local), QList<int>{ownSystem});
    EXPECT_EQ(clients->local->calls[0].options.speakers, SpeakerHint::atLeast(2)) << "the same options";
    EXPECT_EQ(transcript(id).first(), "system A 1250-2250 Guten Morgen zusammen");
    // The diagnostics name the engine that produced the text and not the one that was asked for.
    EXPECT_EQ(diagnostics(id)->separationProvider, std::optional<QString>("local"));
    EXPECT_FALSE(diagnostics(id)->separationFailed);

    // Without the on-device models the relay's failure ends the run.
    localInstalled = false;
    // The same meeting runs a second time, and its diagnostics are overwritten: the provider is
    // soniox again and the run counts as failed.
    separation().run(id, BatchProvider::soniox, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(separation().state(id),
              State::failed(BatchError::http(BatchProvider::soniox, 503, "busy").description()));
    EXPECT_EQ(finished, QList<QUuid>({id, id}));
    EXPECT_EQ(diagnostics(id)->separationProvider, std::optional<QString>("soniox"));
    EXPECT_TRUE(diagnostics(id)->separationFailed);
}

TEST_F(SpeakerSeparationTest, AResultTheDatabaseRefusesLeavesTheMeetingAsItWas) {
    storeKey("soniox", "sk-own");
    // The second segment of any batch write fails.
    database->writer().write([](sql::Connection& db) {
        // ABORT undoes only the refused statement and leaves earlier ones of the transaction in
        // place. By then "Guten Morgen zusammen" may already be inserted and the live lines
        // deleted, so the old transcript survives only if the whole replacement is one transaction
        // that is rolled back.
        db.execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON segment WHEN NEW.source = 'batch' AND "
                           "NEW.text LIKE '%Hamburg%' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    // One recording and several parts are written on different paths, and both have to leave the
    // meeting unchanged.
    for (const bool parts : {false, true}) {
        SCOPED_TRACE(parts ? "two parts" : "one recording");
        // Cleared so that each round can expect exactly one call to the hook.
        finished.clear();
        const QUuid id = recordedMeeting(storage::MeetingKind::online);
        if (parts)
            recording(QUuid::createUuid(), start.addSecs(90), {{TrackKind::system, laterSystem, 0}}, id);
        const QStringList before = transcript(id);

        separation().run(id, BatchProvider::soniox, std::nullopt, false);
        ASSERT_TRUE(settle(id));
        EXPECT_EQ(separation().state(id)->kind, State::Kind::failed);
        EXPECT_EQ(transcript(id), before);
        EXPECT_TRUE(diagnostics(id)->separationFailed);
        EXPECT_EQ(finished, QList<QUuid>{id});
    }
}

TEST_F(SpeakerSeparationTest, PartsAreTranscribedInTurnOntoTheMeetingsTimeline) {
    storeKey("soniox", "sk-own");
    const QUuid id = recordedMeeting(storage::MeetingKind::online);
    const QUuid later = QUuid::createUuid();
    // The second part lands at 90'000 + 250 plus its own times: 500 becomes 90'750 and 2000
    // becomes 92'250.
    recording(later, start.addSecs(90),
              {{TrackKind::system, laterSystem, 250}, {TrackKind::mic, laterMic, 0}}, id);
    clients->soniox->lines = {"läuft"};

    separation().run(id, BatchProvider::soniox, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(tags(*clients->soniox), QList<int>({ownSystem, laterSystem}));
    // Labels count across parts; each part is shifted by its start and its track's offset.
    EXPECT_EQ(transcript(id),
              QStringList({"system 1 1250-2250 Guten Morgen zusammen", "system 2 3250-4250 Hallo aus Hamburg",
                           "mic - 5000-6000 ich fange an live", "system 3 90750-91750 Weiter geht es",
                           "system 4 92250-92750 Noch eine Frage"}));
    EXPECT_TRUE(history[id].contains(State::running("Teil 1 von 2: läuft")));
    EXPECT_TRUE(history[id].contains(State::running("Teil 2 von 2: läuft")));
    EXPECT_TRUE(QFileInfo::exists(QDir(store.folder(id)).filePath("batch-soniox.json")));
    EXPECT_TRUE(QFileInfo::exists(QDir(store.folder(later)).filePath("batch-soniox.json")));
    // Two minutes of audio at Soniox's hourly rate with the own key.
    const auto usage = database->usageRecords();
    // One record for each part, booked on the meeting and not on the recording. The path for a
    // single file writes none.
    ASSERT_EQ(usage.size(), 2);
    EXPECT_NEAR(usage[0].costUSD + usage[1].costUSD, 2.0 / 60.0 * 0.1, 1e-9);
    EXPECT_EQ(usage[0].meetingId, id);
}

TEST_F(SpeakerSeparationTest, AContinuedRecordingAloneReplacesOnlyTheTailAndLeavesTheRoom) {
    localInstalled = true;
    // The meeting has no recording of its own. Only its continuation after 90 seconds exists, so
    // the text before that point has no audio that could replace it.
    const QUuid id = meeting(start);
    liveSegment(id, "system", 1000, 2000, "vorher live");
    liveSegment(id, "system", 95'000, 96'000, "nachher live");
    liveSegment(id, "mic", 95'000, 96'000, "raum live");
    const QUuid later = QUuid::createUuid();
    recording(later, start.addSecs(90), {{TrackKind::system, laterSystem, 0}, {TrackKind::mic, laterMic, 0}},
              id);

    separation().run(id, BatchProvider::local, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(tags(*clients->local), QList<int>{laterSystem}) << "no room pass for a continued recording";
    // The live line at 1000 stays and the one at 95'000 is replaced, because the new part begins
    // at 90'000. The labels are numbers here, since even a single continued recording takes the
    // path for parts.
    EXPECT_EQ(transcript(id),
              QStringList({"system - 1000-2000 vorher live", "system 1 90500-91500 Weiter geht es",
                           "system 2 92000-92500 Noch eine Frage", "mic - 95000-96000 raum live"}));
    EXPECT_EQ(separation().state(id), State::done());
}

TEST_F(SpeakerSeparationTest, AFailingPartWritesNothingIntoTheMeeting) {
    storeKey("soniox", "sk-own");
    const QUuid id = recordedMeeting(storage::MeetingKind::online);
    // No transcriber knows tag 99, so the first part succeeds and the second fails.
    recording(QUuid::createUuid(), start.addSecs(90), {{TrackKind::system, 99, 0}}, id);
    const QStringList before = transcript(id);

    separation().run(id, BatchProvider::soniox, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(separation().state(id), State::failed("Soniox: unbekannte Datei"));
    // The text of the first part was already there but is not stored: the meeting is written only
    // when all parts have succeeded.
    EXPECT_EQ(transcript(id), before);
    EXPECT_EQ(database->usageRecords().size(), 1) << "the first part's cost stays recorded";
    EXPECT_EQ(finished, QList<QUuid>{id});
}

TEST_F(SpeakerSeparationTest, TheRoomDropsEchoesAndFoldsStrayVoices) {
    localInstalled = true;
    const QUuid id = recordedMeeting(storage::MeetingKind::onSite);
    clients->local->answer = [](const BatchCall& call) -> BatchOutcome {
        // The meeting audio gets its normal answer, which gives the filter the sentence that the
        // microphone repeats.
        if (call.tag == ownSystem) return standardAnswer(call);
        QList<BatchUtterance> room;
        // The loudspeaker heard again, then 21 turns of the room with a stray voice among them.
        room.append(said("A", 1200, 2100, "guten Morgen zusammen"));
        // Even numbers speak as A and odd ones as B, except that number 10 is C. This makes ten
        // turns each for A and B and one for C. One turn of 21 is less than five percent, so C
        // joins label 1, which then has eleven. The turns start at 10'000, well after the system
        // lines, so none of them counts as an echo.
        for (int i = 0; i < 21; ++i)
            room.append(said(i == 10 ? "C" : (i % 2 ? "B" : "A"), 10'000 + i * 2000, 11'000 + i * 2000,
                             QStringLiteral("Beitrag %1").arg(i)));
        return SeparationTest::result(BatchProvider::local, room);
    };
    separation().run(id, BatchProvider::local, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    QStringList room;
    for (const QString& line : transcript(id))
        if (line.startsWith("mic")) room.append(line.section(' ', 1, 1));
    ASSERT_EQ(room.size(), 21) << "the echo is gone";
    EXPECT_EQ(room.count("1"), 11) << "the stray turn joined the dominant voice";
    EXPECT_EQ(room.count("2"), 10);
    // With the echo gone the index equals the number of the turn, so this is the one that was
    // spoken by C.
    EXPECT_EQ(room[10], "1");
}

TEST_F(SpeakerSeparationTest, ARoomPassTheUserStartsEndsWithItsOwnHookOrItsFailure) {
    localInstalled = true;
    const QUuid id = recordedMeeting(storage::MeetingKind::onSite);
    separation().runRoom(id, BatchProvider::local);
    // A pass for the room alone starts with the text about the room, without the line about
    // preparing the provider.
    EXPECT_EQ(separation().state(id), State::running("Stimmen im Raum werden getrennt …"));
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(tags(*clients->local), QList<int>{ownMic});
    EXPECT_EQ(separation().state(id), State::done());
    EXPECT_EQ(roomFinished, QList<QUuid>{id});
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(diagnostics(id), std::nullopt) << "a room pass writes no diagnostics";

    clients->local->answer = [](const BatchCall& call) -> BatchOutcome {
        return batchtranscription::BatchFailure(
            BatchError::providerFailed(call.provider, QStringLiteral("Modell fehlt")));
    };
    separation().runRoom(id, BatchProvider::local);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(separation().state(id),
              State::failed(batchtranscription::displayName(BatchProvider::local) + ": Modell fehlt"));
    // The failed pass did not call the hook again, so the list still holds the one call from
    // before.
    EXPECT_EQ(roomFinished, QList<QUuid>{id});

    // Without any microphone recording.
    const QUuid bare = meeting(start);
    separation().runRoom(bare, BatchProvider::local);
    ASSERT_TRUE(settle(bare));
    EXPECT_EQ(separation().state(bare), State::failed(batchtranscription::displayName(BatchProvider::local) +
                                                      ": Keine Aufnahme des Mikrofons gefunden."));

    // A room whose earliest microphone file belongs to a continued recording stays as it is.
    const QUuid continued = meeting(start);
    liveSegment(continued, "mic", 95'000, 96'000, "raum live");
    recording(QUuid::createUuid(), start.addSecs(90), {{TrackKind::mic, laterMic, 0}}, continued);
    // The local engine is still scripted to fail. Ending as done therefore shows that it was not
    // asked and that the pass stopped before the transcription.
    separation().runRoom(continued, BatchProvider::local);
    ASSERT_TRUE(settle(continued));
    EXPECT_EQ(separation().state(continued), State::done());
    EXPECT_EQ(transcript(continued), QStringList{"mic - 95000-96000 raum live"});
    EXPECT_EQ(roomFinished, QList<QUuid>{id});
}

TEST_F(SpeakerSeparationTest, AFailingAutomaticRoomPassStillEndsTheRunDone) {
    localInstalled = true;
    clients->local->answer = [](const BatchCall& call) -> BatchOutcome {
        // Only the microphone fails. The meeting audio is already stored by then, so the run ends
        // as done and the room keeps its live line.
        if (call.tag == ownMic) return batchtranscription::BatchFailure(BatchError::timedOut(call.provider));
        return standardAnswer(call);
    };
    const QUuid id = recordedMeeting(storage::MeetingKind::onSite);
    separation().run(id, BatchProvider::local, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(separation().state(id), State::done());
    EXPECT_EQ(finished, QList<QUuid>{id});
    EXPECT_EQ(transcript(id).first(), "system A 1250-2250 Guten Morgen zusammen");
    EXPECT_EQ(transcript(id).last(), "mic - 5000-6000 ich fange an live");
}

TEST_F(SpeakerSeparationTest, AProgressLineAfterTheEndDoesNotTurnTheStateBack) {
    storeKey("soniox", "sk-own");
    const QUuid id = recordedMeeting(storage::MeetingKind::online);
    separation().run(id, BatchProvider::soniox, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    ASSERT_TRUE(clients->soniox->lastProgress);
    // Calls the progress function of a finished run once more, as a slow provider might do from a
    // late reply.
    clients->soniox->lastProgress("zu spät");
    // Two rounds, so that a message which queues another one on its way to the state would have
    // arrived as well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(separation().state(id), State::done());
}

TEST_F(SpeakerSeparationTest, TemporaryAudioLivesInThePrivateFolderUnderNamesOfItsOwn) {
    // Has to be in place before the runs start, because they create their audio files in the
    // folder it provides.
    batchtest::PrivateRuntime runtime;
    storeKey("soniox", "sk-own");
    const QUuid first = recordedMeeting(storage::MeetingKind::online);
    const QUuid second = recordedMeeting(storage::MeetingKind::online);
    // The temporary files exist only while a call is open, so both calls are held until the files
    // have been looked at.
    clients->soniox->hold = true;

    // Two meetings may run at the same time; only a second request for the same meeting is
    // ignored.
    separation().run(first, BatchProvider::soniox, std::nullopt, false);
    separation().run(second, BatchProvider::soniox, std::nullopt, false);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return clients->soniox->calls.size() == 2; }));
    const BatchCall& a = clients->soniox->calls[0];
    const BatchCall& b = clients->soniox->calls[1];
    for (const BatchCall& call : {a, b}) {
        EXPECT_EQ(QFileInfo(call.file).absolutePath(), runtime.temporaryFolder());
        EXPECT_TRUE(QFileInfo(call.file).fileName().startsWith("veskara-"));
        // Read and write for the owner alone, as the file holds the sound of a meeting.
        EXPECT_EQ(call.mode, 0600);
        EXPECT_EQ(call.tag, ownSystem);
    }
    EXPECT_NE(a.file, b.file) << "two meetings at once never share a file";
    EXPECT_EQ(runtime.temporaryFiles().size(), 2);

    clients->soniox->release();
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(settle(second));
    // The files may be removed a little after the state has changed, so the test waits for the
    // empty folder instead of checking it once.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return runtime.temporaryFiles().isEmpty(); }));
}

} // namespace
} // namespace septest

namespace septest {
namespace {

TEST_F(SeparationTest, ViewsReadTheStatesAndAnEqualMapNotifiesNobody) {
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    int notified = 0;
    QObject::connect(&separation(), &SpeakerSeparation::statesChanged, [&] { ++notified; });
    const QHash<QUuid, State> states{{a, State::running("Soniox wird vorbereitet …")},
                                     {b, State::failed("Kein API-Key für Soniox.")}};
    separation().setStates(states);
    EXPECT_EQ(notified, 1);
    // A separate map with equal contents. The signal depends on the values, so views are not
    // refreshed for nothing.
    separation().setStates(QHash<QUuid, State>(states));
    EXPECT_EQ(notified, 1);

    const QString ta = a.toString(QUuid::WithoutBraces), tb = b.toString(QUuid::WithoutBraces);
    EXPECT_EQ(separation().stateKind(ta), "running");
    EXPECT_EQ(separation().stateText(ta), "Soniox wird vorbereitet …");
    EXPECT_TRUE(separation().running(ta));
    EXPECT_EQ(separation().stateKind(tb), "failed");
    EXPECT_FALSE(separation().running(tb));
    // An unknown meeting reads as an empty kind and is no error.
    EXPECT_EQ(separation().stateKind(QUuid::createUuid().toString()), "");
    // Running is the case, whatever the text.
    separation().setStates({{a, State::running("")}});
    EXPECT_TRUE(separation().isRunning(a));
    // setStates replaces the whole map, so b, which is absent from the new one, has lost its
    // state.
    EXPECT_FALSE(separation().isRunning(b));
    EXPECT_EQ(notified, 2);
}

} // namespace
} // namespace septest
