#include "MeetingFixtures.h"
#include "Storage/Database/StorageError.h"
#include "TableSnapshot.h"

#include <functional>
#include <gtest/gtest.h>

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

// Meeting #100 has a summary with two task lines and the matching tasks: Anna's (manual) and
// Ben's (summary), a notes task with the same text as Anna's, and a summary task that has no line.
const char* const tasks = R"(
UPDATE meeting SET summaryMarkdown = '## Kurzfassung
Alles gut.

## Aufgaben
- @Anna – Angebot schicken
- @Ben – Bericht prüfen

## Entscheidungen
- Budget steht' WHERE id = #100;
INSERT INTO actionItem (id, meetingId, assigneeContactId, text, dueDate, done, source) VALUES
    (#300, #100, #2, 'Angebot schicken', NULL, 0, 'manual'),
    (#301, #100, #3, 'Bericht prüfen', '2025-03-10 11:00:00.000', 0, 'summary'),
    (#302, #100, #2, 'Angebot schicken', NULL, 0, 'notes'),
    (#303, #100, NULL, 'Raum buchen', NULL, 0, 'summary');
)";

class TaskEditingTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(tasks);
        write([](sql::Connection& db) {
            const QString summary = *db.fetchValue<QString>(
                fixtures::expand("SELECT summaryMarkdown FROM meeting WHERE id = #100"));
            AppDatabase::replaceMentions(id(100), Mention::Target::summary, summary, db);
        });
        original = summary();
    }
    QString summary() { return database->meeting(id(100))->summaryMarkdown.value_or("<none>"); }
    ActionItem task(int n) {
        return all<ActionItem>(qPrintable(QStringLiteral("SELECT * FROM actionItem WHERE id = #%1").arg(n)))
            .value(0);
    }
    // The summary mentions of a contact.
    qint64 summaryMentions(int contact) {
        return rows(qPrintable(
            QStringLiteral("SELECT count(*) FROM mention WHERE target = 'summary' AND contactId = #%1")
                .arg(contact)));
    }

    // Every table these operations write.
    QList<QStringList> tables() {
        return read([](sql::Connection& c) {
            QList<QStringList> all;
            for (const char* table : {"actionItem", "dismissedTask", "meeting", "mention", "summaryVersion"})
                all.append(fixtures::snapshot(c, QString::fromLatin1(table)));
            return all;
        });
    }

    support::ManualClock clock{utc(2025, 3, 6, 8)};
    QString original;
};

TEST_F(TaskEditingTest, AddedTasksAreTrimmedOpenAndManual) {
    const ActionItem added = database->addTask(id(101), "  Angebot schicken \n", id(2), utc(2025, 3, 9, 11));
    EXPECT_EQ(added.text, "Angebot schicken");
    EXPECT_EQ(added.source, ActionItem::Source::manual);
    EXPECT_FALSE(added.done);
    EXPECT_EQ(all<ActionItem>("SELECT * FROM actionItem WHERE meetingId = #101"), QList<ActionItem>{added});

    EXPECT_THROW(
        {
            try {
                database->addTask(id(101), " \n\t ", std::nullopt, std::nullopt);
            } catch (const StorageError& error) {
                EXPECT_EQ(error, StorageError::emptyName());
                throw;
            }
        },
        StorageError);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE meetingId = #101"), 1);
}

TEST_F(TaskEditingTest, EditingTextAssigneeOrDueDateMakesASummaryTaskManual) {
    const ActionItem stored = task(301);
    const struct {
        const char* what;
        std::function<void(ActionItem&)> edit;
        ActionItem::Source source;
    } cases[] = {
        {"ticked", [](ActionItem& t) { t.done = true; }, ActionItem::Source::summary},
        {"unchanged", [](ActionItem&) {}, ActionItem::Source::summary},
        {"case of the text", [](ActionItem& t) { t.text = "bericht prüfen"; }, ActionItem::Source::manual},
        {"due date moved", [](ActionItem& t) { t.dueDate = utc(2025, 3, 11, 11); },
         ActionItem::Source::manual},
        {"due date removed", [](ActionItem& t) { t.dueDate.reset(); }, ActionItem::Source::manual},
        {"assignee", [](ActionItem& t) { t.assigneeContactId = id(2); }, ActionItem::Source::manual},
    };
    for (const auto& c : cases) {
        script("UPDATE actionItem SET text = 'Bericht prüfen', dueDate = '2025-03-10 11:00:00.000', "
               "assigneeContactId = #3, done = 0, source = 'summary' WHERE id = #301");
        ActionItem edited = stored;
        c.edit(edited);
        database->updateTask(edited);
        edited.source = c.source;
        EXPECT_EQ(task(301), edited) << c.what;
    }

    // From none to a date counts as a change as well.
    ActionItem undated = task(303);
    undated.dueDate = utc(2025, 3, 12, 11);
    database->updateTask(undated);
    EXPECT_EQ(task(303).source, ActionItem::Source::manual);

    // Notes tasks and text are written as given, untrimmed.
    ActionItem notes = task(302);
    notes.text = " Angebot senden ";
    database->updateTask(notes);
    EXPECT_EQ(task(302), notes);
}

TEST_F(TaskEditingTest, UpdatingATaskThatIsGoneFailsAndWritesNothing) {
    const QList<QStringList> before = tables();
    ActionItem gone = task(301);
    gone.id = id(999);
    try {
        database->updateTask(gone);
        ADD_FAILURE() << "no error";
    } catch (const StorageError& error) {
        EXPECT_EQ(error, StorageError::recordNotFound());
    }
    EXPECT_EQ(tables(), before);
}

TEST_F(TaskEditingTest, DeletingANotesTaskTouchesNeitherSummaryNorDismissedTasks) {
    const std::optional<DeletedTask> deleted = database->deleteTask(id(302), clock);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->task.source, ActionItem::Source::notes);
    EXPECT_EQ(deleted->previousSummary, std::nullopt);
    EXPECT_EQ(summary(), original);
    EXPECT_EQ(rows("SELECT count(*) FROM dismissedTask"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE id = #302"), 0);
}

TEST_F(TaskEditingTest, DeletingATaskTakesItsLineOutOfTheSummaryAndDismissesIt) {
    script("UPDATE meeting SET summaryEditedAt = '2025-03-05 00:00:00.000' WHERE id = #100");
    const ActionItem anna = task(300);
    const std::optional<DeletedTask> deleted = database->deleteTask(id(300), clock);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->task, anna);
    EXPECT_EQ(deleted->previousSummary, original);
    EXPECT_EQ(summary(), QString(original).remove("- @Anna – Angebot schicken\n"));
    EXPECT_EQ(deleted->summaryAfterDeletion, summary());
    EXPECT_EQ(summaryMentions(2), 0);
    EXPECT_EQ(summaryMentions(3), 1);
    // No version, and the edit mark stays as it was.
    EXPECT_EQ(rows("SELECT count(*) FROM summaryVersion"), 0);
    EXPECT_EQ(value("SELECT summaryEditedAt FROM meeting WHERE id = #100"), "2025-03-05 00:00:00.000");

    const QList<DismissedTask> dismissed = database->dismissedTasks(id(100));
    ASSERT_EQ(dismissed.size(), 1);
    EXPECT_EQ(dismissed[0].assigneeContactId, id(2));
    EXPECT_EQ(dismissed[0].text, "Angebot schicken");
    EXPECT_EQ(dismissed[0].dismissedAt, clock.now());

    // A second deletion of the same id finds nothing and writes nothing.
    EXPECT_EQ(database->deleteTask(id(300), clock), std::nullopt);
    EXPECT_EQ(rows("SELECT count(*) FROM dismissedTask"), 1);

    // A task without a line is dismissed, and the summary stays.
    const QString now = summary();
    const std::optional<DeletedTask> unlisted = database->deleteTask(id(303), clock);
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(unlisted->previousSummary, std::nullopt);
    EXPECT_EQ(unlisted->summaryAfterDeletion, std::nullopt);
    EXPECT_EQ(summary(), now);
    EXPECT_EQ(rows("SELECT count(*) FROM dismissedTask"), 2);
}

TEST_F(TaskEditingTest, DeletingTheLastTaskLineDropsTheTaskSection) {
    ASSERT_TRUE(database->deleteTask(id(300), clock));
    const std::optional<DeletedTask> second = database->deleteTask(id(301), clock);
    ASSERT_TRUE(second);
    EXPECT_EQ(summary(), "## Kurzfassung\nAlles gut.\n\n---\n\n## Entscheidungen\n- Budget steht");
}

TEST_F(TaskEditingTest, RestoringLastDeletedFirstGivesBackTheSummaryAsItWas) {
    const ActionItem a = task(300);
    const ActionItem b = task(301);
    const std::optional<DeletedTask> first = database->deleteTask(id(300), clock);
    const std::optional<DeletedTask> second = database->deleteTask(id(301), clock);
    ASSERT_TRUE(first && second);

    EXPECT_EQ(first->previousSummary, original);
    EXPECT_EQ(second->previousSummary, QString(original).remove("- @Anna – Angebot schicken\n"));
    database->restoreTask(*second);
    EXPECT_EQ(summary(), *second->previousSummary);
    database->restoreTask(*first);
    EXPECT_EQ(summary(), original);
    EXPECT_EQ(task(300), a);
    EXPECT_EQ(task(301), b);
    EXPECT_EQ(rows("SELECT count(*) FROM dismissedTask"), 0);
    EXPECT_EQ(summaryMentions(2), 1);
    EXPECT_EQ(summaryMentions(3), 1);
}

TEST_F(TaskEditingTest, RestoringKeepsAnExistingRowAndOtherPeoplesDismissedTasks) {
    const std::optional<DeletedTask> deleted = database->deleteTask(id(300), clock);
    ASSERT_TRUE(deleted);
    // Ben's identically worded task was dismissed too; the row came back by other means, changed.
    script(R"(INSERT INTO dismissedTask (id, meetingId, assigneeContactId, text, dismissedAt) VALUES
        (#500, #100, #3, 'Angebot schicken', '2025-03-06 08:00:00.000'),
        (#501, #101, #2, 'Angebot schicken', '2025-03-06 08:00:00.000');
        INSERT INTO actionItem (id, meetingId, assigneeContactId, text, done, source) VALUES
        (#300, #100, #2, 'Angebot schicken', 1, 'manual'))");
    database->restoreTask(*deleted);
    EXPECT_TRUE(task(300).done);
    EXPECT_EQ(summary(), original);
    EXPECT_EQ(value("SELECT group_concat(hex(id)) FROM dismissedTask ORDER BY rowid"),
              QString(fixtures::id(500).toRfc4122().toHex().toUpper() + "," +
                      fixtures::id(501).toRfc4122().toHex().toUpper()));
}

TEST_F(TaskEditingTest, RestoringLeavesASummaryWrittenSinceTheDeletion) {
    const QString rewritten = "## Aufgaben\n- @Anna – Angebot schicken\n- Neu";
    const QString edited = "## Aufgaben\n- @Ben – Bericht prüfen\n- Von Hand ergänzt";
    for (const QString& later : {rewritten, edited}) {
        const std::optional<DeletedTask> deleted = database->deleteTask(id(300), clock);
        ASSERT_TRUE(deleted && deleted->previousSummary);
        write([&](sql::Connection& db) {
            db.execute(fixtures::expand("UPDATE meeting SET summaryMarkdown = ? WHERE id = #100"),
                       sql::args(later));
        });
        database->restoreTask(*deleted);
        EXPECT_EQ(summary(), later);
        EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE id = #300"), 1);
        write([&](sql::Connection& db) {
            db.execute(fixtures::expand("UPDATE meeting SET summaryMarkdown = ? WHERE id = #100"),
                       sql::args(original));
        });
    }
}

// The people named in the summary may change between deletion and undo; the line still comes
// back as long as the summary is the one the deletion left.
TEST_F(TaskEditingTest, RestoringAfterAContactChangeGivesBackTheLine) {
    const struct {
        const char* what;
        const char* change;
    } cases[] = {
        {"assignee renamed", "UPDATE contact SET name = 'Anja' WHERE id = #2"},
        {"assignee renamed, the old name now another person's alias",
         "UPDATE contact SET name = 'Anja' WHERE id = #2;"
         "UPDATE contact SET aliases = '[\"Anna\"]' WHERE id = #3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DeletedTask> deleted = database->deleteTask(id(300), clock);
        ASSERT_TRUE(deleted && deleted->previousSummary);
        script(c.change);
        database->restoreTask(*deleted);
        EXPECT_EQ(summary(), original);
        EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE id = #300"), 1);

        script("UPDATE contact SET name = 'Anna' WHERE id = #2;"
               "UPDATE contact SET aliases = '[]' WHERE id = #3");
        write([&](sql::Connection& db) {
            db.execute(fixtures::expand("UPDATE meeting SET summaryMarkdown = ? WHERE id = #100"),
                       sql::args(original));
        });
    }
}

TEST_F(TaskEditingTest, AFailingRestoreChangesNothing) {
    const std::optional<DeletedTask> deleted = database->deleteTask(id(300), clock);
    ASSERT_TRUE(deleted);
    DeletedTask orphan = *deleted;
    orphan.task.meetingId = id(999); // no such meeting: the insert fails on the foreign key
    const QList<QStringList> before = tables();
    EXPECT_THROW(database->restoreTask(orphan), sql::DatabaseError);
    EXPECT_EQ(tables(), before);
}

TEST_F(TaskEditingTest, AMeetingsTasksComeOpenFirstByDueDate) {
    script(R"(DELETE FROM actionItem;
        INSERT INTO actionItem (id, meetingId, text, dueDate, done, source) VALUES
        (#310, #100, 'offen 3. Mai', '2025-05-03 10:00:00.000', 0, 'manual'),
        (#311, #100, 'erledigt ohne', NULL, 1, 'manual'),
        (#312, #100, 'offen ohne', NULL, 0, 'manual'),
        (#313, #100, 'offen 1. Mai', '2025-05-01 10:00:00.000', 0, 'notes'),
        (#314, #100, 'erledigt 1. April', '2025-04-01 10:00:00.000', 1, 'summary'),
        (#315, #100, 'offen ohne zwei', NULL, 0, 'manual'),
        (#316, #101, 'andere Sitzung', NULL, 0, 'manual'))");
    QList<QStringList> values;
    auto observation = database->observeTasks(
        id(100),
        [&](const QList<ActionItem>& list) {
            QStringList texts;
            for (const ActionItem& t : list)
                texts.append(t.text);
            values.append(texts);
        },
        sql::Scheduler::immediate());
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0], (QStringList{"offen 1. Mai", "offen 3. Mai", "offen ohne", "offen ohne zwei",
                                      "erledigt 1. April", "erledigt ohne"}));

    database->setTaskDone(id(316), true); // another meeting: an equal list is dropped
    EXPECT_EQ(values.size(), 1);
    database->setTaskDone(id(310), true);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[1], (QStringList{"offen 1. Mai", "offen ohne", "offen ohne zwei", "erledigt 1. April",
                                      "offen 3. Mai", "erledigt ohne"}));
}

TEST_F(TaskEditingTest, SummariesWithoutTasksAreThoseWithoutSummaryTasksAndDecisions) {
    script(R"(DELETE FROM actionItem;
        INSERT INTO meeting (id, title, startedAt, status, summaryMarkdown, deletedAt) VALUES
            (#102, 'Entscheidung', '2025-03-06 09:00:00.000', 'finished', 'S', NULL),
            (#103, 'Zusammenfassungsaufgabe', '2025-03-06 09:00:00.000', 'finished', 'S', NULL),
            (#104, 'Papierkorb', '2025-03-06 09:00:00.000', 'finished', 'S', '2025-03-07 00:00:00.000'),
            (#105, 'Leere Zusammenfassung', '2025-03-06 09:00:00.000', 'finished', '', NULL);
        INSERT INTO decision (id, meetingId, text) VALUES (#400, #102, 'Ja');
        INSERT INTO actionItem (id, meetingId, text, source) VALUES
            (#320, #103, 'A', 'summary'), (#321, #100, 'B', 'notes'), (#322, #100, 'C', 'manual'))");
    QList<QUuid> ids;
    for (const Meeting& meeting : database->summariesWithoutTasks())
        ids.append(meeting.id);
    EXPECT_EQ(ids, (QList<QUuid>{id(100), id(105)}));
}

// A summary scanned without finding items is not read again at the next start, until its text,
// its start or the time zone changes.
TEST_F(TaskEditingTest, ASummaryScannedWithoutItemsComesBackOnlyWhenItChanges) {
    script(R"(DELETE FROM actionItem;
        INSERT INTO meeting (id, title, startedAt, status, summaryMarkdown, deletedAt) VALUES
            (#106, 'Ohne Aufgaben', '2025-03-06 09:00:00.000', 'finished', 'Nichts zu tun.', NULL))");
    const QTimeZone berlin("Europe/Berlin");
    const auto due = [&](const QTimeZone& zone) {
        QList<QUuid> ids;
        for (const Meeting& meeting : database->summariesWithoutTasks(zone))
            ids.append(meeting.id);
        return ids;
    };
    ASSERT_TRUE(due(berlin).contains(id(106)));
    for (const Meeting& meeting : database->summariesWithoutTasks(berlin))
        database->replaceScannedSummaryItems({}, meeting, berlin);
    EXPECT_EQ(due(berlin), QList<QUuid>{});
    EXPECT_TRUE(due(QTimeZone("America/New_York")).contains(id(106)));
    script("UPDATE meeting SET summaryMarkdown = 'Doch etwas.' WHERE id = #106");
    EXPECT_EQ(due(berlin), QList<QUuid>{id(106)});

    // Scanned against a summary that changed since it was read: nothing is noted.
    Meeting stale = database->summariesWithoutTasks(berlin).first();
    script("UPDATE meeting SET summaryMarkdown = 'Noch anders.' WHERE id = #106");
    database->replaceScannedSummaryItems({}, stale, berlin);
    EXPECT_EQ(due(berlin), QList<QUuid>{id(106)});
}

} // namespace
