#include "MeetingFixtures.h"

#include <QStringList>

namespace {

using fixtures::id;
using storage::PersonHistory;

// Anna (#2) is a participant of #100, only mentioned in #101, the assigned speaker of #102 and
// the assignee of a task in #103, which is in the trash. #104 is Ben's (#3) alone.
const char* const historyPeople = R"(
INSERT INTO meeting (id, title, startedAt, status) VALUES
    (#102, 'Alt', '2025-01-10 09:00:00.000', 'finished'),
    (#103, 'Papierkorb', '2025-03-06 09:00:00.000', 'finished'),
    (#104, 'Fremd', '2025-03-07 09:00:00.000', 'finished');
UPDATE meeting SET deletedAt = '2025-04-01 00:00:00.000' WHERE id = #103;
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'manual'), (#104, #3, 'manual');
INSERT INTO mention (id, meetingId, contactId, target, rangeStart, rangeLength)
    VALUES (#200, #101, #2, 'notes', 0, 5);
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#210, #102, 'mic', '', #2);
INSERT INTO actionItem (id, meetingId, assigneeContactId, text, dueDate, done) VALUES
    (#300, #100, #2, 'Angebot', '2025-03-20 00:00:00.000', 0),
    (#301, #100, #2, 'Erledigt', NULL, 1),
    (#302, #102, #2, 'Bald', '2025-03-10 00:00:00.000', 0),
    (#303, #100, #2, 'Irgendwann neu', NULL, 0),
    (#304, #102, #2, 'Irgendwann alt', NULL, 0),
    (#305, #103, #2, 'Im Papierkorb', '2025-03-01 00:00:00.000', 0),
    (#306, #100, #3, 'Bens', NULL, 0),
    (#307, #104, #3, 'Bens Fremdes', NULL, 0);
INSERT INTO decision (id, meetingId, contactId, text) VALUES
    (#400, #101, #3, 'Von Ben'),
    (#401, #101, NULL, 'Von niemandem'),
    (#402, #100, #2, 'Von Anna'),
    (#403, #104, #3, 'Anderswo');
)";

using fixtures::number;

// "meeting[tasks|decisions]" per entry, fixture numbers.
QString render(const PersonHistory& history) {
    QStringList entries;
    for (const PersonHistory::Entry& entry : history.entries) {
        QStringList tasks, decisions;
        for (const auto& task : entry.tasks)
            tasks << QString::number(number(task.id));
        for (const auto& decision : entry.decisions)
            decisions << QString::number(number(decision.id));
        entries << QStringLiteral("%1[%2|%3]")
                       .arg(number(entry.id()))
                       .arg(tasks.join(QLatin1Char(',')), decisions.join(QLatin1Char(',')));
    }
    return entries.join(QLatin1Char(' '));
}

QString renderOpen(const PersonHistory& history) {
    QStringList open;
    for (const auto& pair : history.openTasks())
        open << QStringLiteral("%1@%2").arg(number(pair.task.id)).arg(number(pair.meeting.id));
    return open.join(QLatin1Char(' '));
}

class PersonHistoryTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(historyPeople);
    }
};

TEST_F(PersonHistoryTest, CollectsThePersonsMeetingsTasksAndDecisions) {
    const std::optional<PersonHistory> history = database->personHistory(id(2));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->contact.name, "Anna");
    // Newest first; #101 by mention alone (no tasks, every decision), #103 in the trash left out
    // with its task, Ben's task in #100 not Anna's.
    EXPECT_EQ(render(*history), "101[|400,401] 100[300,301,303|402] 102[302,304|]");
    EXPECT_EQ(history->entries[1].meeting, database->meeting(id(100)));
}

TEST_F(PersonHistoryTest, OpenTasksByDueDateThenOlderMeeting) {
    // Due 10 March from January before due 20 March from March; undated last, older meeting first;
    // the done task is left out.
    EXPECT_EQ(renderOpen(*database->personHistory(id(2))), "302@102 300@100 304@102 303@100");
}

TEST_F(PersonHistoryTest, DecisionsShowForEveryPersonOfTheMeeting) {
    EXPECT_EQ(render(*database->personHistory(id(3))), "104[307|403] 100[306|402]");
}

TEST_F(PersonHistoryTest, UnknownIdIsAbsentAndAPersonWithoutMeetingsIsEmpty) {
    EXPECT_FALSE(database->personHistory(id(999)));
    const std::optional<PersonHistory> self = database->personHistory(id(1));
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->entries.isEmpty());
    EXPECT_TRUE(self->openTasks().isEmpty());
}

TEST_F(PersonHistoryTest, ObservationFollowsRelevantChangesOnly) {
    QList<std::optional<PersonHistory>> values;
    auto observation = database->observePersonHistory(
        id(2), [&](const std::optional<PersonHistory>& h) { values.append(h); }, sql::Scheduler::immediate());
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0], database->personHistory(id(2)));

    // Nothing Anna's history shows.
    script("UPDATE meeting SET title = 'Anderes' WHERE id = #104");
    script("UPDATE actionItem SET done = 1 WHERE id = #307");
    script("UPDATE contact SET name = 'Benjamin' WHERE id = #3");
    script("UPDATE actionItem SET done = 0 WHERE id = #300"); // same value stored
    EXPECT_EQ(values.size(), 1);

    database->setTaskDone(id(300), true);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(renderOpen(*values[1]), "302@102 304@102 303@100");

    script("UPDATE meeting SET deletedAt = '2025-05-01 00:00:00.000' WHERE id = #102");
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(render(*values[2]), "101[|400,401] 100[300,301,303|402]");
    EXPECT_EQ(renderOpen(*values[2]), "303@100");

    script("UPDATE meeting SET deletedAt = NULL WHERE id = #102");
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[3], values[1]);

    script("DELETE FROM contact WHERE id = #2");
    ASSERT_EQ(values.size(), 5);
    EXPECT_FALSE(values[4]);
    script("UPDATE meeting SET title = 'Weiter' WHERE id = #100"); // absent stays absent
    EXPECT_EQ(values.size(), 5);

    script("INSERT INTO contact (id, name, isSelf, createdAt) VALUES (#2, 'Anna', 0, '2025-01-01 "
           "00:00:00.000')");
    ASSERT_EQ(values.size(), 6);
    ASSERT_TRUE(values[5]);
    EXPECT_TRUE(values[5]->entries.isEmpty()); // the old links went with the contact
}

TEST_F(PersonHistoryTest, ObservationEndsWithAReadError) {
    int delivered = 0;
    std::exception_ptr failure;
    auto observation = database->observePersonHistory(
        id(2), [&](const std::optional<PersonHistory>&) { ++delivered; }, sql::Scheduler::immediate(),
        [&](std::exception_ptr e) { failure = e; });
    script("UPDATE actionItem SET source = 'fax' WHERE id = #300"); // not readable as an ActionItem
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), sql::DatabaseError);
    EXPECT_THROW(database->personHistory(id(2)), sql::DatabaseError);
    script("UPDATE actionItem SET source = 'summary' WHERE id = #300");
    EXPECT_EQ(delivered, 1);
}

} // namespace
