#include "Sync/HLC.h"
#include "Sync/SyncClock.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>

#include "TestSupport.h"

using namespace syncing;

TEST(StampFormat, WidthsAndExamples) {
    struct Case {
        qint64 wall, counter;
        const char* node;
        const char* stamp;
    } cases[] = {
        {42, 26, "A1B2C3", "0000000000042-001a-A1B2C3"},
        {42, 0, "A1B2C3", "0000000000042-0000-A1B2C3"},
        {0, 0, "N", "0000000000000-0000-N"},
        {0, 65536, "N", "0000000000000-10000-N"},
        {12345678901234, 0xffff, "x", "12345678901234-ffff-x"},
        {-5, 1, "n", "00000000000-5-0001-n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLC::format(c.wall, c.counter, QString::fromLatin1(c.node)), QString::fromLatin1(c.stamp));
}

TEST(StampParse, NeverFails) {
    struct Case {
        const char* text;
        HLC::Parts parts;
    } cases[] = {
        {"12-ff", {0, 0, ""}},
        {"12-zz-A-B", {12, 0, "A-B"}},
        {"-1-A", {0, 1, "A"}},
        {"0000000000042-001A-N", {42, 26, "N"}},
        {"+7-1-N", {7, 1, "N"}},
        {"99999999999999999999-1-N", {0, 1, "N"}},
        {" 7-1-N", {0, 1, "N"}},
        {"", {0, 0, ""}},
    };
    for (const Case& c : cases) {
        const HLC::Parts parts = HLC::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(parts.wall, c.parts.wall) << c.text;
        EXPECT_EQ(parts.counter, c.parts.counter) << c.text;
        EXPECT_EQ(parts.node, c.parts.node) << c.text;
    }
}

TEST(SyncClockTest, TicksAndReceives) {
    SyncClock clock(QStringLiteral("N"));
    EXPECT_EQ(clock.tick(100), QStringLiteral("0000000000100-0000-N"));
    EXPECT_EQ(clock.tick(100), QStringLiteral("0000000000100-0001-N"));
    EXPECT_EQ(clock.tick(50), QStringLiteral("0000000000100-0002-N")) << "time going back keeps the wall time";

    // A stamp ahead of both: its wall time, its counter plus one; the next tick plus two.
    clock.receive(QStringLiteral("0000000000500-0007-R"), 200);
    EXPECT_EQ(clock.tick(200), QStringLiteral("0000000000500-0009-N"));
    // At the clock's own wall time: a higher counter is taken plus one, a lower adds one.
    clock.receive(QStringLiteral("0000000000500-0020-R"), 200);
    EXPECT_EQ(clock.tick(200), QStringLiteral("0000000000500-0022-N"));
    clock.receive(QStringLiteral("0000000000500-0001-R"), 200);
    EXPECT_EQ(clock.tick(200), QStringLiteral("0000000000500-0024-N"));
    // A malformed stamp moves it like a local event.
    clock.receive(QStringLiteral("junk"), 900);
    EXPECT_EQ(clock.tick(900), QStringLiteral("0000000000900-0001-N"));
}

TEST(SyncClockTest, StartsFromTheLastStamp) {
    SyncClock clock(QStringLiteral("N"), QStringLiteral("0000000005000-0003-OTHER"));
    EXPECT_EQ(clock.tick(10), QStringLiteral("0000000005000-0004-N"));
}

// Four hex digits keep text order equal to time order: the counter carries into the wall time.
TEST(SyncClockTest, CounterCarriesIntoTheWallTime) {
    SyncClock clock(QStringLiteral("N"), QStringLiteral("0000000000100-fffe-N"));
    const QString a = clock.tick(0);
    const QString b = clock.tick(0);
    EXPECT_EQ(a, QStringLiteral("0000000000100-ffff-N"));
    EXPECT_EQ(b, QStringLiteral("0000000000101-0000-N"));
    EXPECT_TRUE(HLC::less(a, b));

    SyncClock receiver(QStringLiteral("N"));
    const QString far = QStringLiteral("0000000000300-ffff-Z");
    receiver.receive(far, 0);
    const QString next = receiver.tick(0);
    EXPECT_TRUE(HLC::less(far, next)) << next.toStdString();
    // A counter at the type's end still leaves a greater stamp.
    receiver.receive(QStringLiteral("0000000000400-7fffffffffffffff-Z"), 0);
    EXPECT_TRUE(HLC::less(QStringLiteral("0000000000400-ffff-Z"), receiver.tick(0)));
}

TEST(SyncClockTest, TickAboveBeatsAClockThatRunsAhead) {
    SyncClock clock(QStringLiteral("A"));
    struct Case {
        const char* floor;
        qint64 now;
    } cases[] = {{"0000000009000-0005-ZZ", 100}, {"0000000000100-ffff-ZZ", 100}, {"", 100}, {"0000000000100-0001-A", 5}};
    for (const Case& c : cases) {
        const QString floor = QString::fromLatin1(c.floor);
        const QString stamp = clock.tickAbove(floor, c.now);
        EXPECT_TRUE(HLC::less(floor, stamp)) << c.floor << " -> " << stamp.toStdString();
    }
}

// Stamps made on several threads at once are unique and each thread's increase.
TEST(SyncClockTest, ThreadsGetUniqueIncreasingStamps) {
    SyncClock clock(QStringLiteral("N"));
    std::vector<std::vector<QString>> made(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i)
                made[std::size_t(t)].push_back(clock.tick(1000));
        });
    for (auto& thread : threads)
        thread.join();
    QSet<QString> all;
    for (const auto& list : made) {
        for (std::size_t i = 1; i < list.size(); ++i)
            ASSERT_TRUE(HLC::less(list[i - 1], list[i]));
        for (const QString& s : list)
            all.insert(s);
    }
    EXPECT_EQ(all.size(), 80000);
}

TEST(StampCompare, ScalarOrderAndCanonicalEquivalence) {
    EXPECT_LT(HLC::compare(QStringLiteral("a"), QStringLiteral("b")), 0);
    // U+FF21 sorts below U+1F600 by scalar value, though not by UTF-16 code unit.
    EXPECT_LT(HLC::compare(QString(QChar(0xff21)), QString::fromUcs4(U"\U0001F600")), 0);
    EXPECT_EQ(HLC::compare(QStringLiteral("e\u0301"), QStringLiteral("\u00e9")), 0);
}
