#include "App/Sources/Recorder/KeptWrites.h"
#include "AudioCapture/CAFWriter.h"
#include "AudioTools.h"
#include "LockHolder.h"
#include "RecorderFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <sys/stat.h>

using namespace recordertest;
using namespace std::chrono_literals;

namespace {

bool failedNotesNotice(const QStringList& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("Notizen konnten nicht gespeichert werden: "));
    });
}

// Two starts in turn with the library free: the first stores what the quit kept and removes the
// file; the second, over the same folders, must not store any of it again.
template <typename Restart>
bool keptWritesStoredAtTwoStarts(Restart restart, support::ManualClock& clock, const QString& kept) {
    for (int start = 0; start < 2; ++start) {
        const auto next = restart();
        if (!testsupport::processEventsUntil([&] {
                clock.advance(LibraryWrites::pause);
                return !QFileInfo::exists(kept);
            }))
            return false;
    }
    return true;
}

} // namespace

// Title and notes typed while the disk is full are said as not saved and stored by themselves once
// there is space again, tried with a growing pause: while still recording, and after a stop on
// the full disk, which keeps what it could not store.
TEST_F(RecorderTest, WhatIsTypedOnAFullDiskIsStoredOnceThereIsSpaceAgain) {
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "stopped before the space came back" : "still recording");
        audiotest::SmallDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
        keepLibraryOn(disk);
        startRecording();
        const QUuid id = *recorder().currentMeetingID();
        clock.advance(30s);
        disk.fill();
        recorder().setMeetingTitle(QStringLiteral("Planung Q3"));
        recorder().setMeetingNotes(QStringLiteral("Budget prüfen, Termin mit Anna"));
        clock.advance(RecorderController::saveDelay);
        settle();
        EXPECT_TRUE(failedNotesNotice(recorder().messages())) << recorder().messages().join('|').toStdString();
        clock.advance(RecorderController::owedRetryFirst);
        settle();
        EXPECT_NE(db().meeting(id)->notes, QStringLiteral("Budget prüfen, Termin mit Anna")) << "on a full disk?";
        if (stopFirst) stopRecording();
        disk.free();
        ASSERT_TRUE(testsupport::processEventsUntil([&] {
            clock.advance(RecorderController::owedRetryFirst);
            return db().meeting(id)->notes == QStringLiteral("Budget prüfen, Termin mit Anna");
        })) << "the notes were never stored";
        EXPECT_EQ(db().meeting(id)->title, QStringLiteral("Planung Q3"));
        EXPECT_FALSE(failedNotesNotice(recorder().messages())) << "the notice outlived the save";
        EXPECT_FALSE(QFileInfo::exists(store.folder(id) + QStringLiteral("/draft.json")));
        if (!stopFirst) stopRecording();
        recorder_.reset();
        mirror.reset();
        database.reset();
    }
}

// Another program holds the library's lock from the typing to the quit: what the library could not
// take stays beside the session, owner-only, and the next start stores it.
TEST_F(RecorderTest, ADraftTheLibraryDidNotTakeBeforeTheQuitIsStoredAtTheNextStart) {
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    database = storage::AppDatabase::open(path);
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    ASSERT_TRUE(db().meeting(id));
    clock.advance(30s);
    testsupport::LockHolder other(path);
    ASSERT_TRUE(other.locked());
    recorder().setMeetingTitle(QStringLiteral("Planung Q3"));
    recorder().setMeetingNotes(QStringLiteral("Budget prüfen"));
    stopRecording();
    recorder_.reset(); // the quit: what still waits for the lock is dropped
    const QString kept = store.folder(id) + QStringLiteral("/draft.json");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &info), 0) << "the draft was dropped";
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    other.release();
    const std::unique_ptr<RecorderController> next = restart();
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        clock.advance(LibraryWrites::pause);
        return db().meeting(id)->notes == QStringLiteral("Budget prüfen");
    }));
    EXPECT_EQ(db().meeting(id)->title, QStringLiteral("Planung Q3"));
    EXPECT_FALSE(QFileInfo::exists(kept));
}

// The library file is replaced while recording (a restore from a backup, a sync tool): what is
// typed then does not go into the file no later start opens, but beside the session, and the next
// start over the file then in place stores it.
TEST_F(RecorderTest, WhatIsTypedAfterTheLibraryFileWasReplacedIsStoredAtTheNextStart) {
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    database = storage::AppDatabase::open(path);
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    clock.advance(30s);
    // The same library, copied back over itself as a restore would.
    const QString copy = dir.file(QStringLiteral("copy.sqlite"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    recorder().setMeetingNotes(QStringLiteral("Budget prüfen"));
    clock.advance(RecorderController::saveDelay);
    settle();
    EXPECT_TRUE(failedNotesNotice(recorder().messages())) << recorder().messages().join('|').toStdString();
    const QString kept = store.folder(id) + QStringLiteral("/draft.json");
    EXPECT_TRUE(QFileInfo::exists(kept));
    stopRecording();
    recorder_.reset();
    mirror.reset();
    database = storage::AppDatabase::open(path);
    mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot), clock);
    const std::unique_ptr<RecorderController> next = restart();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return db().meeting(id)->notes == QStringLiteral("Budget prüfen"); }));
    EXPECT_FALSE(QFileInfo::exists(kept));
}

// Another program holds the library's lock from mid-recording past the quit: the live lines, the
// gap rows and the diagnostics the library could not take stay beside the session, owner-only,
// and the next start over the free library stores them, once, as they would have been stored.
TEST_F(RecorderTest, WhatTheLiveTranscriptWroteUnderALockPastTheQuitIsStoredAtTheNextStart) {
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    database = storage::AppDatabase::open(path);
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    ScriptedTranscriber& mic = engine(TrackKind::mic);
    ScriptedTranscriber& system = engine(TrackKind::system);
    const auto before = mic.final(0, 400, "vor der sperre", QString("1"));
    clock.advance(RecorderController::persistDelay);
    ASSERT_EQ(segments(id).size(), 1);
    testsupport::LockHolder other(path);
    ASSERT_TRUE(other.locked());
    const auto a = mic.final(1000, 1800, "hallo zusammen", QString("1"));
    const auto b = system.final(2000, 2600, "guten morgen", QString("2"));
    const auto c = system.final(3000, 3600, "wer spricht", QString("3"));
    clock.advance(RecorderController::persistDelay);
    system.say(livetranscription::TranscriptGap{4000, 8000});
    capture().callbacks.gap(TrackKind::mic, 12.3456, 2.9);
    settle();
    clock.advance(30s);
    stopRecording();
    recorder_.reset(); // the quit, the library still locked
    const QString kept = store.folder(id) + QStringLiteral("/writes.json");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &info), 0) << "the library writes were dropped";
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    other.release();
    ASSERT_TRUE(keptWritesStoredAtTwoStarts([this] { return restart(); }, clock, kept))
        << "the kept writes were not stored";
    const QList<storage::Segment> rows = segments(id);
    std::map<QString, storage::Segment> byText;
    for (const storage::Segment& row : rows) {
        EXPECT_FALSE(byText.count(row.text)) << "stored twice: " << row.text.toStdString();
        byText[row.text] = row;
    }
    ASSERT_EQ(rows.size(), 5) << "the lines, the gap row and the line before the lock";
    for (const auto& line : {before, a, b, c}) {
        ASSERT_TRUE(byText.count(line.text)) << line.text.toStdString();
        const storage::Segment& row = byText[line.text];
        EXPECT_EQ(row.id, line.id);
        EXPECT_EQ(row.startMs, line.startMs);
        EXPECT_EQ(row.endMs, line.endMs);
        EXPECT_EQ(row.provider, "soniox");
        EXPECT_EQ(row.trackKind, line.track == TrackKind::mic ? "mic" : "system");
    }
    EXPECT_EQ(byText[a.text].speakerId, byText[before.text].speakerId) << "the user's row on the microphone";
    EXPECT_NE(byText[b.text].speakerId, byText[c.text].speakerId);
    ASSERT_TRUE(byText.count("[Mikrofon gewechselt, 3 s]"));
    EXPECT_EQ(byText["[Mikrofon gewechselt, 3 s]"].startMs, 12345);
    EXPECT_EQ(db().diagnostics(id)->liveGapCount, 1);
    EXPECT_EQ(db().diagnostics(id)->liveGapMs, 4000);
    EXPECT_EQ(db().diagnostics(id)->endSource, storage::MeetingDiagnostics::EndSource::manual);
}

// The lock is held from before the start to past the quit: the meeting, registered by the next
// start from its session, gets the filing chosen before it, how it was started, and its lines.
TEST_F(RecorderTest, AMeetingStartedUnderALockThatOutlastsTheQuitKeepsItsFilingAndLines) {
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    database = storage::AppDatabase::open(path);
    storeKey("soniox", "key-1");
    const storage::Area area = db().createArea("Kunden");
    const storage::Tag tag = db().tag("Wichtig");
    recorder().setDraftAreaId(area.id);
    recorder().setDraftTagIDs({tag.id});
    recorder().setNextStartSource(storage::MeetingDiagnostics::StartSource::hint);
    testsupport::LockHolder other(path);
    ASSERT_TRUE(other.locked());
    startRecording();
    const QUuid id = capture().manifest.id;
    const auto line = engine(TrackKind::system).final(1000, 1800, "guten morgen", QString("1"));
    clock.advance(RecorderController::persistDelay);
    clock.advance(30s);
    stopRecording();
    recorder_.reset();
    ASSERT_TRUE(QFileInfo::exists(store.folder(id) + QStringLiteral("/writes.json")));
    // The audio the sound server would have written (the scripted capture writes none).
    for (TrackKind kind : audiocapture::allTrackKinds) {
        audiocapture::CAFWriter writer(store.fileURL(id, kind));
        writer.append(std::vector<std::int16_t>(30 * 16000, 100));
        writer.finish();
    }

    other.release();
    const std::unique_ptr<RecorderController> next = restart();
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        clock.advance(LibraryWrites::pause);
        return !QFileInfo::exists(store.folder(id) + QStringLiteral("/writes.json"));
    })) << "the kept writes were not stored";
    const auto document = db().meetingDocument(id);
    ASSERT_TRUE(document) << "the meeting was not registered";
    EXPECT_EQ(document->meeting.areaId, area.id);
    EXPECT_EQ(db().diagnostics(id)->startSource, storage::MeetingDiagnostics::StartSource::hint);
    const QList<storage::Segment> rows = segments(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, line.id);
    EXPECT_EQ(rows[0].text, line.text);
    bool tagged = false;
    for (const storage::Tag& t : document->tags) tagged = tagged || t.id == tag.id;
    EXPECT_TRUE(tagged) << "the tag chosen before the start is gone";
}

namespace {

QStringList* resumeWarnings = nullptr;

void catchResumeWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (resumeWarnings) resumeWarnings->append(message);
}

// Both track files of a session with `seconds` of a steady level, as the sound server leaves them.
void writeSessionTracks(const RecordingStore& store, const QUuid& sessionId, int seconds) {
    for (TrackKind kind : audiocapture::allTrackKinds) {
        audiocapture::CAFWriter writer(store.fileURL(sessionId, kind));
        writer.append(std::vector<std::int16_t>(std::size_t(seconds) * 16000, 100));
        writer.finish();
    }
}

} // namespace

// A stopped meeting is continued while another program holds the library's lock, and the lock
// outlasts the quit (after a stop, or with the continued part still recording). The next start
// over the free library leaves the meeting as if the lock had not been there: both parts' audio,
// the continued part's lines and its resume line each stored once, the confirmed speakers open
// again, and the end and state of the continued part.
TEST_F(RecorderTest, AMeetingContinuedUnderALockThatOutlastsTheQuitKeepsItsContinuation) {
    const bool probing = audiotest::missing({"ffprobe"}).isEmpty();
    struct Case {
        bool quitWhileRecording;
        bool lockedAtTheNextStartToo;
        storage::Meeting::Status status;
        const char* name;
    };
    int round = 0;
    for (const Case& c :
         {Case{false, false, storage::Meeting::Status::finished, "stopped, then the quit"},
          Case{true, false, storage::Meeting::Status::interrupted, "the quit while recording"},
          Case{false, true, storage::Meeting::Status::finished, "the lock held again over the next start"}}) {
        SCOPED_TRACE(c.name);
        recorder_.reset();
        const QString folder = dir.file(QStringLiteral("round-%1").arg(++round));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/veskara.sqlite");
        database = storage::AppDatabase::open(path);
        mirrorRoot = folder + QStringLiteral("/Mirror");
        mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot), clock);
        store = RecordingStore(folder + QStringLiteral("/Recordings"));
        if (round == 1) storeKey("soniox", "key-1");

        // The session being recorded gets tracks of `seconds` and one heard line, and they pass.
        const auto hear = [&](const QUuid& session, int seconds, qint64 from, qint64 to, const char* text) {
            writeSessionTracks(store, session, seconds);
            capture().frames = {{TrackKind::mic, seconds * 16000}, {TrackKind::system, seconds * 16000}};
            const auto line = engine(TrackKind::mic).final(from, to, text, QString("1"));
            clock.advance(RecorderController::persistDelay);
            clock.advance(std::chrono::seconds(seconds));
            return line;
        };
        startRecording();
        const QUuid id = capture().manifest.id;
        const QDateTime meetingStart = capture().manifest.startedAt;
        const auto first = hear(id, 20, 1000, 1800, "erster teil");
        stopRecording();
        db().confirmSpeakers(id, clock.now());
        ASSERT_EQ(db().meeting(id)->status, storage::Meeting::Status::finished);
        clock.advance(5s);

        std::optional<testsupport::LockHolder> other(path);
        ASSERT_TRUE(other->locked());
        resumeMeeting(id);
        const QUuid partId = capture().manifest.id;
        ASSERT_EQ(capture().manifest.partOf, id);
        const QDateTime partStart = capture().manifest.startedAt;
        const auto second = hear(partId, 12, 500, 1500, "zweiter teil");
        if (!c.quitWhileRecording) stopRecording();
        const QDateTime end = clock.now();
        // The quit (of this run, then of a next start over the library locked again): nothing of
        // it is dropped.
        const auto quit = [&](std::unique_ptr<RecorderController> running) {
            QStringList warnings;
            resumeWarnings = &warnings;
            qInstallMessageHandler(catchResumeWarning);
            running.reset();
            qInstallMessageHandler(nullptr);
            resumeWarnings = nullptr;
            EXPECT_TRUE(warnings.filter(QStringLiteral("library writes dropped")).isEmpty())
                << warnings.join('|').toStdString();
        };
        if (c.quitWhileRecording) {
            ASSERT_TRUE(
                QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        }
        quit(std::move(recorder_));
        const QString kept = store.folder(partId) + QStringLiteral("/writes.json");
        ASSERT_TRUE(QFileInfo::exists(kept));
        if (c.lockedAtTheNextStartToo) {
            other.reset();
            other.emplace(path);
            ASSERT_TRUE(other->locked());
            clock.advance(1min);
            std::unique_ptr<RecorderController> next = restart();
            clock.advance(LibraryWrites::pause);
            settle();
            quit(std::move(next));
            ASSERT_TRUE(QFileInfo::exists(kept));
        }

        other.reset();
        clock.advance(1min);
        ASSERT_TRUE(keptWritesStoredAtTwoStarts([this] { return restart(); }, clock, kept))
            << "the kept writes were not stored";

        const auto meeting = db().meeting(id);
        ASSERT_TRUE(meeting);
        EXPECT_EQ(meeting->status, c.status);
        EXPECT_EQ(meeting->endedAt, end) << "the end of the continued part";
        EXPECT_EQ(meeting->speakersConfirmedAt, std::nullopt)
            << "the continued part's voices are not confirmed";
        const qint64 partOffset = meetingStart.msecsTo(partStart);
        std::map<QString, QList<storage::Segment>> byText;
        for (const storage::Segment& row : segments(id))
            byText[row.text].append(row);
        ASSERT_EQ(byText["erster teil"].size(), 1);
        EXPECT_EQ(byText["erster teil"][0].id, first.id);
        ASSERT_EQ(byText["zweiter teil"].size(), 1) << "the continued part's line, once";
        EXPECT_EQ(byText["zweiter teil"][0].id, second.id);
        EXPECT_EQ(byText["zweiter teil"][0].startMs, second.startMs + partOffset);
        const QString marker = storage::Segment::resumeText(partStart, QTimeZone::utc());
        ASSERT_EQ(byText[marker].size(), 1) << "the resume line, once";
        EXPECT_EQ(byText[marker][0].startMs, partOffset);
        EXPECT_EQ(byText[marker][0].provider, storage::Segment::gapProvider);

        // The meeting's audio: its first session and the continued part, each as long as recorded.
        const QList<RecordingManifest> parts = store.parts(id);
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].id, id);
        EXPECT_EQ(parts[1].id, partId);
        EXPECT_EQ(parts[1].endedAt, end);
        const std::map<QUuid, double> seconds{{id, 20.0}, {partId, 12.0}};
        for (const RecordingManifest& part : parts) {
            EXPECT_NE(part.state, RecordingManifest::State::recording);
            for (TrackKind kind : audiocapture::allTrackKinds) {
                const QString file = store.fileURL(part.id, kind);
                ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
                if (!probing) continue;
                const auto probe = audiotest::probe(file);
                ASSERT_TRUE(probe) << file.toStdString();
                EXPECT_NEAR(probe->duration, seconds.at(part.id), 0.01) << file.toStdString();
            }
        }
        recorder_.reset();
    }
}

// A kept gap row whose start was killed after the library took it but before its file said so is
// there once after the next start; one that goes on from an earlier gap still lengthens it.
TEST_F(RecorderTest, AKeptGapRowIsStoredOnceThoughAKilledStartStoredItAlready) {
    struct Case {
        std::optional<std::pair<qint64, qint64>> inLibrary; // a gap row there before the start
        std::pair<qint64, qint64> kept;                     // the kept one: from, length
        std::vector<std::pair<qint64, qint64>> rows;        // the gap rows after: from, to
        const char* name;
    };
    const std::vector<Case> cases{
        {std::pair<qint64, qint64>{12'000, 3'000},
         {12'000, 3'000},
         {{12'000, 15'000}},
         "stored by a killed start"},
        {std::nullopt, {12'000, 3'000}, {{12'000, 15'000}}, "not stored yet"},
        {std::pair<qint64, qint64>{9'000, 3'000},
         {12'000, 3'000},
         {{9'000, 15'000}},
         "going on from an earlier gap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid id = storedMeeting(clock.now().addSecs(-600), 300);
        if (c.inLibrary) db().insertGap(id, QStringLiteral("mic"), c.inLibrary->first, c.inLibrary->second);
        const QString kept = store.folder(id) + QStringLiteral("/writes.json");
        QJsonArray records{keptwrites::gap(id, QStringLiteral("mic"), c.kept.first, c.kept.second)};
        testsupport::writeFile(kept, QJsonDocument(records).toJson());
        const std::unique_ptr<RecorderController> next = restart();
        ASSERT_TRUE(testsupport::processEventsUntil([&] {
            clock.advance(LibraryWrites::pause);
            return !QFileInfo::exists(kept);
        })) << "the kept gap was not stored";
        std::vector<std::pair<qint64, qint64>> rows;
        for (const storage::Segment& row : segments(id))
            if (row.provider == storage::Segment::gapProvider) rows.emplace_back(row.startMs, row.endMs);
        EXPECT_EQ(rows, c.rows);
    }
}
