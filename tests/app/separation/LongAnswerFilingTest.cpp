#include "SeparationFixture.h"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>

namespace septest {
namespace {

const QDateTime longStart(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
constexpr int longTurns = 10'000;

// Whether the main thread's event loop turns while a write is under way. The write calls
// main_turned(track) from a trigger half way through its turns; the call waits until a timer of the
// main thread has fired since, which it cannot while the write itself holds the main thread. The
// wait only guards against a hang.
struct LoopProbe {
    std::mutex mutex;
    std::condition_variable changed;
    quint64 ticks = 0;
    QStringList turnedDuring; // the tracks whose write saw the loop turn
    QStringList stuckDuring;  // the tracks whose write waited in vain

    void tick() {
        const std::lock_guard lock(mutex);
        ++ticks;
        changed.notify_all();
    }

    static void call(sqlite3_context* context, int, sqlite3_value** values) {
        auto* probe = static_cast<LoopProbe*>(sqlite3_user_data(context));
        const QString track = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[0])));
        std::unique_lock lock(probe->mutex);
        const quint64 seen = probe->ticks;
        const bool turned =
            probe->changed.wait_for(lock, std::chrono::minutes(2), [&] { return probe->ticks > seen + 1; });
        (turned ? probe->turnedDuring : probe->stuckDuring).append(track);
        sqlite3_result_int(context, turned ? 1 : 0);
    }
};

BatchOutcome longAnswer(const BatchCall& call) {
    const QString word = call.tag == 2 ? QStringLiteral("Raum") : QStringLiteral("Satz");
    QList<BatchUtterance> utterances;
    for (int i = 0; i < longTurns; ++i)
        utterances.append({call.tag == 2 ? QStringLiteral("X") : QString(i % 2 ? "B" : "A"), qint64(i) * 5,
                           qint64(i) * 5 + 4, word + QStringLiteral(" %1").arg(i), QStringLiteral("de")});
    return SeparationTest::result(call.provider, utterances);
}

class LongAnswerFilingTest : public SeparationTest {
protected:
    void SetUp() override {
        localInstalled = true;
        clients->local->answer = longAnswer;
        database->writer().write([this](sql::Connection& db) {
            ASSERT_EQ(sqlite3_create_function_v2(db.handle(), "main_turned", 1, SQLITE_UTF8, &probe,
                                                 &LoopProbe::call, nullptr, nullptr, nullptr),
                      SQLITE_OK);
            db.execute(QStringLiteral(
                "CREATE TRIGGER probe AFTER INSERT ON segment WHEN NEW.source = 'batch' AND "
                "NEW.text IN ('Satz 5000', 'Raum 5000') BEGIN SELECT main_turned(NEW.trackKind); END"));
        });
        QObject::connect(&ticker, &QTimer::timeout, [this] { probe.tick(); });
        ticker.start(1);
    }

    // An on-site meeting recorded in one go (its room is separated too) with a live line per track.
    QUuid onSiteMeeting() {
        const QUuid id = meeting(longStart, {{{}, "system", {}, 60'000, 0}, {{}, "mic", {}, 60'000, 0}});
        recording(id, longStart, {{TrackKind::system, 1, 0}, {TrackKind::mic, 2, 0}});
        liveSegment(id, "system", 0, 900, "live am Anfang");
        liveSegment(id, "mic", 70'000, 71'000, "live im Raum");
        database->setMeetingKind(storage::MeetingKind::onSite, id, true);
        return id;
    }

    LoopProbe probe;
    QTimer ticker;
};

TEST_F(LongAnswerFilingTest, LongAnswersAreFiledWhileTheEventLoopTurns) {
    const QUuid id = onSiteMeeting();
    separation().run(id, BatchProvider::local, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    ASSERT_EQ(separation().state(id), State::done());

    EXPECT_EQ(probe.turnedDuring, QStringList({"system", "mic"}));
    EXPECT_TRUE(probe.stuckDuring.isEmpty()) << probe.stuckDuring.join(", ").toStdString();
    const QStringList lines = transcript(id);
    ASSERT_EQ(lines.size(), 2 * longTurns);
    EXPECT_EQ(lines.first(), "system A 0-4 Satz 0");
    // The room's voices are numbered as the parts of a track are.
    EXPECT_EQ(lines.at(1), "mic 1 0-4 Raum 0");
    EXPECT_EQ(lines.last(), "mic 1 49995-49999 Raum 9999");
    EXPECT_EQ(finished, QList<QUuid>{id});
}

TEST_F(LongAnswerFilingTest, AFailureLateInALongWriteKeepsTheOldTranscript) {
    database->writer().write([](sql::Connection& db) {
        db.execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON segment WHEN NEW.text = 'Satz 9000' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    const QUuid id = onSiteMeeting();
    const QStringList before = transcript(id);

    separation().run(id, BatchProvider::local, std::nullopt, false);
    ASSERT_TRUE(settle(id));
    EXPECT_EQ(separation().state(id)->kind, State::Kind::failed);
    EXPECT_EQ(probe.turnedDuring, QStringList{"system"}) << "the refusal came after the loop had turned";
    EXPECT_EQ(transcript(id), before);
    EXPECT_EQ(finished, QList<QUuid>{id});
}

} // namespace
} // namespace septest
