#include "AudioCapture/CAFWriter.h"
#include "RecorderFixture.h"
#include "Storage/Reports/MeetingDiagnostics.h"

using namespace recordertest;
using namespace std::chrono_literals;
using Phase = RecorderController::PhaseKind;

namespace {

std::vector<std::int16_t> silence(std::size_t count) {
    return std::vector<std::int16_t>(count, 0);
}

} // namespace

TEST_F(RecorderTest, StartWritesTheMeetingWithBothTracksAndAppliesTheDraftFiling) {
    storeKey("soniox", "key-1");
    const storage::Area area = db().createArea("Kunden");
    const storage::Tag tag = db().tag("Wichtig");
    recorder().setMeetingTitle("Planung");
    recorder().setDraftAreaId(area.id);
    recorder().setDraftTagIDs({tag.id});
    recorder().setNextStartSource(storage::MeetingDiagnostics::StartSource::hint);
    startRecording();

    const QUuid id = capture().manifest.id;
    ASSERT_EQ(recorder().currentMeetingID(), id);
    const auto document = db().meetingDocument(id);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->meeting.title, "Planung");
    EXPECT_EQ(document->meeting.status, storage::Meeting::Status::recording);
    EXPECT_EQ(document->meeting.liveProvider, "soniox");
    EXPECT_EQ(document->meeting.areaId, area.id);
    ASSERT_EQ(document->tracks.size(), 2);
    EXPECT_EQ(document->tracks[0].kind, "mic");
    EXPECT_EQ(document->tracks[0].filePath, store.fileURL(id, TrackKind::mic));
    EXPECT_EQ(document->tracks[1].kind, "system");
    EXPECT_EQ(db().diagnostics(id)->startSource, storage::MeetingDiagnostics::StartSource::hint);
    EXPECT_FALSE(recorder().draftAreaId());
    EXPECT_TRUE(recorder().draftTagIDs().isEmpty());
    EXPECT_EQ(recorder().startedAt(), capture().manifest.startedAt);

    // Samples go straight to each track's engine, which was started with the user's key.
    EXPECT_EQ(engine(TrackKind::mic).kind, "soniox");
    EXPECT_TRUE(engine(TrackKind::mic).started);
    const auto block = silence(1600);
    capture().callbacks.samples(TrackKind::system, block);
    EXPECT_EQ(engine(TrackKind::system).samples(), 1600);
    EXPECT_EQ(engine(TrackKind::mic).samples(), 0);
}

TEST_F(RecorderTest, TwoStartsBackToBackMakeOneRecording) {
    storeKey("soniox", "key-1");
    recorder().toggle();
    recorder().toggle();
    recorder().hotKeyPressed({});
    ASSERT_TRUE(waitForPhase(Phase::recording));
    settle();
    EXPECT_EQ(scripts.size(), 1u);
    EXPECT_EQ(engines(TrackKind::mic).size(), 1u);
}

TEST_F(RecorderTest, UnconfirmedConsentParksTheStartUntilConfirmed) {
    defaults->setValue("recordingConsentConfirmed", false);
    int shown = 0;
    recorder().showMainWindow = [&] { ++shown; };
    recorder().toggle();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return recorder().consentNoticeShown(); }));
    EXPECT_EQ(recorder().phaseKind(), Phase::idle);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(scripts.empty());

    recorder().cancelConsent();
    EXPECT_FALSE(recorder().consentNoticeShown());
    recorder().toggle();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return recorder().consentNoticeShown(); }));
    EXPECT_EQ(shown, 2) << "the next start shows the notice again";

    recorder().confirmConsentAndStart();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    EXPECT_TRUE(defaults->value("recordingConsentConfirmed").toBool());
}

TEST_F(RecorderTest, WithoutKeyOrAccountBothTracksRecordWithoutLiveTranscript) {
    startRecording();
    const auto expected =
        LiveConnectionStatus::failed("Kein API-Key für Soniox. Trag ihn in den Einstellungen ein.");
    EXPECT_EQ(recorder().liveStatus().at(TrackKind::mic), expected);
    EXPECT_EQ(recorder().liveStatus().at(TrackKind::system), expected);
    // Both could not be set up: their notices lead to the settings.
    EXPECT_EQ(recorder().liveSetupFailures(), (std::set<TrackKind>{TrackKind::mic, TrackKind::system}));
    EXPECT_TRUE(made.empty());
    const auto block = silence(160);
    capture().callbacks.samples(TrackKind::mic, block); // dropped, no engine
    EXPECT_TRUE(recorder().currentMeetingID());
}

TEST_F(RecorderTest, CaptureThatDoesNotStartEndsTheTranscribersAndWritesNothing) {
    storeKey("soniox", "key-1");
    recorder(); // the session's script is made at the start; fail it from the first one on
    scripts.push_back(std::make_shared<CaptureScript>());
    scripts.back()->failStart = true;
    scripts.back()->failures = {{TrackKind::mic, "kein Mikrofon"}, {TrackKind::system, "kein Ausgang"}};
    recorder().toggle();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return recorder().startError().has_value(); }));
    ASSERT_TRUE(waitForPhase(Phase::idle));
    EXPECT_EQ(recorder().trackFailures().at(TrackKind::system), "kein Ausgang");
    EXPECT_EQ(finishLog, (QStringList{"soniox mic", "soniox system"}));
    EXPECT_FALSE(recorder().currentMeetingID());
    EXPECT_TRUE(db().meetingList().isEmpty());
}

TEST_F(RecorderTest, OneTrackFailingStillRecordsBothTrackRows) {
    storeKey("soniox", "key-1");
    recorder();
    scripts.push_back(std::make_shared<CaptureScript>());
    scripts.back()->failures = {{TrackKind::system, "Kein Ausgabegerät"}};
    startRecording();
    EXPECT_EQ(recorder().trackFailures(),
              (std::map<TrackKind, QString>{{TrackKind::system, "Kein Ausgabegerät"}}));
    EXPECT_EQ(db().meetingDocument(capture().manifest.id)->tracks.size(), 2);
}

// A recording whose meeting row cannot be written keeps its manifest open for the next start
// of the application, which registers it; the user is told so.
TEST_F(RecorderTest, RecordingWithoutMeetingRowIsRegisteredAtTheNextStart) {
    storeKey("soniox", "key-1");
    db().writer().write([](sql::Connection& c) {
        c.execute(
            "CREATE TRIGGER refuseMeeting BEFORE INSERT ON meeting BEGIN SELECT RAISE(ABORT, 'voll'); END");
    });
    recorder().setMeetingTitle("Rückblick");
    startRecording();
    EXPECT_FALSE(recorder().currentMeetingID());
    ASSERT_EQ(recorder().messages().size(), 1);
    EXPECT_TRUE(recorder().messages()[0].startsWith("Meeting konnte nicht gespeichert werden: "));
    EXPECT_TRUE(recorder().messages()[0].endsWith(". Die Aufnahme läuft trotzdem."));
    const QUuid id = capture().manifest.id;
    clock.advance(30s);
    stopRecording();
    EXPECT_EQ(store.load(id).state, RecordingManifest::State::recording) << "left for the recovery";
    EXPECT_TRUE(recorder().messages().last().contains("nächsten Start"));

    db().writer().write([](sql::Connection& c) { c.execute("DROP TRIGGER refuseMeeting"); });
    recorder_.reset();
    // What the sound server would have written meanwhile.
    for (TrackKind kind : audiocapture::allTrackKinds) {
        audiocapture::CAFWriter writer(store.fileURL(id, kind));
        writer.append(std::vector<std::int16_t>(30 * 16000, 300));
    }
    auto next = restart();
    EXPECT_EQ(next->recoveredCount(), 1);
    const auto meeting = db().meeting(id);
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->status, storage::Meeting::Status::interrupted);
    EXPECT_EQ(store.load(id).state, RecordingManifest::State::interrupted);
}

TEST(TrackOffsetsTest, FirstBufferPlacesTheTrackOnTheSessionTimeLine) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    struct Case {
        qint64 arrivalMs;
        qint64 count;
        qint64 offset;
    };
    for (const Case& c : {Case{1000, 1600, 900}, Case{50, 1600, 0}, Case{120, 0, 120}}) {
        TrackOffsets offsets;
        offsets.noteFirstSamples(TrackKind::mic, c.count,
                                 start.addMSecs(c.arrivalMs)); // before the start: nothing
        EXPECT_EQ(offsets.offset(TrackKind::mic), 0);
        offsets.setStart(start);
        offsets.noteFirstSamples(TrackKind::mic, c.count, start.addMSecs(c.arrivalMs));
        offsets.noteFirstSamples(TrackKind::mic, 1600, start.addMSecs(c.arrivalMs + 5000));
        EXPECT_EQ(offsets.offset(TrackKind::mic), c.offset) << c.arrivalMs;
        EXPECT_EQ(offsets.offset(TrackKind::system), 0);
    }
}

// The session places a track's first frame better than the arrival of its first buffer can (a
// server that delivers late, a held-up capture thread): that placement is the track's offset, for
// the live lines as for the stored track, and a later, earlier placement replaces it.
TEST_F(RecorderTest, TheSessionsPlacementOfTheFirstFrameIsTheTracksOffset) {
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    const QDateTime start = capture().manifest.startedAt;
    ASSERT_TRUE(capture().callbacks.started);
    clock.advance(3s); // the first buffer comes late; by its arrival the track would start at 2.9 s
    capture().callbacks.started(TrackKind::system, start.addMSecs(2500));
    capture().callbacks.samples(TrackKind::system, std::vector<std::int16_t>(1600, 1));
    capture().callbacks.started(TrackKind::system, start.addMSecs(1800)); // the backlog showed it
    engine(TrackKind::system).final(500, 1400, "guten morgen");
    clock.advance(RecorderController::persistDelay);
    const QList<storage::Segment> rows = segments(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].startMs, 2300);
    clock.advance(20s);
    stopRecording();
}
