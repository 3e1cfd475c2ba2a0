#include "MeetingFixtures.h"
#include "Support/Clock.h"
#include "TableSnapshot.h"

#include <chrono>

namespace {

using fixtures::id;
using fixtures::utc;
using storage::Meeting;
using namespace std::chrono_literals;

// Meeting #101 with a row in every table that belongs to it, and rows that only carry its id.
const char* const meetingContent = R"(
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#600, #101, 'system', 'A', #2);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#610, #101, 'system', #600, 0, 1000, 'Kaffeeautomat defekt', 'live');
INSERT INTO participant (meetingId, contactId, source) VALUES (#101, #2, 'speaker');
INSERT INTO meetingTag (meetingId, tagId) VALUES (#101, #20);
INSERT INTO actionItem (id, meetingId, text) VALUES (#700, #101, 'Angebot');
INSERT INTO decision (id, meetingId, text) VALUES (#701, #101, 'Neuer Automat');
INSERT INTO summaryVersion (id, meetingId, markdown, createdAt) VALUES (#702, #101, 'Früher', '2025-03-05 10:00:00.000');
INSERT INTO dismissedTask (id, meetingId, text, dismissedAt) VALUES (#703, #101, 'Alt', '2025-03-05 10:00:00.000');
INSERT INTO invitee (meetingId, name) VALUES (#101, 'Gast');
INSERT INTO usageRecord (id, date, provider, kind, quantity, costUSD, meetingId) VALUES
    (#704, '2025-03-05 10:30:00.000', 'soniox', 'live', 1, 0.1, #101);
INSERT INTO excludedSegment (segmentId, meetingId) VALUES (#610, #101);
)";

QStringList titles(const QList<Meeting>& meetings) {
    QStringList result;
    for (const Meeting& m : meetings)
        result << m.title;
    return result;
}

class TrashTest : public fixtures::MeetingLibraryTest {
protected:
    void addMeeting(int n, const QString& title) {
        write([&](sql::Connection& c) {
            c.execute(QStringLiteral(
                          "INSERT INTO meeting (id, title, startedAt, status) VALUES (?, ?, ?, 'finished')"),
                      sql::args(id(n), title, utc(2025, 1, 1)));
        });
    }
};

TEST_F(TrashTest, PurgeKeepsMeetingsUntilMoreThanThirtyDaysHavePassed) {
    const QDateTime now = utc(2025, 7, 1, 12);
    addMeeting(102, QStringLiteral("Genau 30 Tage"));
    addMeeting(103, QStringLiteral("Eine Millisekunde mehr"));
    addMeeting(104, QStringLiteral("Gestern"));
    database->moveToTrash(id(102), utc(2025, 6, 1, 12));
    database->moveToTrash(id(103), utc(2025, 6, 1, 11, 59, 59, 999));
    database->moveToTrash(id(104), now.addSecs(-1));

    // The fixture's #100 and #101 are not in the trash and are never selected.
    EXPECT_EQ(titles(database->purgeTrash(false, now)), QStringList{"Eine Millisekunde mehr"});
    EXPECT_EQ(titles(database->trashedMeetings()), (QStringList{"Gestern", "Genau 30 Tage"}));
    QStringList all = titles(database->purgeTrash(true, now));
    all.sort();
    EXPECT_EQ(all, (QStringList{"Genau 30 Tage", "Gestern"}));
    EXPECT_EQ(database->purgeTrash(true, now), QList<Meeting>{});
    EXPECT_EQ(rows("SELECT count(*) FROM meeting"), 2);
}

TEST_F(TrashTest, RetentionRunsOnTheClockAndRestartsWhenMovedAgain) {
    support::ManualClock clock(utc(2025, 3, 10, 8));
    database->moveToTrash(id(100), clock.now());
    clock.advance(20 * 24h);
    database->moveToTrash(id(100), clock.now()); // deleted again: its 30 days start anew
    clock.advance(30 * 24h);
    EXPECT_EQ(database->purgeTrash(false, clock.now()), QList<Meeting>{});
    clock.advance(1ms);
    const QList<Meeting> purged = database->purgeTrash(false, clock.now());
    ASSERT_EQ(purged.size(), 1);
    EXPECT_EQ(purged[0].id, id(100));
    EXPECT_EQ(purged[0].deletedAt, utc(2025, 3, 30, 8));
    EXPECT_FALSE(database->meeting(id(100)));
}

TEST_F(TrashTest, FinalDeletionTakesEveryRowOfTheMeetingWithIt) {
    script(meetingContent);
    database->moveToTrash(id(101), utc(2025, 1, 1));
    const QList<Meeting> purged = database->purgeTrash(false, utc(2025, 7, 1));
    ASSERT_EQ(purged.size(), 1);
    EXPECT_EQ(purged[0].title, "Rückblick");
    for (const char* table : {"speaker", "segment", "participant", "meetingTag", "actionItem", "decision",
                              "summaryVersion", "dismissedTask", "invitee"})
        EXPECT_EQ(rows(qPrintable(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))), 0)
            << table;
    // The ledger and the exclusion marks carry the id without a reference and stay.
    EXPECT_EQ(rows("SELECT count(*) FROM usageRecord WHERE meetingId = #101"), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM excludedSegment WHERE meetingId = #101"), 1);
    write([](sql::Connection& c) { fixtures::checkFullTextIndex(c, QStringLiteral("segmentSearch")); });
    EXPECT_EQ(rows("SELECT count(*) FROM segmentSearch WHERE segmentSearch MATCH 'Kaffeeautomat'"), 0);
}

TEST_F(TrashTest, AFailedPurgeDeletesNothing) {
    addMeeting(102, QStringLiteral("Zweiter"));
    database->moveToTrash(id(100), utc(2025, 1, 1));
    database->moveToTrash(id(102), utc(2025, 1, 2));
    script("CREATE TRIGGER keep BEFORE DELETE ON meeting WHEN old.id = #102 BEGIN SELECT RAISE(ABORT, "
           "'kept'); END");
    EXPECT_THROW(database->purgeTrash(true, utc(2025, 7, 1)), sql::DatabaseError);
    EXPECT_EQ(titles(database->trashedMeetings()), (QStringList{"Zweiter", "Planung"}));
}

TEST_F(TrashTest, RestoreBringsTheMeetingBackWithAllItsRows) {
    script(meetingContent);
    database->moveToTrash(id(101), utc(2025, 4, 1));
    EXPECT_EQ(database->meetingList().size(), 1);
    EXPECT_TRUE(database->allTasks().isEmpty());
    EXPECT_EQ(database->meeting(id(101))->deletedAt, utc(2025, 4, 1));

    database->restoreFromTrash(id(101));
    database->restoreFromTrash(id(999)); // unknown: nothing, no error
    database->moveToTrash(id(999), utc(2025, 4, 1));
    EXPECT_FALSE(database->meeting(id(101))->deletedAt);
    EXPECT_EQ(database->trashedMeetings(), QList<Meeting>{});
    EXPECT_EQ(database->meetingList().size(), 2);
    EXPECT_EQ(database->allTasks().size(), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM segment WHERE meetingId = #101"), 1);
}

TEST_F(TrashTest, DeletePermanentlyNeedsNoTrashAndReturnsTheMeetingAsItWas) {
    const Meeting before = *database->meeting(id(100));
    EXPECT_EQ(database->deletePermanently(id(100)), before);
    EXPECT_FALSE(database->meeting(id(100)));
    EXPECT_EQ(database->deletePermanently(id(100)), std::nullopt);
}

TEST_F(TrashTest, ObservationDeliversTheTrashLatestDeletedFirstAndOnlyWhenItChanges) {
    QList<QList<Meeting>> values;
    auto observation = database->observeTrash([&](const QList<Meeting>& list) { values.append(list); },
                                              sql::Scheduler::immediate());
    ASSERT_EQ(values.size(), 1);
    EXPECT_TRUE(values[0].isEmpty());

    database->moveToTrash(id(101), utc(2025, 4, 2));
    database->moveToTrash(id(100), utc(2025, 4, 1));
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(titles(values[2]), (QStringList{"Rückblick", "Planung"}));

    script("UPDATE contact SET name = 'Anne' WHERE id = #2"); // another table
    database->restoreFromTrash(id(999));                      // no change
    EXPECT_EQ(values.size(), 3);

    script("UPDATE meeting SET title = 'Planung alt' WHERE id = #100"); // a field of a listed meeting
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[3][1].title, "Planung alt");

    database->purgeTrash(true, utc(2025, 4, 3));
    ASSERT_EQ(values.size(), 5);
    EXPECT_TRUE(values[4].isEmpty());
}

TEST_F(TrashTest, ObservationEndsWithAReadError) {
    std::exception_ptr failure;
    auto observation = database->observeTrash([](const QList<Meeting>&) {}, sql::Scheduler::immediate(),
                                              [&](std::exception_ptr e) { failure = e; });
    script("UPDATE meeting SET status = 'lost', deletedAt = '2025-04-01 00:00:00.000' WHERE id = #100");
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), sql::DatabaseError);
}

} // namespace
