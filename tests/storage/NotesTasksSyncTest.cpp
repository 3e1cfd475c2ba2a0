#include "MeetingFixtures.h"
#include "LibraryFixtures.h"
#include "Storage/People/NotesTasks.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;

namespace {

using fixtures::berlin;

QDateTime berlinTime(int year, int month, int day, int hour) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0), berlin);
}

// The dated lines of the notes examples; the meeting started on Monday, 2 March 2026.
TEST(NotesTaskScanner, DueDatesComeFromTheDuePhraseOrElseTheFirstDate) {
    const QList<Contact> contacts{Contact{.id = id(2), .name = "Erika Mustermann"}};
    const struct {
        QString line;
        bool isTask;
        std::optional<QDateTime> due = {};
        std::optional<QUuid> assignee = {};
    } cases[] = {
        {"TODO: Raum buchen bis Freitag", true, berlinTime(2026, 3, 6, 12)},
        {"@Erika Mustermann schickt das Angebot bis 3.4.", true, berlinTime(2026, 4, 3, 12), id(2)},
        {"@Erika Mustermann ruft am 3.4. an", false},
        {"- [ ] @Erika Mustermann Termin 3.4.", true, berlinTime(2026, 4, 3, 12), id(2)},
        {"@Erika Mustermann Termin 5.4., fällig am 3.4.", true, berlinTime(2026, 4, 3, 12), id(2)},
        {"@Erika Mustermann spätestens 31.2.", true, std::nullopt, id(2)},
        {"@Max Mustermann bis morgen", false},
        {"- [ ] Angebot schicken", true},
    };
    for (const auto& c : cases) {
        const QList<ActionItem> tasks =
            NotesTaskScanner::tasks(c.line, contacts, berlinTime(2026, 3, 2, 9), berlin);
        ASSERT_EQ(tasks.size(), c.isTask ? 1 : 0) << c.line.toStdString();
        if (!c.isTask) continue;
        EXPECT_EQ(tasks[0].dueDate, c.due) << c.line.toStdString();
        EXPECT_EQ(tasks[0].assigneeContactId, c.assignee) << c.line.toStdString();
    }
}

class NotesTasksSyncTest : public fixtures::MeetingLibraryTest {
protected:
    // The meeting's notes tasks in storage order as "text" or "text ✓".
    QStringList notesTasks(int meeting = 100) {
        QStringList rendered;
        for (const ActionItem& task : database->tasks(id(meeting)))
            if (task.source == ActionItem::Source::notes)
                rendered.append(task.done ? task.text + " ✓" : task.text);
        return rendered;
    }
    void tick(const QString& text) {
        for (const ActionItem& task : database->tasks(id(100)))
            if (task.text == text) database->setTaskDone(task.id, true);
    }
    void untick(const QString& text) {
        for (const ActionItem& task : database->tasks(id(100)))
            if (task.text == text) database->setTaskDone(task.id, false);
    }
};

TEST_F(NotesTasksSyncTest, ATaskTickedInTheListStaysTickedWhileItsLineKeepsItsTextAndPerson) {
    database->updateNotes("- [ ] Angebot schicken\n- [ ] Raum buchen", id(100));
    const QUuid before = database->tasks(id(100))[0].id;
    tick("Angebot schicken");
    database->updateNotes("- [ ] Angebot schicken\n- [ ] Raum buchen", id(100));
    EXPECT_EQ(notesTasks(), (QStringList{"Angebot schicken ✓", "Raum buchen"}));
    EXPECT_NE(database->tasks(id(100))[0].id, before); // every sync gives new ids

    database->updateNotes("- [ ] angebot schicken\n- [ ] Raum buchen", id(100));
    EXPECT_EQ(notesTasks(), (QStringList{"angebot schicken ✓", "Raum buchen"}));
    database->updateNotes("- [ ] Angebot senden\n- [ ] Raum buchen", id(100));
    EXPECT_EQ(notesTasks(), (QStringList{"Angebot senden", "Raum buchen"}));
}

TEST_F(NotesTasksSyncTest, ATickedCheckboxWinsAndIdenticalLinesShareTheirState) {
    database->updateNotes("- [x] Protokoll verteilen", id(100));
    untick("Protokoll verteilen");
    EXPECT_EQ(notesTasks(), (QStringList{"Protokoll verteilen"}));
    database->updateNotes("- [x] Protokoll verteilen", id(100));
    EXPECT_EQ(notesTasks(), (QStringList{"Protokoll verteilen ✓"}));

    database->updateNotes("- [ ] Folien\n- [ ] Folien", id(100));
    database->setTaskDone(database->tasks(id(100))[1].id, true);
    database->updateNotes("- [ ] Folien\n- [ ] Folien", id(100));
    EXPECT_EQ(notesTasks(), (QStringList{"Folien ✓", "Folien ✓"}));
}

TEST_F(NotesTasksSyncTest, OnlyNotesTasksOfThatMeetingAreReplaced) {
    script(R"(INSERT INTO actionItem (id, meetingId, text, source) VALUES
        (#300, #100, 'Aus der Zusammenfassung', 'summary'),
        (#301, #100, 'Von Hand', 'manual'),
        (#302, #101, 'Andere Sitzung', 'notes'))");
    database->updateNotes("TODO: Neu", id(100));
    EXPECT_EQ(database->tasks(id(100)).size(), 3);
    EXPECT_EQ(notesTasks(101), QStringList{"Andere Sitzung"});

    // A notes task taken off the list comes back while its line is there.
    const QUuid notesTask = database->tasks(id(100))[2].id;
    ASSERT_TRUE(database->deleteTask(notesTask));
    database->updateNotes("TODO: Neu", id(100));
    EXPECT_EQ(notesTasks(), QStringList{"Neu"});

    database->updateNotes("", id(100));
    EXPECT_EQ(notesTasks(), QStringList{});
    EXPECT_EQ(database->tasks(id(100)).size(), 2);

    // A meeting that does not exist is left alone without error.
    write([&](sql::Connection& db) { AppDatabase::syncNotesTasks(id(999), "TODO: Nirgends", db, berlin); });
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE text = 'Nirgends'"), 0);
}

TEST_F(NotesTasksSyncTest, ResyncRederivesEveryMeetingOutsideTheTrashWithNotes) {
    script(R"(
        INSERT INTO meeting (id, title, startedAt, status, notes, deletedAt) VALUES
            (#102, 'Papierkorb', '2026-03-02 08:00:00.000', 'finished', 'TODO: Weg', '2026-03-05 00:00:00.000'),
            (#103, 'Leer', '2026-03-02 08:00:00.000', 'finished', '', NULL);
        UPDATE meeting SET notes = 'TODO: Raum buchen bis Freitag', startedAt = '2026-03-02 08:00:00.000'
            WHERE id = #100;
        INSERT INTO actionItem (id, meetingId, text, source) VALUES
            (#310, #102, 'Alt im Papierkorb', 'notes'),
            (#311, #103, 'Alt ohne Notizen', 'notes'),
            (#312, #101, 'Alt ohne Zeile', 'notes');
        UPDATE meeting SET notes = 'Nur Text' WHERE id = #101;
    )");
    database->resyncNotesTasks(berlin);
    const QList<ActionItem> tasks = database->tasks(id(100));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].text, "Raum buchen bis Freitag");
    EXPECT_EQ(tasks[0].dueDate, berlinTime(2026, 3, 6, 12));
    EXPECT_EQ(notesTasks(101), QStringList{});
    EXPECT_EQ(notesTasks(102), QStringList{"Alt im Papierkorb"});
    EXPECT_EQ(notesTasks(103), QStringList{"Alt ohne Notizen"});
}

} // namespace
