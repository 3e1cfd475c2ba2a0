#include "AudioCapture/CAFWriter.h"
#include "RecorderFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

using namespace recordertest;
using namespace std::chrono_literals;

namespace {

// A session folder as a crash leaves it: manifest still recording, track files of `frames`.
RecordingManifest interrupted(const RecordingStore& store, const QDateTime& start,
                              std::optional<QUuid> partOf, std::int64_t frames) {
    RecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.startedAt = start;
    manifest.partOf = partOf;
    manifest.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, std::nullopt},
                       {TrackKind::system, "system.caf", std::nullopt, std::nullopt}};
    store.save(manifest);
    for (TrackKind kind : audiocapture::allTrackKinds) {
        audiocapture::CAFWriter writer(store.fileURL(manifest.id, kind));
        writer.appendSilence(kind == TrackKind::mic ? frames : frames / 2);
    }
    return manifest;
}

// A line of transcript: the meeting's audio has been heard.
void transcribe(storage::AppDatabase& database, const QUuid& meetingId) {
    storage::Segment segment;
    segment.id = QUuid::createUuid();
    segment.meetingId = meetingId;
    segment.trackKind = QStringLiteral("system");
    segment.endMs = 1000;
    segment.text = QStringLiteral("Guten Morgen");
    segment.provider = QStringLiteral("soniox");
    database.insert(segment);
}

} // namespace

TEST_F(RecorderTest, InterruptedSessionsBecomeInterruptedMeetings) {
    const QDateTime start = clock.now().addSecs(-3600);
    const RecordingManifest orphan = interrupted(store, start, std::nullopt, 16000 * 30);
    const QUuid parent = storedMeeting(start.addSecs(-7200), 600);
    const RecordingManifest part = interrupted(store, start.addSecs(-3000), parent, 16000 * 5);
    recorder();
    EXPECT_EQ(recorder().recoveredCount(), 2);
    const auto document = db().meetingDocument(orphan.id);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->meeting.title, "");
    EXPECT_EQ(document->meeting.status, storage::Meeting::Status::interrupted);
    EXPECT_EQ(document->meeting.endedAt, start.addSecs(30));
    ASSERT_EQ(document->tracks.size(), 2);
    EXPECT_EQ(document->tracks[0].durationMs, 30'000);
    const auto continued = db().meeting(parent);
    EXPECT_EQ(continued->status, storage::Meeting::Status::interrupted);
    EXPECT_EQ(continued->endedAt, start.addSecs(-3000 + 5));
    EXPECT_TRUE(db().meetingDocument(parent)->tracks.isEmpty());
    EXPECT_TRUE(continued->mirrorPath);
}

// The start offsets a session saved with its first buffers survive the crash: the recovered tracks
// keep them, and the meeting ends where its last track ends on the time line.
TEST_F(RecorderTest, RecoveredTracksKeepTheirStartOffsetsAndEndWithTheLastOne) {
    const QDateTime start = clock.now().addSecs(-3600);
    RecordingManifest manifest = interrupted(store, start, std::nullopt, 16000 * 30);
    manifest.tracks[0].startOffsetMs = 811;
    manifest.tracks[1].startOffsetMs = 2106;
    store.save(manifest);
    recorder();
    const auto document = db().meetingDocument(manifest.id);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->tracks.size(), 2);
    for (const auto& track : document->tracks)
        EXPECT_EQ(track.startOffsetMs, track.kind == "mic" ? 811 : 2106) << track.kind.toStdString();
    // mic: 0.811 + 30 s; system: 2.106 + 15 s
    EXPECT_EQ(document->meeting.endedAt, start.addMSecs(30'811));
    EXPECT_EQ(store.load(manifest.id).endedAt, start.addMSecs(30'811));
}

TEST_F(RecorderTest, TerminationStoresTheRunningMeetingAsInterrupted) {
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    recorder().setMeetingNotes("bis hierher");
    clock.advance(42s);
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    const auto meeting = db().meeting(id);
    EXPECT_EQ(meeting->status, storage::Meeting::Status::interrupted);
    EXPECT_EQ(meeting->endedAt, clock.now());
    EXPECT_EQ(meeting->notes, "bis hierher");
    EXPECT_TRUE(meeting->mirrorPath);
    EXPECT_FALSE(recorder().hasSession());
}

TEST_F(RecorderTest, RetentionDeletesOldAudioOncePerMeetingAndNeverTheRunningSession) {
    settings().setAudioRetentionDays(1);
    recorder();
    const QDateTime old = clock.now().addDays(-3);
    const QUuid meeting = storedMeeting(old, 600);
    transcribe(db(), meeting);
    RecordingManifest part;
    part.id = QUuid::createUuid();
    part.startedAt = old.addSecs(1200);
    part.endedAt = old.addSecs(1300);
    part.state = RecordingManifest::State::finished;
    part.partOf = meeting;
    store.save(part);
    recorder().setRetentionMessage(QString("früher"));
    startRecording();
    const QUuid running = capture().manifest.id;
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    clock.advance(std::chrono::hours(1));
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(recorder().retentionMessage());
    // The month by its name ("14. Nov. 2023, 23:13"); Qt's own locale data as the second opinion.
    EXPECT_EQ(recorder().retentionMessage(),
              "Audio von einem Meeting wurde am " +
                  german.toString(clock.now().toLocalTime(), QStringLiteral("d. MMM yyyy, HH:mm")) + " gelöscht.");
    EXPECT_TRUE(db().meeting(meeting)->audioDeletedAt);
    EXPECT_TRUE(store.load(part.id).audioDeletedAt);
    EXPECT_FALSE(store.load(running).audioDeletedAt);
    recorder().setRetentionMessage(QString("gelesen"));
    recorder().purgeExpiredAudio(clock.now());
    EXPECT_EQ(recorder().retentionMessage(), "gelesen") << "a run that deletes nothing leaves the text";
}

// The retention counts from when the audio came into the library: a file recorded 12 days ago and
// imported today keeps its audio at the next start and at the hourly runs. And the only audio of a
// meeting without a transcript waits for one, however old it is.
TEST_F(RecorderTest, RetentionCountsFromTheImportAndKeepsAudioThatWaitsForItsTranscript) {
    settings().setAudioRetentionDays(7);
    const auto withAudio = [&](const QUuid& id) {
        for (TrackKind kind : audiocapture::allTrackKinds)
            audiocapture::CAFWriter(store.fileURL(id, kind)).appendSilence(1600);
    };
    const QUuid imported = storedMeeting(clock.now().addDays(-12), 60, QStringLiteral("import-giraffe"));
    transcribe(db(), imported);
    RecordingManifest manifest = store.load(imported);
    manifest.receivedAt = clock.now();
    store.save(manifest);
    withAudio(imported);
    const QUuid waiting = storedMeeting(clock.now().addDays(-12), 60, QStringLiteral("ohne Transkript"));
    withAudio(waiting);
    const QUuid heard = storedMeeting(clock.now().addDays(-12), 60, QStringLiteral("gehört"));
    transcribe(db(), heard);
    withAudio(heard);

    const auto kept = [&](const QUuid& id) {
        return !db().meeting(id)->audioDeletedAt && !store.load(id).audioDeletedAt &&
               QFile::exists(store.fileURL(id, TrackKind::system));
    };
    recorder(); // the run at the start
    EXPECT_TRUE(kept(imported));
    EXPECT_TRUE(kept(waiting));
    EXPECT_FALSE(kept(heard));
    clock.advance(std::chrono::hours(1));
    const auto next = restart(); // the next start, an hour later
    EXPECT_TRUE(kept(imported));
    EXPECT_TRUE(kept(waiting));
    // Once its transcript is there, the waiting audio goes at the next run; the imported one a week
    // after its import.
    transcribe(db(), waiting);
    clock.advance(std::chrono::hours(1));
    EXPECT_FALSE(kept(waiting));
    EXPECT_TRUE(kept(imported));
    clock.advance(std::chrono::days(7));
    EXPECT_FALSE(kept(imported));
}

TEST_F(RecorderTest, LanguageBadgeFollowsTheSettingWhenIdleAndTheEngineWhileRecording) {
    EXPECT_FALSE(recorder().languageBadge());
    settings().setLiveProvider(TranscriptionProvider::apple);
    EXPECT_EQ(recorder().languageBadge(), "DE");
    for (const auto& [from, to] :
         std::vector<std::pair<QString, QString>>{{"de", "en"}, {"en", "de"}, {"fr", "de"}}) {
        settings().setAppleLanguage(from);
        recorder().toggleAppleLanguage();
        EXPECT_EQ(settings().appleLanguage(), to);
    }
    startRecording();
    EXPECT_EQ(engine(TrackKind::mic).locale, "de-DE");
    settings().setLiveProvider(TranscriptionProvider::soniox);
    EXPECT_EQ(recorder().languageBadge(), "DE");
    recorder().toggleAppleLanguage();
    EXPECT_EQ(engine(TrackKind::mic).locale, "en-US");
    EXPECT_EQ(engine(TrackKind::system).locale, "en-US");
    EXPECT_EQ(engines(TrackKind::mic).size(), 2u);
}

// After one track fell back to the device, switching the recogniser's language replaces that
// track's engine only; the track still streaming keeps its connection.
TEST_F(RecorderTest, LanguageToggleLeavesTheStreamingTrackAlone) {
    signIn();
    startRecording();
    ScriptedTranscriber& system = engine(TrackKind::system);
    engine(TrackKind::mic).status(LiveConnectionStatus::failed("Soniox: HTTP 429 fair_use_limit"));
    ASSERT_EQ(engine(TrackKind::mic).kind, "apple");
    EXPECT_EQ(recorder().languageBadge(), "DE");
    recorder().toggleAppleLanguage();
    settle();
    EXPECT_EQ(engine(TrackKind::mic).locale, "en-US");
    EXPECT_EQ(&engine(TrackKind::system), &system);
    EXPECT_FALSE(system.finishCalled);
    const std::vector<std::int16_t> samples(160, 1);
    capture().callbacks.samples(TrackKind::system, samples);
    EXPECT_EQ(system.samples(), 160);
}

// PocketSphinx without a German model: the recording starts with no live engine and the badge says
// "DE"; switching to English starts the recogniser on both tracks at once, switching back ends it
// again and says why, and the badge stays to switch with.
TEST_F(RecorderTest, LanguageToggleStartsTheRecogniserThatHadNoModelForTheLanguage) {
    appleLocales = [] { return QStringList{"en-US"}; };
    settings().setLiveProvider(TranscriptionProvider::apple);
    settings().setAppleLanguage("de");
    startRecording();
    ASSERT_TRUE(engines(TrackKind::mic).empty());
    ASSERT_EQ(recorder().liveSetupFailures().size(), 2u);
    EXPECT_EQ(recorder().languageBadge(), "DE");

    recorder().toggleAppleLanguage();
    settle();
    EXPECT_EQ(recorder().languageBadge(), "EN");
    for (TrackKind track : audiocapture::allTrackKinds) {
        ASSERT_EQ(engines(track).size(), 1u);
        EXPECT_EQ(engine(track).locale, "en-US");
        EXPECT_TRUE(engine(track).started);
    }
    EXPECT_TRUE(recorder().liveSetupFailures().empty());
    EXPECT_TRUE(recorder().liveStatus().empty()) << "the page no longer says there is no model";
    const std::vector<std::int16_t> samples(160, 1);
    capture().callbacks.samples(TrackKind::system, samples);
    EXPECT_EQ(engine(TrackKind::system).samples(), 160);
    const QUuid id = *recorder().currentMeetingID();
    engine(TrackKind::system).final(0, 900, "thank you very much");
    clock.advance(RecorderController::persistDelay);
    ASSERT_EQ(segments(id).size(), 1);
    EXPECT_EQ(segments(id)[0].provider, "apple");

    QPointer<ScriptedTranscriber> english = &engine(TrackKind::system);
    recorder().toggleAppleLanguage();
    settle();
    EXPECT_EQ(recorder().languageBadge(), "DE");
    ASSERT_TRUE(english);
    EXPECT_TRUE(english->finishCalled);
    EXPECT_EQ(engines(TrackKind::system).size(), 1u) << "no recogniser that would write English as German";
    EXPECT_EQ(recorder().liveSetupFailures().size(), 2u);
    ASSERT_TRUE(recorder().liveStatus().contains(TrackKind::system));
    EXPECT_EQ(recorder().liveStatus().at(TrackKind::system).kind, LiveConnectionStatus::Kind::failed);
    EXPECT_TRUE(recorder().liveStatus().at(TrackKind::system).text.contains("kein Modell für Deutsch"));
    capture().callbacks.samples(TrackKind::system, samples);
    EXPECT_TRUE(!english || english->samples() == 160) << "the ended engine is sent nothing more";
    clock.advance(20s);
    stopRecording();
}
