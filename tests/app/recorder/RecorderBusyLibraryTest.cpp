#include "RecorderFixture.h"
#include "LockHolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

using namespace recordertest;
using namespace std::chrono_literals;
using Phase = RecorderController::PhaseKind;

namespace {

using testsupport::LockHolder;

// The longest the main thread's event loop went without turning while it lived.
class StallWatch {
public:
    StallWatch() {
        since_.start();
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
        timer_.start();
    }
    qint64 longestMs() {
        longest_ = std::max(longest_, since_.elapsed());
        return longest_;
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

const QString lockedNotice = QStringLiteral("Die Bibliothek ist gerade von einem anderen Programm gesperrt. veskara "
                                            "speichert das Meeting, sobald sie frei ist; die Aufnahme läuft weiter.");

} // namespace

// Another program keeps the library locked for a whole recording: the start, the live segments
// and the stop do not wait for it on the main thread, the live page says why nothing is stored
// yet, and once the lock goes everything lands in order.
TEST_F(RecorderTest, ALockedLibraryStallsNeitherStartNorStopAndTheRecordingLandsLater) {
    // The session's manifest is written with a sync to the disk, which a busy disk can hold up
    // for longer than the stall this looks for: in memory, only the library's lock can.
    QTemporaryDir memory(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/veskara-XXXXXX")
                                                                    : dir.file(QStringLiteral("memory-XXXXXX")));
    ASSERT_TRUE(memory.isValid());
    store = RecordingStore(memory.filePath(QStringLiteral("Recordings")));
    const QString path = memory.filePath(QStringLiteral("veskara.sqlite"));
    database = storage::AppDatabase::open(path);
    storeKey("soniox", "key-1");
    recorder();
    LockHolder other(path);
    ASSERT_TRUE(other.locked());

    qint64 startStall = 0;
    {
        StallWatch watch;
        startRecording();
        startStall = watch.longestMs();
    }
    EXPECT_LT(startStall, 100);
    const QUuid id = *recorder().currentMeetingID();
    EXPECT_FALSE(db().meeting(id)) << "written under the lock";
    // One attempt on the writes' own thread later the live page says why.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return recorder().messages().contains(lockedNotice); }));

    auto& mic = engine(TrackKind::mic);
    mic.final(1000, 2000, QStringLiteral("Guten Morgen"));
    capture().frames = {{TrackKind::mic, 16000 * 12}, {TrackKind::system, 16000 * 12}};
    clock.advance(12s);
    qint64 stopStall = 0;
    {
        StallWatch watch;
        stopRecording();
        stopStall = watch.longestMs();
    }
    EXPECT_LT(stopStall, 100);
    EXPECT_FALSE(db().meeting(id));

    other.release();
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        clock.advance(LibraryWrites::pause);
        return !recorder().messages().contains(lockedNotice) && db().meeting(id) &&
               db().meeting(id)->status == storage::Meeting::Status::finished;
    }));
    const auto document = db().meetingDocument(id);
    EXPECT_EQ(document->meeting.endedAt, capture().manifest.endedAt);
    ASSERT_EQ(document->lines.size(), 1) << recorder().messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(document->lines[0].segment.text, QStringLiteral("Guten Morgen"));
    EXPECT_EQ(document->tracks.size(), 2);
}

// A free library is written at once on the main thread, as before: nothing waits or is owed.
TEST_F(RecorderTest, AFreeLibraryIsWrittenAtOnce) {
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    database = storage::AppDatabase::open(path);
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    EXPECT_TRUE(db().meeting(id));
    EXPECT_FALSE(recorder().messages().contains(lockedNotice));
}

// A failure that is not the lock is said at once, with one full stop between the two sentences.
TEST_F(RecorderTest, AMeetingThatCannotBeStoredIsSaidInOneGermanSentenceAndTheRecordingGoesOn) {
    database->writer().write([](sql::Connection& c) {
        c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON meeting BEGIN "
                                 "SELECT RAISE(ABORT, 'refused'); END"));
    });
    storeKey("soniox", "key-1");
    startRecording();
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);
    EXPECT_FALSE(recorder().currentMeetingID());
    ASSERT_FALSE(recorder().messages().isEmpty());
    EXPECT_EQ(recorder().messages().last(),
              QStringLiteral("Meeting konnte nicht gespeichert werden: Die Datenbank meldet einen Fehler "
                             "(1811: refused). Die Aufnahme läuft trotzdem."));
}
