#include "MeetingFixtures.h"

#include <QStringList>

namespace {

using fixtures::id;
using storage::TaskListItem;

// Meetings #102 (1 January), #103 (10 February), #104 (in the trash) besides the fixture's #100
// (4 March) and #101 (5 March). Tasks in storage order.
const char* const taskLibrary = R"(
INSERT INTO meeting (id, title, startedAt, status) VALUES
    (#102, 'Januar', '2025-01-01 09:00:00.000', 'finished'),
    (#103, 'Februar', '2025-02-10 09:00:00.000', 'finished'),
    (#104, 'Papierkorb', '2025-02-20 09:00:00.000', 'finished'),
    (#105, 'Ohne Aufgaben', '2025-02-21 09:00:00.000', 'finished');
UPDATE meeting SET deletedAt = '2025-04-01 00:00:00.000' WHERE id = #104;
INSERT INTO actionItem (id, meetingId, assigneeContactId, text, dueDate, done, source) VALUES
    (#300, #102, #2, 'Zweiter März', '2025-03-02 00:00:00.000', 0, 'summary'),
    (#301, #103, NULL, 'Erster März', '2025-03-01 00:00:00.000', 0, 'notes'),
    (#302, #101, NULL, 'Offen neu', NULL, 0, 'manual'),
    (#303, #100, NULL, 'Offen alt', NULL, 0, 'summary'),
    (#304, #100, NULL, 'Erledigt alt', '2025-01-01 00:00:00.000', 1, 'summary'),
    (#305, #101, NULL, 'Erledigt neu', NULL, 1, 'summary'),
    (#306, #104, NULL, 'Im Papierkorb', '2025-02-01 00:00:00.000', 0, 'summary'),
    (#307, #100, NULL, 'Offen alt zwei', NULL, 0, 'notes'),
    (#308, #103, #3, 'Erster März zwei', '2025-03-01 00:00:00.000', 0, 'summary');
INSERT INTO decision (id, meetingId, contactId, text) VALUES
    (#400, #104, NULL, 'Eins'), (#401, #100, #2, 'Zwei'), (#402, #104, #3, 'Drei');
)";

using fixtures::number;

// "task@meeting" (with ":assignee" when there is one), fixture numbers.
QString render(const QList<TaskListItem>& items) {
    QStringList rows;
    for (const TaskListItem& item : items) {
        QString row = QStringLiteral("%1@%2").arg(number(item.id())).arg(number(item.meeting->id));
        if (item.assignee) row += QStringLiteral(":%1").arg(number(item.assignee->id));
        rows << row;
    }
    return rows.join(QLatin1Char(' '));
}

template <class R> QString numbers(const QList<R>& records) {
    QStringList list;
    for (const R& record : records)
        list << QString::number(number(record.id));
    return list.join(QLatin1Char(' '));
}

class TaskListTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(taskLibrary);
    }
};

TEST_F(TaskListTest, ListsOpenByDueDateThenDoneByNewerMeeting) {
    const QList<TaskListItem> items = database->allTasks();
    // 1 March (February meeting) before 2 March (January meeting); undated open tasks after the
    // dated ones, older meeting first, equal ranks in storage order; done tasks last, newest
    // meeting first whatever their due date; the trashed meeting's task left out.
    EXPECT_EQ(render(items), "301@103 308@103:3 300@102:2 303@100 307@100 302@101 305@101 304@100");
    EXPECT_EQ(items[2].meeting, *database->meeting(id(102)));
    EXPECT_EQ(items[2].task->source, storage::ActionItem::Source::summary);
}

TEST_F(TaskListTest, DeletedAssigneeLeavesTheTaskWithoutOne) {
    script("DELETE FROM contact WHERE id = #3");
    const QList<TaskListItem> items = database->allTasks();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(number(items[1].id()), 308);
    EXPECT_FALSE(items[1].task->assigneeContactId);
    EXPECT_FALSE(items[1].assignee);
}

// The order checked against SQLite's own ORDER BY over many ties of due date and meeting start,
// storage order (rowid) as the last key.
TEST_F(TaskListTest, OrderAgreesWithSqlOrderBy) {
    write([](sql::Connection& c) {
        c.execute(QStringLiteral("DELETE FROM actionItem"));
        for (int n = 0; n < 120; ++n) {
            const QUuid meetingId = id(100 + (n * 7) % 6);
            const std::optional<QDateTime> due =
                n % 5 == 0 ? std::nullopt
                           : std::optional<QDateTime>(fixtures::utc(2025, 3, 1 + (n * 11) % 4));
            c.execute(QStringLiteral("INSERT INTO actionItem (id, meetingId, text, dueDate, done) "
                                     "VALUES (?, ?, 'x', ?, ?)"),
                      sql::args(id(1000 + (n * 37) % 120), meetingId, due, n % 3 == 0));
        }
    });
    const QString expected = read([](sql::Connection& c) {
        QStringList ids;
        for (const QUuid& task : c.fetchColumn<QUuid>(QStringLiteral(
                 "SELECT a.id FROM actionItem a JOIN meeting m ON m.id = a.meetingId "
                 "WHERE m.deletedAt IS NULL ORDER BY a.done, "
                 "CASE WHEN a.done THEN 0 WHEN a.dueDate IS NULL THEN 1 ELSE 0 END, "
                 "CASE WHEN a.done THEN NULL ELSE julianday(a.dueDate) END, "
                 "CASE WHEN a.done THEN -julianday(m.startedAt) ELSE julianday(m.startedAt) END, "
                 "a.rowid")))
            ids << QString::number(number(task));
        return ids.join(QLatin1Char(' '));
    });
    QStringList listed;
    for (const TaskListItem& item : database->allTasks())
        listed << QString::number(number(item.id()));
    EXPECT_EQ(listed.join(QLatin1Char(' ')), expected);
    EXPECT_EQ(expected.count(QLatin1Char(' ')), 99); // the trashed meeting's 20 tasks left out
}

TEST_F(TaskListTest, PerMeetingReadsInStorageOrderAlsoInTheTrash) {
    EXPECT_EQ(numbers(database->tasks(id(104))), "306");
    EXPECT_EQ(numbers(database->tasks(id(100))), "303 304 307");
    EXPECT_EQ(numbers(database->decisions(id(104))), "400 402");
    EXPECT_TRUE(database->tasks(id(105)).isEmpty());
    EXPECT_TRUE(database->decisions(id(999)).isEmpty());
}

TEST_F(TaskListTest, SetTaskDoneChangesOnlyTheFlag) {
    const QList<storage::ActionItem> before = database->tasks(id(100));
    script("UPDATE meeting SET notes = '- [ ] Offen alt zwei' WHERE id = #100");
    database->setTaskDone(id(307), true);
    database->setTaskDone(id(999), true); // no such task: no error
    QList<storage::ActionItem> after = database->tasks(id(100));
    ASSERT_EQ(after.size(), 3);
    EXPECT_TRUE(after[2].done);
    after[2].done = false;
    EXPECT_EQ(after, before);
    EXPECT_EQ(value("SELECT notes FROM meeting WHERE id = #100"), "- [ ] Offen alt zwei");
}

TEST_F(TaskListTest, ObservationDeliversRealChangesOnly) {
    QList<QList<TaskListItem>> values;
    auto observation = database->observeTasks([&](const QList<TaskListItem>& items) { values.append(items); },
                                              sql::Scheduler::immediate());
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0], database->allTasks());

    database->setTaskDone(id(999), true);
    database->setTaskDone(id(305), true); // done already
    script("UPDATE meeting SET title = 'Anders' WHERE id = #105");
    script("INSERT INTO decision (id, meetingId, text) VALUES (#403, #100, 'Neu')");
    EXPECT_EQ(values.size(), 1);

    database->setTaskDone(id(301), true);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(render(values[1]), "308@103:3 300@102:2 303@100 307@100 302@101 305@101 304@100 301@103");

    script("UPDATE meeting SET deletedAt = '2025-05-01 00:00:00.000' WHERE id = #103");
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(render(values[2]), "300@102:2 303@100 307@100 302@101 305@101 304@100");
    script("UPDATE meeting SET deletedAt = NULL WHERE id = #103");
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[3], values[1]);

    script("UPDATE contact SET role = 'Einkauf' WHERE id = #2"); // shown as the assignee
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values[4][1].assignee->role, "Einkauf");
}

TEST_F(TaskListTest, ObservationEndsWithAReadError) {
    std::exception_ptr failure;
    auto observation = database->observeTasks([](const QList<TaskListItem>&) {}, sql::Scheduler::immediate(),
                                              [&](std::exception_ptr e) { failure = e; });
    script("UPDATE actionItem SET source = 'fax' WHERE id = #300");
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), sql::DatabaseError);
}

} // namespace
