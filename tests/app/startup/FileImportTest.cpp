#include "App/Sources/MainWindow/FileImport.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Account/ZenthState.h"
#include "Storage/Database/KeltoIDs.h"
#include "TestSupport.h"
#include "storage/ScriptedSecretBackend.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QSettings>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Meetings made from files by the import, with sound files that ffmpeg writes.
class FileImportTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(dir.file("veskara.conf"), QSettings::IniFormat);
    std::shared_ptr<storage::Keychain> keychain =
        std::make_shared<storage::Keychain>(std::make_shared<testsupport::ScriptedSecretBackend>());
    keltoui::ZenthState zenth{keltoui::ZenthState::Parts{
        storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain), nullptr, defaults, nullptr,
        QUrl("http://127.0.0.1:9"), nullptr, [](const QUrl&) { return false; }}};
    app::TranscriptionSettings settings{storage::APIKeys(QString(storage::KeltoIDs::veskara),
                                                         QString(storage::APIKeys::sharedService), keychain),
                                        defaults, defaults, zenth};
    app::MirrorWriter mirror{database, storage::MarkdownMirror(dir.file("Mirror"))};
    audiocapture::RecordingStore store{dir.file("Recordings")};
    app::LibraryModel library{database};
    app::FileImport import{database, store, mirror, settings, nullptr};
    QStringList messages;

    void TearDown() override {
        // The settings' key preload ends before the settings go (Qt 6.4 asserts otherwise).
        const QFuture<void> keys = settings.keysLoading();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return keys.isFinished(); }));
    }
    void SetUp() override {
        import.library = &library;
        QObject::connect(&import, &app::FileImport::messageChanged,
                         [this] { messages << import.messageText(); });
    }
    QString sound(const QString& name, double seconds) {
        const QString path = dir.file(name);
        const auto result = testsupport::run(
            "ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                       QString("sine=frequency=300:duration=%1").arg(seconds), "-ac", "1", path});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return path;
    }
    void runAll(const QStringList& paths) {
        import.run(paths);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !import.isRunning(); }, 60000));
    }
};

TEST_F(FileImportTest, WavAndM4aBecomeFinishedMeetings) {
    const QString wav = sound("Kundentermin.wav", 2);
    const QString m4a = sound("Planung.m4a", 3);
    runAll({wav, m4a});
    const auto items = database->meetingList();
    ASSERT_EQ(items.size(), 2);
    for (const auto& item : items) {
        SCOPED_TRACE(item.meeting->title.toStdString());
        EXPECT_EQ(item.meeting->status, storage::Meeting::Status::finished);
        const auto document = database->meetingDocument(item.meeting->id);
        ASSERT_EQ(document->tracks.size(), 1);
        EXPECT_EQ(document->tracks[0].kind, "system");
        const qint64 expected = item.meeting->title == "Planung" ? 3000 : 2000;
        EXPECT_NEAR(double(*document->tracks[0].durationMs), double(expected), 60);
        EXPECT_TRUE(QFile::exists(store.fileURL(item.meeting->id, audiocapture::TrackKind::system)));
        EXPECT_EQ(item.meeting->startedAt.msecsTo(*item.meeting->endedAt), *document->tracks[0].durationMs);
    }
    EXPECT_TRUE(messages.contains("1/2 \u201EKundentermin\u201C wird gelesen \u2026"));
    EXPECT_TRUE(messages.contains("2/2 \u201EPlanung\u201C wird gelesen \u2026"));
    // Without a key for the after-meeting transcription the line stays and says so.
    EXPECT_TRUE(import.failed());
    EXPECT_EQ(import.messageText(),
              "\u201EPlanung\u201C ist importiert. F\u00FCr das Transkript fehlt ein "
              "Schl\u00FCssel oder das lokale Modell (Einstellungen \u203A Transkription).");
    // The window shows the last imported meeting.
    EXPECT_EQ(library.pageName(), "meeting");
}

// A file recorded 12 days ago keeps the date as the meeting's start, but its audio came into the
// library now: the retention of 7 days counts from the import.
TEST_F(FileImportTest, AnOldRecordingIsReceivedAtItsImport) {
    const QDateTime recorded = QDateTime::currentDateTimeUtc().addDays(-12);
    const QString path = dir.file("import-giraffe.m4a");
    const auto made = testsupport::run(
        "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=300:duration=2", "-ac", "1", "-metadata",
                   "creation_time=" + recorded.toString(Qt::ISODate), path});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    runAll({path});
    const auto items = database->meetingList();
    ASSERT_EQ(items.size(), 1);
    const QUuid id = items[0].meeting->id;
    EXPECT_LT(std::abs(items[0].meeting->startedAt.secsTo(recorded)), 2);
    const auto received = store.load(id).receivedAt;
    ASSERT_TRUE(received);
    EXPECT_GE(*received, before.addSecs(-1));
    EXPECT_TRUE(store.purgeAudio(7, QDateTime::currentDateTimeUtc().addSecs(3600), std::nullopt).isEmpty());
    EXPECT_TRUE(QFile::exists(store.fileURL(id, audiocapture::TrackKind::system)));
}

// A batch whose first file fails imports the others, and its result names every file that failed,
// not only the last; files given while it runs are refused and named too.
TEST_F(FileImportTest, ABatchNamesEveryFileItCouldNotImport) {
    const QString garbage = dir.file("Notizen.m4a");
    testsupport::writeFile(garbage, QByteArray(4096, 'x'));
    const QString empty = dir.file("Leer.wav");
    testsupport::writeFile(empty, QByteArray());
    const QString later = sound("Später.wav", 1);
    EXPECT_TRUE(import.run({garbage, sound("Kundentermin.wav", 1), empty}));
    EXPECT_FALSE(import.run({later})) << "taken while a batch runs";
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !import.isRunning(); }, 60000));
    const auto items = database->meetingList();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].meeting->title, "Kundentermin");
    EXPECT_TRUE(import.failed());
    const QStringList lines = import.messageText().split('\n');
    ASSERT_EQ(lines.size(), 4) << import.messageText().toStdString();
    EXPECT_TRUE(lines[0].startsWith("\u201ESp\u00E4ter\u201C ist nicht importiert: Es lief gerade ein anderer Import."))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("\u201ENotizen\u201C konnte nicht importiert werden: ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("\u201ELeer\u201C konnte nicht importiert werden: ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("\u201EKundentermin\u201C ist importiert. ")) << lines[3].toStdString();
}

// A recording of 60 s cut in half (as a copy that broke off leaves it) still declares 60 s: the
// meeting keeps what can be read and says, on the meeting and in the result, how much that is.
TEST_F(FileImportTest, ATruncatedRecordingSaysHowMuchOfItCouldBeRead) {
    const QString whole = dir.file("ganz.mp4");
    const auto made = testsupport::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=300:duration=60",
                                                  "-ac", "1", "-c:a", "aac", "-movflags", "+faststart", whole});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();
    const QString half = dir.file("Halbiert.mp4");
    testsupport::writeFile(half, bytes.left(bytes.size() / 2));
    // The independent view: ffprobe reads the whole length from the header.
    const auto probe = testsupport::run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                    "default=noprint_wrappers=1:nokey=1", half});
    ASSERT_NEAR(probe.out.trimmed().toDouble(), 60.0, 0.1);

    runAll({half});
    const auto items = database->meetingList();
    ASSERT_EQ(items.size(), 1);
    const auto document = database->meetingDocument(items[0].meeting->id);
    const qint64 readMs = *document->tracks.value(0).durationMs;
    EXPECT_GT(readMs, 20000);
    EXPECT_LT(readMs, 40000);
    const QString read = QString::number(readMs / 1000) + " s";
    ASSERT_FALSE(document->lines.isEmpty());
    EXPECT_EQ(document->lines.last().segment.text, "[Nur " + read + " von 60 s der Datei lesbar, der Rest fehlt]");
    EXPECT_TRUE(import.failed());
    EXPECT_TRUE(import.messageText().startsWith("\u201EHalbiert\u201C ist importiert, aber nur " + read +
                                                " von 60 s sind lesbar; der Rest der Datei fehlt."))
        << import.messageText().toStdString();

    // A whole file says nothing of the kind.
    import.dismiss();
    runAll({whole});
    EXPECT_FALSE(import.messageText().contains("lesbar")) << import.messageText().toStdString();
}

TEST_F(FileImportTest, AGarbageFileLeavesNothingBehind) {
    const QString garbage = dir.file("Notizen.m4a");
    testsupport::writeFile(garbage, QByteArray(4096, 'x'));
    runAll({garbage});
    EXPECT_TRUE(database->meetingList().isEmpty());
    EXPECT_TRUE(testsupport::entries(dir.file("Recordings")).isEmpty() ||
                !QDir(dir.file("Recordings")).exists());
    EXPECT_TRUE(import.failed());
    EXPECT_TRUE(import.messageText().startsWith("\u201ENotizen\u201C konnte nicht importiert werden: "))
        << import.messageText().toStdString();
    import.dismiss();
    EXPECT_EQ(import.messageText(), "");
    EXPECT_FALSE(import.failed());
}

TEST_F(FileImportTest, AFailedWriteLeavesNoMeetingInRecordingAndNoFolder) {
    // The library refuses to finish any meeting.
    database->writer().write([](sql::Connection& c) {
        c.execute("CREATE TRIGGER refuse BEFORE UPDATE OF status ON meeting "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    runAll({sound("Kundentermin.wav", 1)});
    EXPECT_TRUE(database->meetingList().isEmpty());
    EXPECT_TRUE(testsupport::entries(dir.file("Recordings")).isEmpty());
    EXPECT_TRUE(import.failed());
    EXPECT_TRUE(import.messageText().startsWith("\u201EKundentermin\u201C konnte nicht importiert werden: "));
}

TEST_F(FileImportTest, OnlyAudioAndVideoAreTakenFromADrop) {
    const QString wav = sound("a.wav", 1);
    const QString text = dir.file("b.txt");
    testsupport::writeFile(text, "Hallo");
    EXPECT_EQ(app::FileImport::acceptedFiles({QUrl::fromLocalFile(text), QUrl::fromLocalFile(wav)}),
              QStringList{wav});
    EXPECT_TRUE(app::FileImport::acceptedFiles({QUrl::fromLocalFile(text)}).isEmpty());
}

TEST_F(FileImportTest, EveryPathPassesTheOneCheckAndNothingHoldsTheImport) {
    // The open panel hands its files to run(), like a drop: a pipe, a device behind an audio name
    // and a tiny WAV that declares one sample per second.
    const QString pipe = dir.file("Rohr.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.file("Null.gsm");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString slow = dir.file("Langsam.wav");
    testsupport::run(testsupport::python(), {"-c",
                                             "import sys, wave\n"
                                             "w = wave.open(sys.argv[1], 'wb')\n"
                                             "w.setnchannels(1); w.setsampwidth(2); w.setframerate(1)\n"
                                             "w.writeframes(bytes(20000)); w.close()\n",
                                             slow});
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {pipe, "\u201ERohr\u201C konnte nicht importiert werden: Das ist keine gew\u00F6hnliche Datei "
               "(sondern etwa eine Pipe oder ein Ger\u00E4t)."},
        {zero, "\u201ENull\u201C konnte nicht importiert werden: Das ist keine gew\u00F6hnliche Datei "
               "(sondern etwa eine Pipe oder ein Ger\u00E4t)."},
        {slow, "\u201ELangsam\u201C konnte nicht importiert werden: Die Datei gibt eine Tonspur vor, die "
               "f\u00FCr ihre Gr\u00F6\u00DFe unm\u00F6glich lang ist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        import.run({c.path});
        const bool ended = testsupport::processEventsUntil([&] { return !import.isRunning(); }, 20000);
        if (!ended) {
            // Give a waiting import its writer, so that the failure shows instead of a hang.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        EXPECT_TRUE(ended) << "the import was held";
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !import.isRunning(); }, 60000));
        EXPECT_TRUE(import.failed());
        EXPECT_EQ(import.messageText(), c.message);
        EXPECT_TRUE(database->meetingList().isEmpty());
        EXPECT_TRUE(testsupport::entries(dir.file("Recordings")).isEmpty() ||
                    !QDir(dir.file("Recordings")).exists());
    }
    // A drop judges by the same check.
    EXPECT_TRUE(app::FileImport::acceptedFiles({QUrl::fromLocalFile(pipe), QUrl::fromLocalFile(zero)}).isEmpty());
}

TEST_F(FileImportTest, CancellingEndsTheBatchAndLeavesNothingOfTheFileBeingRead) {
    // Ten hours of GSM frames of zeros: the decoding runs long enough to be cancelled midway.
    const QString zeros = dir.file("Lang.gsm");
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(33) * 50 * 3600 * 10));
    }
    const QString next = sound("Danach.wav", 1);
    import.run({zeros, next});
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return import.messageText().startsWith("1/2 \u201ELang\u201C wird gelesen \u2026 "); }, 20000));
    import.cancel();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !import.isRunning(); }, 20000));
    EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(3000));
    EXPECT_FALSE(import.failed());
    EXPECT_EQ(import.messageText(), "") << "the batch ended as if the files had not been given";
    EXPECT_TRUE(database->meetingList().isEmpty()) << "the file after it was dropped";
    EXPECT_TRUE(testsupport::entries(dir.file("Recordings")).isEmpty());
}

// At quit the import goes away while a file is being read: its worker ends at once, so nothing
// holds the process.
TEST_F(FileImportTest, AnImportThatGoesAwayStopsItsWorker) {
    const QString zeros = dir.file("Lang.gsm");
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(33) * 50 * 3600 * 10));
    }
    auto running = std::make_unique<app::FileImport>(database, store, mirror, settings, nullptr);
    running->run({zeros});
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return running->messageText().contains(" %"); }, 20000));
    running.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(3000)) << "the worker went on decoding";
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(testsupport::entries(dir.file("Recordings")).isEmpty());
}

} // namespace

// Random bytes (from 256 KiB on, FFmpeg finds an MP3 stream in them) decode to no sound at all: no
// meeting of 0 s, and nothing of the file is kept.
TEST_F(FileImportTest, RandomBytesNamedMp3AreRefusedAsHavingNoSound) {
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QByteArray bytes(256 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        const QString path = dir.file(QStringLiteral("garbage%1.mp3").arg(seed));
        testsupport::writeFile(path, bytes);
        runAll({path});
        EXPECT_TRUE(database->meetingList().isEmpty());
        EXPECT_TRUE(testsupport::entries(dir.file("Recordings")).isEmpty() ||
                    !QDir(dir.file("Recordings")).exists());
        EXPECT_TRUE(import.failed());
        EXPECT_EQ(import.messageText(), QStringLiteral("\u201Egarbage%1\u201C konnte nicht importiert werden: Die "
                                                       "Datei enth\u00E4lt keine Tonspur.")
                                            .arg(seed));
    }
}

// A file name may hold line breaks, escape sequences and direction marks: the title, the message
// and the mirror's file name read on one line, as stored.
TEST_F(FileImportTest, TheTitleFromAFileNameKeepsNoControlCharactersOrDirectionMarks) {
    runAll({sound(QStringLiteral("Kunden\ntermin\x1b[31m\u202Etxt.wav"), 1)});
    const auto items = database->meetingList();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].meeting->title, QStringLiteral("Kunden termin[31mtxt"));
    EXPECT_TRUE(import.messageText().startsWith(QStringLiteral("\u201EKunden termin[31mtxt\u201C ist importiert.")))
        << import.messageText().toStdString();
    QStringList mirrored;
    QDirIterator files(dir.file("Mirror"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        mirrored << QFileInfo(files.next()).fileName();
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_TRUE(mirrored[0].contains(QStringLiteral("Kunden termin[31mtxt"))) << mirrored[0].toStdString();
}
