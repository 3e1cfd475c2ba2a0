#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/AppFolders.h"

#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "App/Sources/Startup/VeskaraApp.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "AudioCapture/CAFWriter.h"
#include "KeltoUI/Shell/AppShell.h"
#include "SessionServices.h"
#include "Storage/Database/AppSettings.h"
#include "OwnHome.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <functional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A library on disk past the first-run steps; closed when the last hold on it goes.
std::shared_ptr<storage::AppDatabase> readyLibrary(const QString& path) {
    auto database = storage::AppDatabase::open(path);
    database->acknowledgeConsent(QDateTime::currentDateTimeUtc());
    database->saveSelfContact(QStringLiteral("Ada"));
    return database;
}

TEST(AppModelTest, FirstRunStepsThenReady) {
    auto database = storage::AppDatabase::inMemory();
    app::AppModel model(database, "mem");
    EXPECT_EQ(model.stateName(), "onboarding");
    EXPECT_EQ(model.onboardingStepName(), "consent");
    // A name before the acknowledgement still leaves the consent step first.
    model.saveSelfName("  Ada Lovelace \n");
    EXPECT_EQ(model.onboardingStepName(), "consent");
    model.acknowledgeConsent();
    EXPECT_EQ(model.stateName(), "ready");
    EXPECT_EQ(model.selfName(), "Ada Lovelace");
}

TEST(AppModelTest, AnEmptyNameFailsWithTheStorageText) {
    auto database = storage::AppDatabase::inMemory();
    app::AppModel model(database, "mem");
    model.acknowledgeConsent();
    EXPECT_EQ(model.onboardingStepName(), "name");
    model.saveSelfName("   ");
    EXPECT_EQ(model.stateName(), "failed");
    EXPECT_EQ(model.message(), "Der Name darf nicht leer sein.");
    // The failure page's retry reads the state again from the open library.
    model.retry();
    EXPECT_EQ(model.stateName(), "onboarding");
}

// Everything below `folder`: path, type and mode, to see that nothing changed.
QStringList snapshot(const QString& folder) {
    QStringList lines;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        lines << QStringLiteral("%1 %2 %3").arg(path).arg(info.st_mode, 0, 8).arg(qint64(info.st_size));
    }
    lines.sort();
    return lines;
}

class FallbackTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    QString data = home.file("data/veskara");
    QString library = data + "/veskara.sqlite";

    void TearDown() override { ::chmod(QFile::encodeName(library).constData(), 0700); }
    void blockLibrary() {
        QDir().mkpath(library);
        ::chmod(QFile::encodeName(data).constData(), 0700);
        ::chmod(QFile::encodeName(library).constData(), 0);
    }
};

TEST_F(FallbackTest, AFolderInPlaceOfTheLibraryFailsToMemoryAndChangesNothing) {
    blockLibrary();
    const QStringList before = snapshot(home.path());
    int relaunches = 0;
    {
        app::AppModel model(library);
        model.relaunch = [&] { ++relaunches; };
        EXPECT_EQ(model.stateName(), "failed");
        EXPECT_TRUE(model.usesFallback());
        EXPECT_FALSE(model.message().isEmpty());
        EXPECT_EQ(model.databasePath(), library);
        EXPECT_EQ(model.fileDatabase(), nullptr);
        ASSERT_NE(model.database(), nullptr);
        // The first-run steps do nothing on the fallback.
        model.acknowledgeConsent();
        EXPECT_EQ(model.stateName(), "failed");
        // The way out: the application starts anew.
        model.retry();
        EXPECT_EQ(relaunches, 1);
    }
    EXPECT_EQ(snapshot(home.path()), before);
}

TEST_F(FallbackTest, TheStartUpSetsNoOneTimeFlagOnTheFallback) {
    ASSERT_NO_FATAL_FAILURE(testsupport::useOwnHome(home));
    blockLibrary();
    const QStringList before = snapshot(data);
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
        EXPECT_TRUE(veskara.model().usesFallback());
        EXPECT_EQ(veskara.model().stateName(), "failed");
        // The key preload ends before its settings go.
        const QFuture<void> keys = veskara.settings().keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
    }
    keltoui::AppShell::resetForTest();
    QSettings defaults(home.file("config/kelto/veskara.conf"), QSettings::IniFormat);
    ASSERT_EQ(QSettings().fileName(), defaults.fileName());
    EXPECT_FALSE(defaults.contains("usageBackfilled"));
    EXPECT_EQ(snapshot(data), before);
}

TEST_F(FallbackTest, TheRecorderReachesSeparationWhoseEndLeadsOnToTheSummary) {
    ASSERT_NO_FATAL_FAILURE(testsupport::useOwnHome(home));
    struct Steps : app::Summaries {
        explicit Steps(const app::VeskaraApp& veskara)
            : Summaries(veskara.database(), veskara.mirror(), veskara.settings(), nullptr) {}
        void runAfterMeeting(const QUuid& id) override { ran.append(id); }
        QList<QUuid> ran;
    };
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "fallback" : "library");
        if (fallback) blockLibrary();
        app::VeskaraApp veskara(
            app::VeskaraApp::Options{fallback ? library : data + "/open.sqlite", nullptr});
        ASSERT_EQ(veskara.model().usesFallback(), fallback);
        // Nothing to separate in a library that lives in memory only.
        EXPECT_EQ(veskara.recorder().separation,
                  fallback ? nullptr : static_cast<app::AfterMeetingSeparation*>(&veskara.separation()));
        Steps steps(veskara);
        veskara.recorder().summaries = &steps;
        const QUuid id = QUuid::createUuid();
        ASSERT_TRUE(veskara.separation().onFinished);
        veskara.separation().onFinished(id);
        // Voice recognition's own-voice step comes in between.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return !steps.ran.isEmpty(); }));
        EXPECT_EQ(steps.ran, QList<QUuid>{id});
        veskara.recorder().summaries = nullptr;
        const QFuture<void> keys = veskara.settings().keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
    }
    keltoui::AppShell::resetForTest();
}

// A capture session that records 20 s of silence on the microphone track into real files of the
// store it is given, as the sound server's would.
class FileCapture : public app::CaptureSession {
public:
    FileCapture(audiocapture::RecordingStore store, const QUuid& id, const std::optional<QUuid>& partOf,
                const QDateTime& now)
        : store_(std::move(store)) {
        manifest_.id = id;
        manifest_.partOf = partOf;
        manifest_.startedAt = now;
        manifest_.tracks = {{audiocapture::TrackKind::mic, QStringLiteral("mic.caf"), std::nullopt, 0}};
    }
    QUuid id() const override { return manifest_.id; }
    audiocapture::RecordingManifest manifest() const override { return manifest_; }
    void start() override { store_.save(manifest_); }
    std::map<audiocapture::TrackKind, QString> failures() const override { return {}; }
    audiocapture::RecordingManifest stop() override {
        audiocapture::CAFWriter writer(store_.fileURL(manifest_.id, audiocapture::TrackKind::mic));
        const std::vector<std::int16_t> second(audiocapture::CAFWriter::sampleRate, 0);
        for (int i = 0; i < 20; ++i) writer.append(second);
        manifest_.tracks[0].frames = writer.finish();
        manifest_.endedAt = manifest_.startedAt.addSecs(20);
        manifest_.state = audiocapture::RecordingManifest::State::finished;
        store_.save(manifest_);
        return manifest_;
    }
    std::map<audiocapture::TrackKind, double> trackDrift(const QDateTime&) const override { return {}; }
    void switchMicrophoneBack() override {}

private:
    audiocapture::RecordingStore store_;
    audiocapture::RecordingManifest manifest_;
};

// A meeting recorded (by the hot key) while the library could not be opened is not lost: its
// audio, title and notes are in the library the next start opens, and the stop said so.
TEST_F(FallbackTest, ARecordingOnTheFallbackIsInTheLibraryAfterTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(testsupport::useOwnHome(home));
    QSettings().setValue(QStringLiteral("recordingConsentConfirmed"), true);
    const app::CaptureFactory capture = [](const audiocapture::RecordingStore& store,
                                           audiocapture::RecordingSession::Callbacks, const QUuid& id,
                                           const std::optional<QUuid>& partOf, const QDateTime& now) {
        return std::make_unique<FileCapture>(store, id, partOf, now);
    };
    blockLibrary();
    QUuid id;
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr, capture});
        ASSERT_TRUE(veskara.model().usesFallback());
        app::RecorderController& recorder = veskara.recorder();
        recorder.hotKeyPressed([] {});
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] { return recorder.phaseKind() == app::RecorderController::PhaseKind::recording; }));
        ASSERT_TRUE(recorder.currentMeetingID());
        id = *recorder.currentMeetingID();
        recorder.setMeetingTitle(QStringLiteral("Planung Q3"));
        recorder.setMeetingNotes(QStringLiteral("Budget prüfen"));
        bool stopped = false;
        recorder.stop([&] { stopped = true; });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return stopped; }));
        EXPECT_TRUE(recorder.messages().contains(
            QStringLiteral("Die Aufnahme ist gesichert, steht aber noch nicht in der Bibliothek. veskara trägt sie "
                           "beim nächsten Start ein.")))
            << recorder.messages().join('\n').toStdString();
        const QFuture<void> keys = veskara.settings().keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
    }
    keltoui::AppShell::resetForTest();
    // The library can be opened again.
    ::chmod(QFile::encodeName(library).constData(), 0700);
    ASSERT_TRUE(QDir().rmdir(library));
    readyLibrary(library);
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr, capture});
        ASSERT_FALSE(veskara.model().usesFallback());
        veskara.startHousekeeping();
        veskara.waitForHousekeeping();
        const std::optional<storage::Meeting> meeting = veskara.database()->meeting(id);
        ASSERT_TRUE(meeting) << "the recording did not reach the library";
        EXPECT_EQ(meeting->status, storage::Meeting::Status::finished);
        EXPECT_EQ(meeting->title, QStringLiteral("Planung Q3"));
        EXPECT_EQ(meeting->notes, QStringLiteral("Budget prüfen"));
        EXPECT_EQ(QFileInfo(veskara.store().fileURL(id, audiocapture::TrackKind::mic)).size(),
                  audiocapture::CAFWriter::headerSize + 20 * audiocapture::CAFWriter::sampleRate * 2);
        EXPECT_FALSE(QFileInfo::exists(veskara.store().folder(id) + QStringLiteral("/draft.json")));
        const QFuture<void> keys = veskara.settings().keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
        // The data folder is found once a process: later tests' starts would register this session.
        QDir(veskara.store().root).removeRecursively();
    }
    keltoui::AppShell::resetForTest();
}

// What an earlier version recorded on its fallback into the private temporary folder is a meeting
// of the library after the next start, not a leftover the start removes.
TEST_F(FallbackTest, WhatAnEarlierVersionRecordedOnItsFallbackIsInTheLibraryAfterTheStart) {
    ASSERT_NO_FATAL_FAILURE(testsupport::useOwnHome(home));
    // The folders are fixed once a process: the earlier version's folder is where this one looks.
    const QString temporary = app::AppFolders::temporaryDirectory();
    ASSERT_TRUE(QDir().mkpath(temporary));
    ASSERT_TRUE(QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const audiocapture::RecordingStore earlier(app::AppFolders::formerFallbackRecordings());
    audiocapture::RecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.startedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
    manifest.endedAt = manifest.startedAt.addSecs(17);
    manifest.state = audiocapture::RecordingManifest::State::finished;
    manifest.tracks = {{audiocapture::TrackKind::mic, QStringLiteral("mic.caf"), std::nullopt, 17 * 16000}};
    earlier.save(manifest);
    {
        audiocapture::CAFWriter writer(earlier.fileURL(manifest.id, audiocapture::TrackKind::mic));
        writer.append(std::vector<std::int16_t>(17 * 16000, 500));
        writer.finish();
    }
    readyLibrary(library);
    {
        app::VeskaraApp veskara(app::VeskaraApp::Options{library, nullptr});
        ASSERT_FALSE(veskara.model().usesFallback());
        veskara.startHousekeeping();
        veskara.waitForHousekeeping();
        const std::optional<storage::Meeting> meeting = veskara.database()->meeting(manifest.id);
        ASSERT_TRUE(meeting) << "the recording was removed with the leftovers";
        EXPECT_EQ(meeting->status, storage::Meeting::Status::finished);
        EXPECT_EQ(meeting->endedAt, manifest.endedAt);
        EXPECT_EQ(QFileInfo(veskara.store().fileURL(manifest.id, audiocapture::TrackKind::mic)).size(),
                  audiocapture::CAFWriter::headerSize + 17 * 16000 * 2);
        EXPECT_FALSE(QFileInfo::exists(earlier.root));
        const QFuture<void> keys = veskara.settings().keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
        // Later tests' starts would register this session.
        QDir(veskara.store().root).removeRecursively();
    }
    keltoui::AppShell::resetForTest();
}

// A disk of a few megabytes of its own (a tmpfs; needs root).
class SmallDisk {
public:
    SmallDisk() {
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=8m,mode=0700") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString file(const QString& name) const { return dir_.file(name); }
    void fill() {
        const int fd = ::open(QFile::encodeName(file(".filler")).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(64 * 1024, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.data(), size) == ssize_t(size)) {
            }
        ::close(fd);
    }
    void free() { ASSERT_TRUE(QFile::remove(file(".filler"))); }

private:
    testsupport::TempDir dir_;
    bool mounted_ = false;
};

// A library on a full disk: the page says the disk is full, not a database code; "Erneut versuchen"
// says so again while it still is, and starts anew once there is space.
TEST(AppModelTest, AFullDiskAtTheStartIsSaidAsAFullDisk) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    const QString path = disk.file(QStringLiteral("veskara.sqlite"));
    readyLibrary(path);
    disk.fill();
    int relaunches = 0;
    app::AppModel model(path);
    model.relaunch = [&] { ++relaunches; };
    ASSERT_TRUE(model.usesFallback()) << "the library opened on a full disk";
    EXPECT_EQ(model.failure(), app::AppModel::Failure::full);
    EXPECT_TRUE(model.message().startsWith(QStringLiteral("Der Speicher ist voll"))) << model.message().toStdString();
    EXPECT_FALSE(model.message().contains(QStringLiteral("beschädigt")));
    model.retry();
    EXPECT_EQ(relaunches, 0);
    EXPECT_TRUE(model.message().startsWith(QStringLiteral("Der Speicher ist noch immer voll")));
    disk.free();
    model.retry();
    EXPECT_EQ(relaunches, 1);
}

// The texts of what the start met, beside the kind: a full disk said by SQLite in its several
// words, a folder that cannot be made on a full disk, a plain I/O error on a disk with room.
TEST(AppModelTest, WhatTheStartMetIsNamedByItsKind) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    testsupport::TempDir roomy;
    disk.fill();
    const QString full = disk.file(QStringLiteral("veskara.sqlite"));
    const QString spacious = roomy.file(QStringLiteral("veskara.sqlite"));
    using Failure = app::AppModel::Failure;
    const auto sqlite = [](int code) {
        return sql::DatabaseError(sql::DatabaseError::Kind::sqlite, code, QStringLiteral("disk I/O error"));
    };
    struct Case {
        const char* name;
        std::function<Failure(const QString&)> kindAt;
        Failure onFullDisk;
        Failure withRoom;
    };
    const Case cases[] = {
        {"SQLITE_FULL", [&](const QString& p) { return app::AppModel::failureOf(sqlite(SQLITE_FULL), p); },
         Failure::full, Failure::full},
        {"SQLITE_IOERR_SHMSIZE",
         [&](const QString& p) { return app::AppModel::failureOf(sqlite(SQLITE_IOERR_SHMSIZE), p); },
         Failure::full, Failure::inputOutput},
        {"SQLITE_IOERR_WRITE",
         [&](const QString& p) { return app::AppModel::failureOf(sqlite(SQLITE_IOERR_WRITE), p); },
         Failure::full, Failure::inputOutput},
        {"SQLITE_CORRUPT", [&](const QString& p) { return app::AppModel::failureOf(sqlite(SQLITE_CORRUPT), p); },
         Failure::other, Failure::other},
        {"ENOSPC",
         [&](const QString& p) { return app::AppModel::failureOf(storage::FileError(p, ENOSPC), p); },
         Failure::full, Failure::full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kindAt(full), c.onFullDisk);
        EXPECT_EQ(c.kindAt(spacious), c.withRoom);
    }
    const auto io = sqlite(SQLITE_IOERR_READ);
    EXPECT_TRUE(app::AppModel::failureText(Failure::inputOutput, io).contains(QStringLiteral("nicht beschädigt")));
    EXPECT_FALSE(app::AppModel::failureText(Failure::inputOutput, io).contains(QStringLiteral("beiseitelegen")));
}

// The bytes of the library and its log, where SQLite keeps what it has written.
QByteArray libraryBytes(const QString& path) {
    QByteArray bytes;
    for (const QString& file : {path, path + QStringLiteral("-wal")}) {
        QFile f(file);
        bytes += f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                             : QByteArray("none");
        bytes += ' ';
    }
    return bytes;
}

// The first 200 bytes of the contact table's last leaf page, its header among them, as a disk fault would.
void garbleContacts(const QString& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT max(pageno) FROM dbstat WHERE name = 'contact' AND pagetype = 'leaf'", -1,
                       &statement, nullptr);
    const qint64 page = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    ASSERT_GT(page, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * 4096));
    file.write(QByteArray(200, '\x5a'));
}

// SQLite's report of a damaged file met after a start that had no reason to check every page:
// the failure page with its German text, and nothing more written to the library, not even when
// it is closed; the way out starts anew, where the check sees the damage.
TEST(AppModelTest, DamageMetAfterTheStartShowsTheFailurePageAndNothingIsWrittenAfter) {
    struct Case {
        const char* name;
        std::function<void(storage::AppDatabase& database, const QString& path)> meet;
        bool refusedNext;
    };
    const Case cases[] = {
        {"a garbled page read",
         [](storage::AppDatabase& database, const QString& path) {
             garbleContacts(path);
             EXPECT_THROW(database.allContacts(), sql::DatabaseError);
         },
         true},
        // SQLite's answer to a file whose header another program overwrote.
        {"a write told the file is no database",
         [](storage::AppDatabase& database, const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write(QByteArray(16, '\x5a'));
             file.close();
             EXPECT_THROW(database.writer().write([](sql::Connection&) {
                 throw sql::DatabaseError(sql::DatabaseError::Kind::sqlite, SQLITE_NOTADB, "file is not a database");
             }),
                          sql::DatabaseError);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("veskara.sqlite"));
        {
            auto database = readyLibrary(path);
            database->writer().write([](sql::Connection& db) {
                for (int i = 0; i < 400; ++i)
                    db.execute(QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (?, ?, ?)"),
                               sql::args(QUuid::createUuid(), QStringLiteral("Person %1 mit einem längeren Namen").arg(i),
                                         QDateTime::currentDateTimeUtc()));
            });
        }
        QByteArray bytes;
        int relaunches = 0;
        {
            app::AppModel model(path);
            model.relaunch = [&] { ++relaunches; };
            ASSERT_EQ(model.stateName(), "ready");
            c.meet(*model.database(), path);
            bytes = libraryBytes(path);
            EXPECT_TRUE(testsupport::processEventsUntil([&] { return model.stateName() == "failed"; }));
            EXPECT_TRUE(model.message().startsWith(
                QStringLiteral("Die Bibliothek ist beschädigt. Damit nichts verloren geht, schreibt veskara nicht "
                               "hinein")))
                << model.message().toStdString();
            EXPECT_THROW(model.database()->saveSelfContact(QStringLiteral("Bea")), sql::DatabaseError);
            model.renameSelf(QStringLiteral("Cleo"));
            model.retry();
            EXPECT_EQ(relaunches, 1);
            EXPECT_EQ(model.stateName(), "failed");
            EXPECT_EQ(libraryBytes(path), bytes);
        }
        EXPECT_EQ(libraryBytes(path), bytes);
        if (c.refusedNext) {
            EXPECT_THROW(storage::AppDatabase::open(path), storage::LibraryRefused);
        }
    }
}

// A report of damage that the disk caused, a read it failed, over a file that is whole: the
// page says the disk failed, never that the library is damaged or to put it aside; nothing more is
// written to it until the start anew, which opens it as it is.
TEST(AppModelTest, AReportOfDamageOverAWholeFileIsCalledAnInputOutputError) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    readyLibrary(path);
    int relaunches = 0;
    {
        app::AppModel model(path);
        model.relaunch = [&] { ++relaunches; };
        ASSERT_EQ(model.stateName(), "ready");
        EXPECT_THROW(model.database()->writer().write([](sql::Connection&) {
            throw sql::DatabaseError(sql::DatabaseError::Kind::sqlite, SQLITE_CORRUPT, "database disk image is malformed");
        }),
                     sql::DatabaseError);
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return model.stateName() == "failed"; }));
        EXPECT_EQ(model.failure(), app::AppModel::Failure::inputOutput);
        EXPECT_TRUE(model.message().contains(QStringLiteral("Ein-/Ausgabefehler"))) << model.message().toStdString();
        EXPECT_FALSE(model.message().contains(QStringLiteral("beiseitelegen")));
        EXPECT_THROW(model.database()->saveSelfContact(QStringLiteral("Bea")), sql::DatabaseError);
        model.retry();
        EXPECT_EQ(relaunches, 1);
    }
    EXPECT_NO_THROW(storage::AppDatabase::open(path));
}

// After an end that was no orderly close the model is ready at once and the library is checked
// behind it: a sound one takes writes once the check has passed; a garbled one shows the failure
// page with its German text, and nothing of ours was written to it.
TEST(AppModelTest, AfterAnUncleanEndTheCheckRunsBehindTheReadyModel) {
    for (const bool garbled : {false, true}) {
        SCOPED_TRACE(garbled ? "garbled" : "sound");
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("veskara.sqlite"));
        {
            auto database = readyLibrary(path);
            database->writer().write([](sql::Connection& db) {
                for (int i = 0; i < 400; ++i)
                    db.execute(QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (?, ?, ?)"),
                               sql::args(QUuid::createUuid(), QStringLiteral("Person %1 mit einem längeren Namen").arg(i),
                                         QDateTime::currentDateTimeUtc()));
            });
        }
        ASSERT_TRUE(QFile::remove(path + QStringLiteral("-closed")));
        if (garbled) garbleContacts(path);
        const QByteArray bytes = libraryBytes(path);
        app::AppModel model(path);
        EXPECT_EQ(model.stateName(), "ready");
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return !model.database()->checkPending(); }));
        if (garbled) {
            EXPECT_TRUE(testsupport::processEventsUntil([&] { return model.stateName() == "failed"; }));
            EXPECT_TRUE(model.message().startsWith(QStringLiteral("Die Bibliothek ist beschädigt.")))
                << model.message().toStdString();
            EXPECT_THROW(model.database()->saveSelfContact(QStringLiteral("Bea")), sql::DatabaseError);
            EXPECT_EQ(libraryBytes(path).left(64), bytes.left(64)); // the file's hash; the log was empty
        } else {
            EXPECT_EQ(model.stateName(), "ready");
            EXPECT_NO_THROW(model.database()->saveSelfContact(QStringLiteral("Bea")));
        }
    }
}

// What this process has read so far through read calls ("rchar" of /proc/self/io).
// Nothing where the kernel does not tell (no /proc, no task I/O accounting): the checks on it skip.
std::optional<qint64> bytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : io.readAll().split('\n')) {
        bool ok = false;
        const qint64 read = line.startsWith("rchar:") ? line.mid(6).trimmed().toLongLong(&ok) : 0;
        if (ok) return read;
    }
    return std::nullopt;
}

// The application's objects keep the library past the model, which opened it: its end still closes
// the library in order, so the next start does not read every page, and a late read fails. Nor do
// the lists the main window reads first (meetings, sidebar, tasks) read the long texts they do not
// show, which a library of long notes holds most of its bytes in.
TEST(AppModelTest, TheNextStartAfterAnOrderlyEndReadsLittleOfTheLibrary) {
    struct Case {
        const char* name;
        std::function<void(sql::Connection& db)> fill; // a library of several MiB, written in this run
        bool readLists; // whether the start goes on to read the window's lists, which show these rows
    };
    const Case cases[] = {
        {"long contact names",
         [](sql::Connection& db) {
             const QString filler(3000, QLatin1Char('x'));
             for (int i = 0; i < 2000; ++i)
                 db.execute(QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (?, ?, ?)"),
                            sql::args(QUuid::createUuid(), QStringLiteral("Person %1 ").arg(i) + filler,
                                      QDateTime::currentDateTimeUtc()));
         },
         false},
        {"meetings with long notes and summaries",
         [](sql::Connection& db) {
             const QString notes(60000, QLatin1Char('n'));
             const QString summary(20000, QLatin1Char('s'));
             const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-200);
             for (int i = 0; i < 120; ++i)
                 db.execute(QStringLiteral("INSERT INTO meeting (id, title, startedAt, status, notes, summaryMarkdown) "
                                           "VALUES (?, ?, ?, 'finished', ?, ?)"),
                            sql::args(QUuid::createUuid(), QStringLiteral("Treffen %1").arg(i), start.addDays(i),
                                      notes, i % 3 == 0 ? std::optional<QString>() : std::optional<QString>(summary)));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("veskara.sqlite"));
        readyLibrary(path);
        std::shared_ptr<storage::AppDatabase> kept;
        {
            app::AppModel model(path);
            ASSERT_EQ(model.stateName(), "ready");
            kept = model.database();
            kept->writer().write(c.fill);
        }
        EXPECT_THROW(kept->allContacts(), sql::DatabaseError);
        const qint64 size = QFileInfo(path).size();
        ASSERT_GT(size, 6 << 20);
        const std::optional<qint64> before = bytesRead();
        if (!before) GTEST_SKIP() << "/proc/self/io cannot be read here: nothing to measure the reads by";
        app::AppModel next(path);
        ASSERT_EQ(next.stateName(), "ready");
        if (c.readLists) {
            // Newest first, and whether a summary exists still comes through.
            QStringList listed;
            for (const storage::MeetingListItem& item : next.database()->meetingList())
                listed << item.meeting->title + (item.meeting->summaryMarkdown ? QStringLiteral(" +") : QString());
            QStringList expected;
            for (int i = 119; i >= 0; --i)
                expected << QStringLiteral("Treffen %1").arg(i) + (i % 3 == 0 ? QString() : QStringLiteral(" +"));
            EXPECT_EQ(listed, expected);
            next.database()->libraryStructure();
            next.database()->allTasks();
        }
        const std::optional<qint64> after = bytesRead();
        ASSERT_TRUE(after) << "/proc/self/io could be read before the start, not after it";
        EXPECT_LT(*after - *before, size / 3);
    }
}

} // namespace
