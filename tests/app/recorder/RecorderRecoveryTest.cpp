#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/MeetingPage/MeetingPage.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "AudioCapture/CAFWriter.h"
#include "AudioTools.h"
#include "LockHolder.h"
#include "ReadOnlyFolder.h"
#include "RecorderFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <atomic>
#include <cmath>
#include <iostream>

using namespace recordertest;
using namespace std::chrono_literals;
using testsupport::LockHolder;
using testsupport::ReadOnlyFolder;
using Status = storage::Meeting::Status;
using State = RecordingManifest::State;

namespace {

// Both track files of a session with `frames` of a tone, as the capture leaves them.
void writeTracks(const RecordingStore& store, const QUuid& id, std::int64_t frames) {
    std::vector<std::int16_t> tone(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(i) / 16000.0));
    for (TrackKind kind : audiocapture::allTrackKinds) {
        audiocapture::CAFWriter writer(store.fileURL(id, kind));
        writer.append(tone);
        writer.finish();
    }
}

// The system clock, counting the one-off timers it is asked for (from any thread).
class CountingClock : public support::Clock {
public:
    QDateTime now() const override { return support::Clock::system().now(); }
    std::chrono::nanoseconds monotonic() const override { return support::Clock::system().monotonic(); }
    std::unique_ptr<support::TimerHandle> schedule(std::chrono::milliseconds delay, QObject* context,
                                                   std::function<void()> callback) override {
        auto handle = support::Clock::system().schedule(delay, context, std::move(callback));
        ++scheduled;
        return handle;
    }
    std::unique_ptr<support::TimerHandle> repeat(std::chrono::milliseconds interval, QObject* context,
                                                 std::function<void()> callback,
                                                 std::chrono::milliseconds early) override {
        return support::Clock::system().repeat(interval, context, std::move(callback), early);
    }
    std::atomic<int> scheduled{0};
};

} // namespace

// A stop whose end never reached the library, then a quit: the library locked by another program
// from before the start or from mid-recording (the owed writes are dropped at the quit), or the
// library's disk full when the end is written. The next start with a free library has the meeting
// with its end, finished as it was stopped, and track rows as long as the audio on disk.
TEST_F(RecorderTest, AStoppedMeetingWhoseEndTheLibraryNeverGotIsEndedAtTheNextStart) {
    if (const QString tool = audiotest::missing({"ffprobe"}); !tool.isEmpty())
        GTEST_SKIP() << tool.toStdString() << " is not installed";
    enum class Fault { lockedBeforeTheStart, lockedMidway, fullDiskAtTheEnd };
    const std::vector<std::pair<Fault, const char*>> faults{
        {Fault::lockedBeforeTheStart, "locked before the start"},
        {Fault::lockedMidway, "locked from mid-recording"},
        {Fault::fullDiskAtTheEnd, "the library's disk full at the end"}};
    int round = 0;
    for (const auto& [fault, name] : faults) {
        SCOPED_TRACE(name);
        recorder_.reset();
        const QString folder = dir.file(QStringLiteral("round-%1").arg(++round));
        ASSERT_TRUE(QDir().mkpath(folder));
        std::optional<audiotest::SmallDisk> disk;
        QString libraryPath = folder + "/veskara.sqlite";
        if (fault == Fault::fullDiskAtTheEnd) {
            disk.emplace();
            if (!disk->mounted()) {
                std::cout << "skipped: a tmpfs cannot be mounted here (needs root)\n";
                continue;
            }
            libraryPath = disk->file("veskara.sqlite");
        }
        database = storage::AppDatabase::open(libraryPath);
        mirrorRoot = folder + "/Mirror";
        mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot), clock);
        store = RecordingStore(folder + "/Recordings");
        std::optional<LockHolder> other;
        if (fault == Fault::lockedBeforeTheStart) other.emplace(libraryPath);

        startRecording();
        const QUuid id = capture().manifest.id;
        if (fault == Fault::lockedMidway) {
            ASSERT_TRUE(db().meeting(id));
            other.emplace(libraryPath);
        }
        if (other) {
            ASSERT_TRUE(other->locked());
        }
        writeTracks(store, id, 17 * 16000);
        capture().frames = {{TrackKind::mic, 17 * 16000}, {TrackKind::system, 17 * 16000}};
        clock.advance(17s);
        const QDateTime stoppedAt = clock.now();
        if (disk) disk->fill();
        stopRecording();
        const auto before = db().meeting(id);
        EXPECT_TRUE(!before || before->status == Status::recording) << "the library did not get the end";

        recorder_.reset(); // the quit: what the lock held back is dropped
        other.reset();
        if (disk) disk->free();
        recorder();
        const auto document = db().meetingDocument(id);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->meeting.status, Status::finished);
        EXPECT_EQ(document->meeting.endedAt, stoppedAt);
        EXPECT_EQ(recorder().recoveredCount(), 0) << "stopped, not interrupted";
        ASSERT_EQ(document->tracks.size(), 2);
        for (const storage::AudioTrackRecord& track : document->tracks) {
            const auto probe = audiotest::probe(track.filePath);
            ASSERT_TRUE(probe) << track.filePath.toStdString();
            EXPECT_NEAR(probe->duration, 17.0, 0.01);
            ASSERT_TRUE(track.durationMs);
            EXPECT_NEAR(double(*track.durationMs) / 1000.0, probe->duration, 0.01);
        }
        EXPECT_EQ(store.load(id).state, State::finished);
        // Ended once: a further start leaves it as it is.
        recorder_.reset();
        recorder();
        EXPECT_EQ(db().meeting(id)->endedAt, stoppedAt);
        EXPECT_EQ(recorder().recoveredCount(), 0);
    }
}

// A quit while recording with the library locked from before the start: the quit's end is
// dropped with the other writes. The next start registers the meeting as interrupted, ending where
// the quit ended it, with its audio.
TEST_F(RecorderTest, AQuitWhileRecordingOnALockedLibraryIsRegisteredAsInterruptedAtTheNextStart) {
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    database = storage::AppDatabase::open(path);
    mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot), clock);
    std::optional<LockHolder> other(path);
    ASSERT_TRUE(other->locked());
    startRecording();
    const QUuid id = capture().manifest.id;
    writeTracks(store, id, 25 * 16000);
    capture().frames = {{TrackKind::mic, 25 * 16000}, {TrackKind::system, 25 * 16000}};
    clock.advance(25s);
    const QDateTime quitAt = clock.now();
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    recorder_.reset();
    other.reset();
    ASSERT_FALSE(db().meeting(id));
    clock.advance(1h);
    recorder();
    const auto document = db().meetingDocument(id);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->meeting.status, Status::interrupted);
    EXPECT_EQ(document->meeting.endedAt, quitAt);
    ASSERT_EQ(document->tracks.size(), 2);
    for (const storage::AudioTrackRecord& track : document->tracks)
        EXPECT_EQ(track.durationMs, 25'000) << track.kind.toStdString();
}

// The recordings folder read-only at the stop: the library has the end, the manifest does not.
// The failed save is said on the meeting's page and tried again; a meeting whose manifest could
// be saved only after the quit stays finished at the next start, with the end the stop gave it.
TEST_F(RecorderTest, AManifestTheStopCouldNotSaveIsSaidRetriedAndLeavesTheMeetingFinished) {
    startRecording();
    const QUuid first = capture().manifest.id;
    clock.advance(30s);
    std::optional<ReadOnlyFolder> readOnly;
    readOnly.emplace(store.root);
    if (!readOnly->readOnly()) GTEST_SKIP() << "no read-only bind mount here (needs root)";
    stopRecording();
    EXPECT_EQ(db().meeting(first)->status, Status::finished);
    const auto notice = recorder().unsavedEndNotice(first);
    ASSERT_TRUE(notice) << "said where the user is";
    EXPECT_TRUE(notice->startsWith("Die Aufnahme-Infos dieses Meetings sind noch nicht gespeichert ("))
        << notice->toStdString();
    EXPECT_TRUE(notice->endsWith("). veskara versucht es weiter.")) << notice->toStdString();
    EXPECT_EQ(recorder().lastUnsavedEndText(), *notice);
    readOnly->release();
    clock.advance(RecorderController::owedRetryFirst);
    EXPECT_EQ(store.load(first).state, State::finished);
    EXPECT_EQ(recorder().unsavedEndNotice(first), std::nullopt);

    startRecording();
    const QUuid second = capture().manifest.id;
    clock.advance(40s);
    const QDateTime stoppedAt = clock.now();
    readOnly.emplace(store.root);
    ASSERT_TRUE(readOnly->readOnly());
    stopRecording();
    ASSERT_TRUE(recorder().unsavedEndNotice(second));
    recorder_.reset(); // the quit, still read-only
    readOnly.reset();
    EXPECT_EQ(store.load(second).state, State::recording);
    clock.advance(1h);
    recorder();
    EXPECT_EQ(recorder().recoveredCount(), 0);
    const auto meeting = db().meeting(second);
    EXPECT_EQ(meeting->status, Status::finished);
    EXPECT_EQ(meeting->endedAt, stoppedAt);
    const RecordingManifest settled = store.load(second);
    EXPECT_EQ(settled.state, State::finished);
    EXPECT_EQ(settled.endedAt, stoppedAt);
}

// A start on a disk still full: the recovered session cannot be saved, which is said, and it is
// saved and registered by itself once there is space.
TEST_F(RecorderTest, ARecoveryThatCannotBeSavedIsSaidAndDoneOnceThereIsSpace) {
    audiotest::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    keepLibraryOn(disk);
    RecordingManifest crashed;
    crashed.id = QUuid::createUuid();
    crashed.startedAt = clock.now().addSecs(-600);
    crashed.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, 0},
                      {TrackKind::system, "system.caf", std::nullopt, 0}};
    store.save(crashed);
    writeTracks(store, crashed.id, 12 * 16000);
    disk.fill();
    recorder();
    // Neither its manifest nor its meeting could be stored: not counted as recovered, said as not yet done.
    EXPECT_EQ(recorder().recoveredCount(), 0);
    const QStringList owedNotices{
        "Die Aufnahme-Infos einer unterbrochenen Aufnahme konnten nicht gespeichert werden: Der Speicherplatz "
        "ist voll. veskara holt es nach, sobald wieder Platz frei ist.",
        "Unterbrochene Aufnahme konnte nicht eingetragen werden: Der Speicherplatz ist voll. veskara holt es "
        "nach, sobald wieder Platz frei ist."};
    EXPECT_EQ(recorder().messages(), owedNotices) << recorder().messages().join('|').toStdString();
    EXPECT_EQ(store.load(crashed.id).state, State::recording);
    disk.free();
    clock.advance(RecorderController::owedRetryFirst);
    // Everything is stored: the promises to catch up are gone.
    EXPECT_TRUE(recorder().messages().isEmpty()) << recorder().messages().join('|').toStdString();
    const RecordingManifest saved = store.load(crashed.id);
    EXPECT_EQ(saved.state, State::interrupted);
    EXPECT_EQ(saved.endedAt, crashed.startedAt.addSecs(12));
    const auto meeting = db().meeting(crashed.id);
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->status, Status::interrupted);
    EXPECT_EQ(meeting->endedAt, crashed.startedAt.addSecs(12));
}

// What a failed start of an earlier release left, an ended manifest without audio, brings no
// meeting into the library; an ended session with audio whose meeting the library lacks does.
TEST_F(RecorderTest, OnlyEndedSessionsWithAudioAreRegisteredWhenTheLibraryLacksThem) {
    const auto ended = [&](bool withAudio) {
        RecordingManifest manifest;
        manifest.id = QUuid::createUuid();
        manifest.startedAt = clock.now().addSecs(-600);
        manifest.endedAt = manifest.startedAt.addSecs(withAudio ? 15 : 0);
        manifest.state = State::finished;
        manifest.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, std::nullopt},
                           {TrackKind::system, "system.caf", std::nullopt, std::nullopt}};
        if (withAudio) manifest.tracks = {{TrackKind::mic, "mic.caf", 15 * 16000, 0}};
        store.save(manifest);
        if (withAudio) writeTracks(store, manifest.id, 15 * 16000);
        return manifest;
    };
    const RecordingManifest leftOver = ended(false);
    const RecordingManifest kept = ended(true);
    recorder();
    EXPECT_FALSE(db().meeting(leftOver.id));
    const auto document = db().meetingDocument(kept.id);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->meeting.status, Status::finished);
    EXPECT_EQ(document->meeting.endedAt, kept.endedAt);
    ASSERT_EQ(document->tracks.size(), 1);
    EXPECT_EQ(document->tracks[0].durationMs, 15'000);
    EXPECT_EQ(recorder().recoveredCount(), 0);
}

// Stopped while another program holds the library: the meeting's page says its end is still
// being written instead of "Meeting nicht gefunden", and shows the meeting once the lock goes.
TEST_F(RecorderTest, AMeetingWhoseEndIsStillBeingWrittenIsShownAsSuch) {
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    database = storage::AppDatabase::open(path);
    mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot), clock);
    MeetingPageServices::install({database, mirror.get(), &clock});
    LibraryServices::shared().setRecorder(&recorder());
    const auto uninstall = qScopeGuard([] {
        LibraryServices::shared().setRecorder(nullptr);
        MeetingPageServices::install({});
    });
    LockHolder other(path);
    ASSERT_TRUE(other.locked());
    startRecording();
    const QUuid id = capture().manifest.id;
    clock.advance(20s);
    stopRecording();
    ASSERT_FALSE(db().meeting(id));

    MeetingPage page;
    page.setMeetingId(id.toString(QUuid::WithoutBraces));
    settle();
    EXPECT_EQ(page.state(), "storing");
    EXPECT_EQ(page.unsavedEnd(),
              "Das Ende dieses Meetings wird noch gespeichert: Die Bibliothek ist gerade von "
              "einem anderen Programm gesperrt. veskara speichert es, sobald sie frei ist.");
    other.release();
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        clock.advance(LibraryWrites::pause);
        return page.state() == "showing" && page.unsavedEnd().isEmpty();
    }));
    EXPECT_EQ(db().meeting(id)->status, Status::finished);
}

namespace {

QStringList* caughtWarnings = nullptr;

void catchWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (caughtWarnings) caughtWarnings->append(message);
}

} // namespace

// A quit while a write waits for another program's lock drops it; the retry's timer is stopped on
// the writes' own thread, where it runs, and not from the main thread.
TEST(LibraryWritesTest, WritesDroppedAtTheEndStopTheirTimerOnTheirOwnThread) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    auto database = storage::AppDatabase::open(path);
    LockHolder other(path);
    ASSERT_TRUE(other.locked());
    QStringList warnings;
    {
        CountingClock clock;
        LibraryWrites writes(database, clock);
        writes.run([](storage::AppDatabase& db) {
            db.writer().write([](sql::Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x)")); });
        });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return writes.waiting(); }));
        // Past the first attempt: the retry's timer is armed, however late.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return clock.scheduled > 0; }, 30000));
        caughtWarnings = &warnings;
        qInstallMessageHandler(catchWarning);
    }
    qInstallMessageHandler(nullptr);
    caughtWarnings = nullptr;
    for (const QString& warning : warnings)
        EXPECT_FALSE(warning.contains(QStringLiteral("another thread"))) << warning.toStdString();
    EXPECT_TRUE(warnings.filter(QStringLiteral("library writes dropped")).size() == 1)
        << warnings.join('|').toStdString();
}

// The start over sessions it can and cannot take: one with a start in 1970 whose files were last
// written a month ago is recovered with a start taken from them and keeps its audio through this
// start's retention runs; one without audio is counted apart; a damaged manifest and audio without
// a manifest are named once, each with its folder.
TEST_F(RecorderTest, TheStartSaysWhatItRecoveredWhatWasEmptyAndWhatItCannotTake) {
    const auto crashed = [&](const QDateTime& start) {
        RecordingManifest manifest;
        manifest.id = QUuid::createUuid();
        manifest.startedAt = start;
        manifest.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, 0},
                           {TrackKind::system, "system.caf", std::nullopt, 0}};
        store.save(manifest);
        return manifest;
    };
    const RecordingManifest epoch = crashed(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    writeTracks(store, epoch.id, 12 * 16000);
    const QDateTime written = clock.now().addDays(-30);
    for (TrackKind kind : audiocapture::allTrackKinds) {
        QFile file(store.fileURL(epoch.id, kind));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const RecordingManifest silent = crashed(clock.now().addSecs(-600));
    const QUuid damaged = QUuid::createUuid();
    store.createFolder(damaged);
    {
        QFile file(store.folder(damaged) + "/session.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"id\": \"");
    }
    // Audio without a manifest that is not of our own format (a WAV file under the track's name).
    const QUuid orphan = QUuid::createUuid();
    store.createFolder(orphan);
    {
        QFile file(store.fileURL(orphan, TrackKind::mic));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("RIFF\x24\xf4\x00\x00WAVEfmt ", 16) + QByteArray(32000, '\x01'));
    }

    recorder(); // with the retention run of the start
    recorder().purgeExpiredAudio(clock.now());
    EXPECT_EQ(recorder().recoveredCount(), 1);
    const auto meeting = db().meeting(epoch.id);
    ASSERT_TRUE(meeting);
    EXPECT_GE(meeting->startedAt, written.addSecs(-13));
    EXPECT_LE(meeting->startedAt, written);
    EXPECT_EQ(meeting->startedAt.msecsTo(*meeting->endedAt), 12'000);
    for (TrackKind kind : audiocapture::allTrackKinds)
        EXPECT_TRUE(QFileInfo::exists(store.fileURL(epoch.id, kind))) << "purged in the start that recovered it";
    EXPECT_EQ(store.load(epoch.id).startedAt, meeting->startedAt);
    const QStringList messages = recorder().messages();
    EXPECT_EQ(messages.count("Eine unterbrochene Aufnahme enthielt keinen Ton."), 1)
        << messages.join('|').toStdString();
    QStringList naming;
    for (const QString& m : messages)
        if (m.contains(store.folder(damaged)) || m.contains(store.folder(orphan))) naming << m;
    ASSERT_EQ(naming.size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(naming[0], QStringLiteral("2 Aufnahmen kann veskara nicht übernehmen: %1; %2. Sie bleiben unverändert "
                                        "im Aufnahmeordner.")
                             .arg(store.folder(std::min(damaged, orphan, [](const QUuid& a, const QUuid& b) {
                                      return audiocapture::uuidText(a) < audiocapture::uuidText(b);
                                  })) + (audiocapture::uuidText(damaged) < audiocapture::uuidText(orphan)
                                             ? " (Aufnahme-Infos beschädigt)"
                                             : " (Ton ohne Aufnahme-Infos)"),
                                  store.folder(std::max(damaged, orphan, [](const QUuid& a, const QUuid& b) {
                                      return audiocapture::uuidText(a) < audiocapture::uuidText(b);
                                  })) + (audiocapture::uuidText(damaged) < audiocapture::uuidText(orphan)
                                             ? " (Ton ohne Aufnahme-Infos)"
                                             : " (Aufnahme-Infos beschädigt)")));
    (void)silent;
}

// The recordings an earlier version made on its in-memory fallback (into a folder of the private
// temporary folder, on another disk or the same one) are taken in by the start like any other
// session: ended and crashed ones reach the library with their audio, the files keep their times,
// and the folder they lay in goes. One whose id the recordings folder already holds with other
// audio stays where it was and is named once with its folder, at this start and the next.
TEST_F(RecorderTest, TheStartTakesInWhatAnEarlierVersionRecordedOnItsFallback) {
    for (const bool otherDisk : {true, false}) {
        SCOPED_TRACE(otherDisk ? "on another disk" : "on the same disk");
        std::optional<audiotest::SmallDisk> disk;
        if (otherDisk) {
            disk.emplace(32);
            if (!disk->mounted()) {
                std::cout << "a tmpfs cannot be mounted here (needs root): only the same disk\n";
                continue;
            }
        }
        testsupport::TempDir sameDisk;
        const QString former = (otherDisk ? disk->file("run") : sameDisk.file("run")) +
                               QStringLiteral("/veskara-fallback-recordings");
        const RecordingStore earlier(former);
        const auto session = [&](State state, std::int64_t frames) {
            RecordingManifest manifest;
            manifest.id = QUuid::createUuid();
            manifest.startedAt = clock.now().addSecs(-3600);
            manifest.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, 0},
                               {TrackKind::system, "system.caf", std::nullopt, 0}};
            manifest.state = state;
            if (state == State::finished) {
                manifest.endedAt = manifest.startedAt.addMSecs(frames * 1000 / 16000);
                for (RecordingManifest::Track& track : manifest.tracks) track.frames = frames;
            }
            earlier.save(manifest);
            writeTracks(earlier, manifest.id, frames);
            return manifest;
        };
        const RecordingManifest ended = session(State::finished, 20 * 16000);
        const RecordingManifest crashed = session(State::recording, 12 * 16000);
        const RecordingManifest clash = session(State::finished, 15 * 16000);
        const QDateTime written = clock.now().addSecs(-3500);
        for (const RecordingManifest& manifest : {ended, crashed, clash})
            for (TrackKind kind : audiocapture::allTrackKinds) {
                QFile file(earlier.fileURL(manifest.id, kind));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
            }
        // Another session under the clashing id, already in the recordings folder.
        RecordingManifest other = clash;
        other.startedAt = clock.now().addSecs(-7200);
        other.endedAt = other.startedAt.addSecs(5);
        for (RecordingManifest::Track& track : other.tracks) track.frames = 5 * 16000;
        store.save(other);
        writeTracks(store, other.id, 5 * 16000);
        formerRecordingRoots = {former};

        const QString naming =
            QStringLiteral("Eine Aufnahme einer früheren Version kann veskara nicht übernehmen: %1 (eine andere "
                           "Aufnahme im Aufnahmeordner hat dieselbe Kennung). Sie bleibt unverändert in ihrem "
                           "Ordner.")
                .arg(earlier.folder(clash.id));
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "first start" : "next start");
            recorder_ = restart();
            const QStringList messages = recorder().messages();
            EXPECT_EQ(messages.count(naming), 1) << messages.join('|').toStdString();
            const auto finished = db().meeting(ended.id);
            ASSERT_TRUE(finished) << "the ended session did not reach the library";
            EXPECT_EQ(finished->status, Status::finished);
            EXPECT_EQ(finished->endedAt, ended.endedAt);
            const auto interrupted = db().meeting(crashed.id);
            ASSERT_TRUE(interrupted) << "the crashed session did not reach the library";
            EXPECT_EQ(interrupted->status, Status::interrupted);
            EXPECT_EQ(interrupted->startedAt.msecsTo(*interrupted->endedAt), 12'000);
            for (const auto& [id, frames] : {std::pair{ended.id, 20 * 16000}, std::pair{crashed.id, 12 * 16000}})
                for (TrackKind kind : audiocapture::allTrackKinds) {
                    const QFileInfo track(store.fileURL(id, kind));
                    EXPECT_EQ(track.size(), audiocapture::CAFWriter::headerSize + frames * 2);
                    EXPECT_EQ(track.lastModified(), written);
                    EXPECT_EQ(track.permissions() & 0x0077, 0) << track.filePath().toStdString();
                    EXPECT_FALSE(QFileInfo::exists(earlier.folder(id)));
                }
            EXPECT_EQ(store.load(ended.id).endedAt, ended.endedAt);
            EXPECT_EQ(store.load(crashed.id).state, State::interrupted);
            // The clashing one is left as it was, and so is the one it clashed with.
            EXPECT_EQ(earlier.load(clash.id).startedAt, clash.startedAt);
            EXPECT_EQ(QFileInfo(earlier.fileURL(clash.id, TrackKind::mic)).size(),
                      audiocapture::CAFWriter::headerSize + 15 * 16000 * 2);
            EXPECT_EQ(store.load(clash.id).startedAt, other.startedAt);
        }
        EXPECT_EQ(QDir(former).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{audiocapture::uuidText(clash.id)});
        EXPECT_EQ(QDir(store.root).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3)
            << "something was left beside the sessions";
        recorder_.reset();
        QDir(store.root).removeRecursively();
        database = storage::AppDatabase::inMemory();
        mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot), clock);
    }
}

// A recordings folder on a full disk cannot take in what an earlier version recorded on its
// fallback: it stays whole where it was, nothing half-copied is left, the start says why, and the
// first start with space takes it in.
TEST_F(RecorderTest, WhatAnEarlierVersionRecordedStaysWhereItWasUntilThereIsSpace) {
    audiotest::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    keepLibraryOn(disk);
    store.createFolder(QUuid::createUuid()); // the recordings folder exists before the disk fills
    testsupport::TempDir run;
    const RecordingStore earlier(run.file("veskara-fallback-recordings"));
    RecordingManifest ended;
    ended.id = QUuid::createUuid();
    ended.startedAt = clock.now().addSecs(-3600);
    ended.endedAt = ended.startedAt.addSecs(60);
    ended.state = State::finished;
    ended.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, 60 * 16000},
                    {TrackKind::system, "system.caf", std::nullopt, 60 * 16000}};
    earlier.save(ended);
    writeTracks(earlier, ended.id, 60 * 16000); // 3.8 MB, more than the full disk holds
    formerRecordingRoots = {earlier.root};
    disk.fill();
    recorder();
    EXPECT_EQ(recorder().messages().count(
                  QStringLiteral("Eine Aufnahme einer früheren Version kann veskara nicht übernehmen: %1 (Der "
                                 "Speicherplatz ist voll). Sie bleibt unverändert in ihrem Ordner.")
                      .arg(earlier.folder(ended.id))),
              1)
        << recorder().messages().join('|').toStdString();
    EXPECT_FALSE(db().meeting(ended.id));
    EXPECT_EQ(QFileInfo(earlier.fileURL(ended.id, TrackKind::system)).size(),
              audiocapture::CAFWriter::headerSize + 60 * 16000 * 2);
    EXPECT_EQ(earlier.load(ended.id).endedAt, ended.endedAt);
    EXPECT_EQ(QDir(store.root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1)
        << "a half copy was left in the recordings folder";
    disk.free();
    recorder_ = restart();
    const auto meeting = db().meeting(ended.id);
    ASSERT_TRUE(meeting) << "not taken in once there was space";
    EXPECT_EQ(meeting->endedAt, ended.endedAt);
    EXPECT_EQ(QFileInfo(store.fileURL(ended.id, TrackKind::system)).size(),
              audiocapture::CAFWriter::headerSize + 60 * 16000 * 2);
    EXPECT_FALSE(QFileInfo::exists(earlier.root));
}

// Audio whose manifest never reached the disk (a power cut right after the tracks were created):
// the start rebuilds the session from the track files, its start at the last write of the longest
// track less its length, and recovers it like any interrupted recording. Track files of another
// format in a folder without a manifest stay as they are and are named.
TEST_F(RecorderTest, AudioWithoutAManifestIsRecoveredFromItsTrackFiles) {
    const QUuid lost = QUuid::createUuid();
    store.createFolder(lost);
    const QDateTime written = clock.now().addDays(-2);
    const std::map<TrackKind, std::int64_t> frames{{TrackKind::mic, 20 * 16000}, {TrackKind::system, 18 * 16000}};
    for (const auto& [kind, count] : frames) {
        {
            audiocapture::CAFWriter writer(store.fileURL(lost, kind)); // never finished: a crash
            writer.append(std::vector<std::int16_t>(std::size_t(count), 200));
        }
        QFile file(store.fileURL(lost, kind));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // Not ours: a file of another format, and a system track alone, as a killed import leaves it.
    const QUuid foreign = QUuid::createUuid();
    store.createFolder(foreign);
    {
        QFile file(store.fileURL(foreign, TrackKind::mic));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4000, 'x'));
    }
    const QUuid imported = QUuid::createUuid();
    store.createFolder(imported);
    {
        audiocapture::CAFWriter writer(store.fileURL(imported, TrackKind::system));
        writer.append(std::vector<std::int16_t>(16000, 300));
    }

    recorder();
    recorder().purgeExpiredAudio(clock.now());
    EXPECT_EQ(recorder().recoveredCount(), 1);
    const auto meeting = db().meeting(lost);
    ASSERT_TRUE(meeting) << "the audio was not taken for a meeting";
    EXPECT_EQ(meeting->status, Status::interrupted);
    EXPECT_EQ(meeting->startedAt, written.addSecs(-20));
    EXPECT_EQ(meeting->endedAt, written);
    const RecordingManifest manifest = store.load(lost);
    EXPECT_EQ(manifest.state, State::interrupted);
    for (const RecordingManifest::Track& track : manifest.tracks) {
        EXPECT_EQ(track.frames, frames.at(track.kind));
        EXPECT_TRUE(QFileInfo::exists(store.fileURL(lost, track.kind)));
    }
    EXPECT_EQ(manifest.tracks.size(), 2);
    const QStringList messages = recorder().messages();
    const auto [first, second] = audiocapture::uuidText(foreign) < audiocapture::uuidText(imported)
                                     ? std::pair{foreign, imported}
                                     : std::pair{imported, foreign};
    EXPECT_EQ(messages.count(QStringLiteral("2 Aufnahmen kann veskara nicht übernehmen: %1 (Ton ohne Aufnahme-Infos); "
                                            "%2 (Ton ohne Aufnahme-Infos). Sie bleiben unverändert im Aufnahmeordner.")
                                 .arg(store.folder(first), store.folder(second))),
              1)
        << messages.join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(store.folder(foreign) + "/session.json"));
    EXPECT_FALSE(QFileInfo::exists(store.folder(imported) + "/session.json"));
    EXPECT_EQ(QFileInfo(store.fileURL(foreign, TrackKind::mic)).size(), 4000);
}
