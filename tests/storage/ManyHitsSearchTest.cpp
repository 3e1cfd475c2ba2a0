#include "LibraryFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/History.h"
#include "Storage/Meetings/MeetingListItem.h"

#include <gtest/gtest.h>

using namespace storage;
using fixtures::id;

namespace {

// A search that finds thousands of segments asks the meetings instead of the segments. Over a
// library whose meetings' segments interleave, with matches only in echoes, meetings without
// segments, equal starts and the trash, it must list what the plain statement lists.
class ManyHitsSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        database->writer().write([](sql::Connection& c) {
            c.execute(QStringLiteral("INSERT INTO area (id, name) VALUES (?, 'Arbeit')"), sql::args(id(10)));
            for (int m = 0; m < meetings; ++m) {
                const QDateTime start =
                    QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(3600 * qint64(m / 3));
                c.execute(QStringLiteral(
                              "INSERT INTO meeting (id, title, startedAt, status, areaId, summaryMarkdown, "
                              "deletedAt) VALUES (?, ?, ?, 'finished', ?, ?, ?)"),
                          sql::args(id(100 + m), QStringLiteral("Runde %1").arg(m), start,
                                    m % 2 ? std::optional<QUuid>() : std::optional(id(10)),
                                    m % 5 == 4 ? std::optional(QStringLiteral("Budget besprochen"))
                                               : std::optional<QString>(),
                                    m % 7 == 3 ? std::optional(start) : std::optional<QDateTime>()));
            }
            // Round robin, so that no meeting's segments are one run of rows. #101 says the word
            // only in echoes, #102 has no segments, #106 never says it.
            for (int s = 0; s < 3'000; ++s) {
                const int m = (s * 7) % meetings;
                if (m == 2) continue;
                const bool echo = m == 1 ? s % 2 == 0 : s % 11 == 0;
                const QString text = m == 6 || (m == 1 && !echo) ? QStringLiteral("Zahlen und Termine")
                                                                 : QStringLiteral("das Budget der Woche");
                c.execute(
                    QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, "
                                   "source, isEcho) VALUES (?, ?, 'system', ?, ?, ?, 'live', ?)"),
                    sql::args(id(10'000 + s), id(100 + m), s, s + 1, text, echo));
            }
        });
    }

    // The plain statement: title, notes and summary, or a non-echo segment.
    QList<int> expected(const QString& pattern, bool inArea, qint64 limit, qint64 offset) {
        const std::optional<QUuid> area = inArea ? std::optional(id(10)) : std::nullopt;
        return database->writer().read([&](sql::Connection& c) {
            QList<int> result;
            for (const QUuid& found : c.fetchColumn<QUuid>(
                     QStringLiteral(
                         "SELECT id FROM meeting m WHERE deletedAt IS NULL AND (? IS NULL OR areaId = ?) AND "
                         "("
                         "rowid IN (SELECT rowid FROM meetingSearch WHERE meetingSearch MATCH ?) OR EXISTS ("
                         "SELECT 1 FROM segment s WHERE s.meetingId = m.id AND s.isEcho = 0 AND s.rowid IN "
                         "(SELECT rowid FROM segmentSearch WHERE segmentSearch MATCH ?))) "
                         "ORDER BY startedAt DESC, rowid DESC LIMIT ? OFFSET ?"),
                     sql::args(area, area, pattern, pattern, limit, offset)))
                result << int(found.data1);
            return result;
        });
    }

    static constexpr int meetings = 30;
    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
};

using fixtures::numbers;

TEST_F(ManyHitsSearchTest, HistoryPagesAgreeWithThePlainStatement) {
    struct Case {
        bool inArea;
        qint64 limit, offset;
    };
    for (const Case& c : {Case{false, 50, 0}, Case{false, 5, 3}, Case{false, -1, 0}, Case{false, 4, -2},
                          Case{false, 0, 0}, Case{true, 3, 2}, Case{true, 100, 0}}) {
        SCOPED_TRACE(testing::Message() << c.inArea << ' ' << c.limit << ' ' << c.offset);
        HistoryQuery query{.search = QStringLiteral(" bud ")};
        if (c.inArea) query.areaId = id(10);
        const QList<int> listed = numbers(database->history(query, c.limit, c.offset));
        EXPECT_EQ(listed, expected(QStringLiteral("bud*"), c.inArea, c.limit, c.offset));
        EXPECT_EQ(database->historyCount(query), expected(QStringLiteral("bud*"), c.inArea, -1, 0).size());
        if (c.limit > 3) {
            EXPECT_GT(listed.size(), 3);
        }
    }
}

TEST_F(ManyHitsSearchTest, SearchAgreesWithThePlainStatement) {
    QList<int> found;
    for (const QUuid& meeting : database->searchMeetings(QStringLiteral("Budget")))
        found << int(meeting.data1);
    EXPECT_EQ(found, expected(QStringLiteral("budget*"), false, -1, 0));
    EXPECT_FALSE(found.contains(101));
    EXPECT_FALSE(found.contains(102));
    EXPECT_FALSE(found.contains(106));
    EXPECT_TRUE(found.contains(100));
}

} // namespace
