#include "App/Sources/Summaries/Summaries.h"
#include "RecorderFixture.h"
#include "Storage/Reports/MeetingDiagnostics.h"

#include <QDir>
#include <QFile>

using namespace recordertest;
using namespace std::chrono_literals;
using Phase = RecorderController::PhaseKind;
using storage::MeetingDiagnostics;

namespace {

class CountingSteps : public Summaries {
public:
    CountingSteps(std::shared_ptr<storage::AppDatabase> database, MirrorWriter& mirror,
                  TranscriptionSettings& settings)
        : Summaries(std::move(database), mirror, settings, nullptr) {}
    void runAfterMeeting(const QUuid& id) override { ran.append(id); }
    QList<QUuid> ran;
};

class Separation : public AfterMeetingSeparation {
public:
    explicit Separation(TranscriptionSettings& settings) : settings_(settings) {}
    void runAfterMeeting(const QUuid& id) override { ran.append(id); }
    TranscriptionSettings& settings() override { return settings_; }
    QList<QUuid> ran;

private:
    TranscriptionSettings& settings_;
};

} // namespace

TEST_F(RecorderTest, FirstPartsShorterThanTenSecondsAreThrownAway) {
    storeKey("soniox", "key-1");
    for (const auto& [length, kept] :
         std::vector<std::pair<std::chrono::milliseconds, bool>>{{9900ms, false}, {10000ms, true}}) {
        SCOPED_TRACE(length.count());
        startRecording();
        const QUuid id = *recorder().currentMeetingID();
        capture().frames = {{TrackKind::mic, 160'008}, {TrackKind::system, 158'400}};
        clock.advance(length);
        stopRecording();
        EXPECT_EQ(db().meeting(id).has_value(), kept);
        EXPECT_EQ(QDir(store.folder(id)).exists(), kept);
        EXPECT_EQ(recorder().resumeWindow().has_value(), kept);
        if (!kept) continue;
        const auto document = db().meetingDocument(id);
        EXPECT_EQ(document->meeting.status, storage::Meeting::Status::finished);
        EXPECT_EQ(document->meeting.endedAt, capture().manifest.endedAt);
        ASSERT_EQ(document->tracks.size(), 2);
        EXPECT_EQ(document->tracks[0].durationMs, 10000);
        EXPECT_EQ(document->tracks[1].durationMs, 9900);
        EXPECT_EQ(recorder().lastFinishedMeetingID(), id);
        ASSERT_TRUE(document->meeting.mirrorPath);
        EXPECT_TRUE(QFile::exists(*document->meeting.mirrorPath));
        EXPECT_EQ(db().diagnostics(id)->endSource, MeetingDiagnostics::EndSource::manual);
    }
}

// Under ten seconds, what the user wrote during the recording is not thrown away: such a recording
// goes to the trash with it. Only one without a typed title or notes is deleted. Either way a
// notice says what happened.
TEST_F(RecorderTest, AShortRecordingWithATypedTitleOrNotesGoesToTheTrash) {
    const QString dropped = "Die Aufnahme war kürzer als 10 Sekunden und wurde verworfen.";
    const QString trashed =
        "Die Aufnahme war kürzer als 10 Sekunden. Weil sie Titel oder Notizen enthält, liegt sie im Papierkorb.";
    const struct {
        QString title, notes;
        bool kept;
    } cases[] = {{"", "", false}, {"  ", "\n", false}, {"Kundentermin Meyer", "", true}, {"", "Budget klären", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.title + "|" + c.notes).toStdString());
        startRecording();
        const QUuid id = *recorder().currentMeetingID();
        recorder().setMeetingTitle(c.title);
        recorder().setMeetingNotes(c.notes);
        clock.advance(4s);
        stopRecording();
        EXPECT_EQ(recorder().messages().count(c.kept ? trashed : dropped), 1) << recorder().messages().join(" / ").toStdString();
        EXPECT_FALSE(recorder().resumeWindow());
        const auto meeting = db().meeting(id);
        ASSERT_EQ(meeting.has_value(), c.kept);
        EXPECT_EQ(QDir(store.folder(id)).exists(), c.kept) << "the audio goes with the meeting";
        clock.advance(5s); // past the mirror's wait
        EXPECT_TRUE(QDir(mirrorRoot).entryList(QDir::Files).isEmpty()) << "no file of a meeting in the trash";
        if (!c.kept) continue;
        EXPECT_TRUE(meeting->deletedAt);
        EXPECT_EQ(meeting->title, c.title);
        EXPECT_EQ(meeting->notes, c.notes);
        EXPECT_FALSE(meeting->mirrorPath);
    }
}

// A mirror path read from the library is deleted only inside the mirror's folder.
TEST_F(RecorderTest, ShortRecordingDeletesNoFileOutsideTheMirror) {
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    const QString foreign = dir.file("elsewhere.md");
    testsupport::writeFile(foreign, "fremd");
    const QString own = mirrorRoot + "/kurz.md";
    QDir().mkpath(mirrorRoot);
    testsupport::writeFile(own, "eigen");
    db().setMirrorPath(foreign, id);
    clock.advance(3s);
    stopRecording();
    EXPECT_FALSE(db().meeting(id));
    EXPECT_TRUE(QFile::exists(foreign));

    startRecording();
    db().setMirrorPath(own, *recorder().currentMeetingID());
    clock.advance(3s);
    stopRecording();
    EXPECT_FALSE(QFile::exists(own));
}

TEST_F(RecorderTest, StopWaitsEightSecondsForAnEngineThatNeverFinishes) {
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    engine(TrackKind::mic).holdFinish = true;
    clock.advance(20s);
    bool done = false;
    recorder().stop([&] { done = true; });
    settle();
    EXPECT_EQ(recorder().phaseKind(), Phase::finishing);
    clock.advance(7999ms);
    settle();
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return done; }));
    EXPECT_EQ(recorder().phaseKind(), Phase::idle);
    EXPECT_TRUE(db().diagnostics(id)->liveDropped);
}

TEST_F(RecorderTest, StopWithoutSessionChangesNothingAndEndSourcesReset) {
    recorder().setNextEndSource(MeetingDiagnostics::EndSource::detected);
    stopRecording();
    EXPECT_EQ(recorder().nextEndSource(), MeetingDiagnostics::EndSource::detected);
    startRecording();
    const QUuid first = *recorder().currentMeetingID();
    clock.advance(15s);
    stopRecording();
    EXPECT_EQ(db().diagnostics(first)->endSource, MeetingDiagnostics::EndSource::detected);
    recorder().closeResumeWindow(false);
    startRecording();
    const QUuid second = *recorder().currentMeetingID();
    clock.advance(15s);
    stopRecording();
    EXPECT_EQ(db().diagnostics(second)->endSource, MeetingDiagnostics::EndSource::manual);
}

TEST_F(RecorderTest, TitleAndNotesTypedWhileRecordingAreSavedAndNotOverwritten) {
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    for (const char* text : {"P", "Pl", "Pla", "Plan", "Plans"}) {
        recorder().setMeetingTitle(text);
        clock.advance(100ms);
    }
    EXPECT_EQ(db().meeting(id)->title, "");
    clock.advance(899ms);
    EXPECT_EQ(db().meeting(id)->title, "");
    clock.advance(1ms);
    EXPECT_EQ(db().meeting(id)->title, "Plans");
    EXPECT_EQ(mirror->pending(), QList<QUuid>{id});
    recorder().setMeetingNotes("Notiz");
    clock.advance(12s);
    stopRecording();
    EXPECT_EQ(db().meeting(id)->notes, "Notiz");
    EXPECT_EQ(db().meeting(id)->title, "Plans");
    EXPECT_EQ(recorder().meetingTitle(), "");
}

TEST_F(RecorderTest, ResumeWindowContinuesWithinTenSecondsElseRunsTheAfterMeetingSteps) {
    CountingSteps steps(database, *mirror, settings());
    recorder().summaries = &steps;
    for (const auto& [wait, continues] :
         std::vector<std::pair<std::chrono::milliseconds, bool>>{{9900ms, true}, {10000ms, false}}) {
        SCOPED_TRACE(wait.count());
        steps.ran.clear();
        startRecording();
        const QUuid id = *recorder().currentMeetingID();
        clock.advance(20s);
        stopRecording();
        clock.advance(wait);
        bool done = false;
        recorder().resumeJustStopped([&] { done = true; });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return done; }));
        if (continues) {
            EXPECT_EQ(recorder().phaseKind(), Phase::recording);
            EXPECT_EQ(recorder().currentMeetingID(), id);
            EXPECT_TRUE(steps.ran.isEmpty());
            clock.advance(3s);
            stopRecording(); // a short continuation is kept
            EXPECT_TRUE(db().meeting(id));
            recorder().closeResumeWindow(false);
        } else {
            EXPECT_EQ(recorder().phaseKind(), Phase::idle);
            EXPECT_EQ(steps.ran, QList<QUuid>{id});
        }
    }
}

TEST_F(RecorderTest, AfterMeetingStepsStartSeparationWhenItRunsAfterEachMeeting) {
    storeKey("soniox", "key-1");
    CountingSteps steps(database, *mirror, settings());
    Separation separation(settings());
    recorder().summaries = &steps;
    recorder().separation = &separation;
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    clock.advance(20s);
    stopRecording();
    clock.advance(10s);
    EXPECT_EQ(separation.ran, QList<QUuid>{id});
    EXPECT_TRUE(steps.ran.isEmpty());

    settings().setBatchAfterMeeting(false);
    startRecording();
    const QUuid second = *recorder().currentMeetingID();
    clock.advance(20s);
    stopRecording();
    // A new recording closes the open window with its steps.
    startRecording();
    EXPECT_EQ(steps.ran, QList<QUuid>{second});
}

TEST_F(RecorderTest, ContinuedPartIsPlacedAfterTheMeetingStartWithAResumeMarker) {
    const QDateTime start = clock.now().addSecs(-600);
    const QUuid id = storedMeeting(start, 300, "Weekly");
    resumeMeeting(id);
    ASSERT_EQ(recorder().phaseKind(), Phase::recording);
    EXPECT_EQ(recorder().meetingTitle(), "Weekly");
    EXPECT_EQ(capture().manifest.partOf, id);
    const auto rows = segments(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].startMs, 600'000);
    EXPECT_EQ(rows[0].provider, "gap");
    EXPECT_EQ(db().diagnostics(id)->startSource, MeetingDiagnostics::StartSource::resumed);
    clock.advance(3s);
    stopRecording();
    EXPECT_EQ(db().meeting(id)->endedAt, clock.now());
    EXPECT_EQ(db().meeting(id)->status, storage::Meeting::Status::finished);
}

TEST_F(RecorderTest, WatcherContinuesOnlyARecentlyInterruptedMeeting) {
    struct Case {
        std::chrono::seconds ago;
        storage::Meeting::Status status;
        bool continues;
    };
    for (const Case& c : {Case{120s, storage::Meeting::Status::interrupted, true},
                          Case{240s, storage::Meeting::Status::interrupted, false},
                          Case{120s, storage::Meeting::Status::finished, false}}) {
        SCOPED_TRACE(c.ago.count());
        const QUuid id = storedMeeting(clock.now().addSecs(-c.ago.count() - 60), 60);
        db().endMeeting(id, clock.now().addSecs(-c.ago.count()), c.status, {});
        std::optional<bool> continued;
        recorder().startOrContinueRecent([&](bool value) { continued = value; });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return continued.has_value(); }));
        EXPECT_EQ(*continued, c.continues);
        EXPECT_EQ(recorder().currentMeetingID() == id, c.continues);
        clock.advance(20s);
        stopRecording();
        recorder().closeResumeWindow(false);
        clock.advance(10min);
    }
}

TEST_F(RecorderTest, SwitchStopsAndStartsANewMeetingWithItsSources) {
    startRecording();
    const QUuid first = *recorder().currentMeetingID();
    clock.advance(20s);
    bool done = false;
    recorder().switchToNewMeeting([&] { done = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return done; }));
    ASSERT_EQ(recorder().phaseKind(), Phase::recording);
    const QUuid second = *recorder().currentMeetingID();
    EXPECT_NE(first, second);
    EXPECT_EQ(db().diagnostics(first)->endSource, MeetingDiagnostics::EndSource::switched);
    EXPECT_EQ(db().diagnostics(second)->startSource, MeetingDiagnostics::StartSource::switched);
}

TEST_F(RecorderTest, MergeMovesTheSessionsAndRefusesTheMeetingBeingRecorded) {
    const QUuid source = storedMeeting(clock.now().addSecs(-3600), 600, "A");
    const QUuid target = storedMeeting(clock.now().addSecs(-7200), 600, "B");
    RecordingManifest part;
    part.id = QUuid::createUuid();
    part.startedAt = clock.now().addSecs(-2000);
    part.endedAt = clock.now().addSecs(-1900);
    part.state = RecordingManifest::State::finished;
    part.partOf = source;
    store.save(part);
    QDir().mkpath(mirrorRoot);
    const QString mirrorFile = mirrorRoot + "/a.md";
    testsupport::writeFile(mirrorFile, "a");
    db().setMirrorPath(mirrorFile, source);

    resumeMeeting(target);
    EXPECT_THROW(recorder().merge(source, target), RecorderController::MergeError);
    EXPECT_TRUE(db().meeting(source));
    clock.advance(3s);
    stopRecording();

    recorder().merge(source, target);
    EXPECT_FALSE(db().meeting(source));
    EXPECT_FALSE(QFile::exists(mirrorFile));
    QList<QUuid> parts;
    for (const RecordingManifest& manifest : store.parts(target))
        parts.append(manifest.id);
    EXPECT_TRUE(parts.contains(source));
    EXPECT_TRUE(parts.contains(part.id));
}

// A manifest that cannot be relabelled leaves both meetings and every session as they were.
TEST_F(RecorderTest, MergeWhoseManifestCannotBeSavedChangesNothing) {
    const QUuid source = storedMeeting(clock.now().addSecs(-3600), 600, "A");
    const QUuid target = storedMeeting(clock.now().addSecs(-7200), 600, "B");
    RecordingManifest part;
    part.id = QUuid::createUuid();
    part.startedAt = clock.now().addSecs(-2000);
    part.endedAt = clock.now().addSecs(-1900);
    part.state = RecordingManifest::State::finished;
    part.partOf = source;
    store.save(part);
    int saves = 0;
    recorder().manifestSaver = [&](const RecordingManifest& manifest) {
        if (++saves == 2)
            throw audiocapture::AudioCaptureError(audiocapture::AudioCaptureError::Kind::storeFailed);
        store.save(manifest);
    };
    EXPECT_THROW(recorder().merge(source, target), audiocapture::AudioCaptureError);
    EXPECT_TRUE(db().meeting(source));
    EXPECT_TRUE(db().meeting(target));
    EXPECT_EQ(store.load(source).partOf, std::nullopt);
    EXPECT_EQ(store.load(part.id).partOf, source);
    for (const RecordingManifest& manifest : store.parts(target))
        EXPECT_EQ(manifest.id, target);
}

TEST_F(RecorderTest, HotKeyStopsOnlyWithTheMainWindowInFront) {
    int notes = 0;
    const auto showNote = [&] { ++notes; };
    bool mainInFront = false;
    recorder().mainWindowIsKey = [&] { return mainInFront; };
    recorder().hotKeyPressed(showNote);
    EXPECT_EQ(notes, 1);
    ASSERT_TRUE(waitForPhase(Phase::recording));
    recorder().hotKeyPressed(showNote);
    settle();
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);
    mainInFront = true;
    clock.advance(20s);
    recorder().hotKeyPressed(showNote);
    ASSERT_TRUE(waitForPhase(Phase::idle));
    EXPECT_EQ(notes, 2);
}
