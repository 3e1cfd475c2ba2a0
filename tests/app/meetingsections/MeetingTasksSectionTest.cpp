/*
 * Checks the tasks section of one meeting against a real library, with the main window's state
 * beside it. A test fills the library, opens the section, acts on it and then compares two sides:
 * what the section shows and what the database holds. Changes reach the section through the event
 * loop, so deliver() has to run between a write and a look at the section's list. Reads through
 * stored() and notes() go to the database and don't depend on that.
 */
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingSections/MeetingTasksState.h"
#include "Sql/Record.h"
#include "ViewsLibrary.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using testviews::ViewsLibrary;

namespace {

// Runs several rounds because handling one event can queue another. Without them the section could
// still show the state before the last write.
void deliver() {
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// The library, the main window's state over it and a section on one meeting.
struct Fixture {
    // The members build on one another from top to bottom: the model and the section use the
    // library, so it comes first and is destroyed last. The section is a pointer because it is
    // made in open(), after a test has put its contacts and tasks in place.
    ViewsLibrary library{false};
    QString meeting = library.addMeeting("Planung", 0);
    app::LibraryModel model{library.database, library.clock};
    std::unique_ptr<app::MeetingTasksState> section;

    void open() {
        section =
            std::make_unique<app::MeetingTasksState>(library.database, &model, &library.undo, library.clock);
        // Choosing the meeting is what gives the section something to show; the events are then
        // run so that a test finds the list filled on return.
        section->setMeetingIdText(meeting);
        deliver();
    }
    // Reads the row from the database, not the section's copy, so it shows what was really saved.
    // The id must exist, as the result is dereferenced.
    storage::ActionItem stored(const QString& id) {
        return library.database->writer().read([&](sql::Connection& db) {
            return *sql::fetchOne<storage::ActionItem>(db, "SELECT * FROM actionItem WHERE id = ?",
                                                       sql::args(QUuid(id)));
        });
    }
    QString notes() { return library.database->meeting(QUuid(meeting))->notes; }
    QVariant role(int row, int role) { return section->lines()->data(section->lines()->index(row), role); }
};

} // namespace

TEST(MeetingTasksState, CountsOpenTasksAndFollowsEveryChange) {
    Fixture f;
    f.open();
    EXPECT_FALSE(f.section->hasTasks());
    const QString a = f.library.addTask(f.meeting, "eins", {}, 1, true, "manual");
    f.library.addTask(f.meeting, "zwei", {}, 2, false, "summary");
    f.library.addTask(f.meeting, "drei", {}, -5000, true, "manual");
    deliver();
    // An assertion, not an expectation: the lines below index into the list and must not run if it
    // is shorter.
    ASSERT_EQ(f.section->tasks().size(), 3);
    EXPECT_EQ(f.section->openCount(), "1 offen");
    // Open before done, done ones by due date, undated last.
    EXPECT_EQ(f.role(0, app::TaskLineModel::IdRole).toString(),
              f.section->tasks()[0].id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(f.section->tasks()[0].text, "zwei");
    EXPECT_EQ(f.section->tasks()[2].text, "drei");
    // The first line is "zwei", the one open task, so toggling it takes the count from 1 to 0. The
    // label then reads "0 offen" and doesn't vanish.
    f.section->toggle(f.section->tasks()[0].id.toString(QUuid::WithoutBraces));
    deliver();
    EXPECT_EQ(f.section->openCount(), "0 offen");
    // "eins" was done from the start and must still be: a toggle that hit the wrong row would have
    // reopened it.
    EXPECT_TRUE(f.stored(a).done);
}

TEST(MeetingTasksState, AddStoresTheTypedTextWithPersonAndDate) {
    Fixture f;
    const QString anna = f.library.addContact("Anna");
    f.library.addContact("Ben");
    f.open();
    // Blank text adds no task and stays in the field, whereas a successful add empties it.
    f.section->setNewText("   ");
    f.section->add();
    deliver();
    EXPECT_EQ(f.section->newText(), "   ");
    EXPECT_FALSE(f.section->hasTasks());

    // The outer blanks go, the wording stays, and the person and date are read out of it: "12.3."
    // becomes 12 March, with the year 2026 although none was typed. The day is compared in Berlin
    // time, since the same instant can fall on another date in another zone.
    f.section->setNewText("  @Ben fragt @Anna bis 12.3. ");
    f.section->add();
    deliver();
    EXPECT_EQ(f.section->newText(), "");
    ASSERT_EQ(f.section->tasks().size(), 1);
    const storage::ActionItem added = f.section->tasks()[0];
    EXPECT_EQ(added.text, "@Ben fragt @Anna bis 12.3.");
    EXPECT_NE(added.assigneeContactId, QUuid(anna)); // the first mention wins
    EXPECT_EQ(added.dueDate->toTimeZone(QTimeZone("Europe/Berlin")).date(), QDate(2026, 3, 12));
    EXPECT_EQ(added.source, storage::ActionItem::Source::manual);
    // The chip is left out: the text names the assignee already.
    EXPECT_EQ(f.role(0, app::TaskLineModel::AssigneeRole).toString(), "");
    // The date chip is left out for the same reason: the text already says "bis 12.3.".
    EXPECT_EQ(f.role(0, app::TaskLineModel::DueChipRole).toString(), "");
}

TEST(MeetingTasksState, EditingASummaryTaskMakesItManual) {
    Fixture f;
    const QString id = f.library.addTask(f.meeting, "Angebot schicken", {}, -5000, false, "summary");
    f.open();
    // Committing unchanged text must not count as an edit, or merely leaving the field would turn
    // a summary task into a manual one.
    f.section->commit(id, "Angebot schicken");
    EXPECT_EQ(f.stored(id).source, storage::ActionItem::Source::summary);
    // A real change is trimmed and its line break becomes a blank, so the task stays on one line.
    f.section->commit(id, " Angebot bis Freitag\nschicken ");
    deliver();
    EXPECT_EQ(f.stored(id).text, "Angebot bis Freitag schicken");
    EXPECT_EQ(f.stored(id).source, storage::ActionItem::Source::manual);
    EXPECT_EQ(f.role(0, app::TaskLineModel::SourceRole).toString(), "von Hand");
}

TEST(MeetingTasksState, ChoosingADateWritesItIntoTheText) {
    Fixture f;
    const QString id = f.library.addTask(f.meeting, "Bericht schreiben", {}, -5000, false, "summary");
    f.open();
    const QDateTime tuesday(QDate(2026, 3, 17), QTime(12, 0), QTimeZone("Europe/Berlin"));
    // The first date is appended to the text, as "bis Di, 17.03.".
    f.section->setDue(id, tuesday);
    deliver();
    EXPECT_EQ(f.stored(id).text, "Bericht schreiben bis Di, 17.03.");
    EXPECT_EQ(f.stored(id).dueDate, tuesday);
    // A second choice replaces that ending instead of adding another: three days after Tuesday the
    // 17th gives "bis Fr, 20.03." once.
    f.section->setDue(id, tuesday.addDays(3));
    deliver();
    EXPECT_EQ(f.stored(id).text, "Bericht schreiben bis Fr, 20.03.");
}

// The store derives notes tasks from the notes; a due date goes into the task's own note line,
// never into an earlier line that merely contains the same words.
TEST(MeetingTasksState, DueDateOfANotesTaskRewritesExactlyItsLine) {
    Fixture f;
    f.library.database->updateNotes("Bericht an Ben ist fast fertig\n- [ ] Bericht\nTODO: Folien",
                                    QUuid(f.meeting));
    f.open();
    ASSERT_EQ(f.section->tasks().size(), 2);
    // Picks the task by its text, so the test doesn't rely on the order of the two.
    const storage::ActionItem report =
        f.section->tasks()[0].text == "Bericht" ? f.section->tasks()[0] : f.section->tasks()[1];
    ASSERT_EQ(report.text, "Bericht");
    f.section->setDue(report.id.toString(QUuid::WithoutBraces),
                      QDateTime(QDate(2026, 3, 17), QTime(12, 0), QTimeZone("Europe/Berlin")));
    deliver();
    EXPECT_EQ(f.notes(), "Bericht an Ben ist fast fertig\n- [ ] Bericht bis Di, 17.03.\nTODO: Folien");
    // The task list must follow the rewritten note, so the derived task carries the new wording as
    // well.
    QStringList texts;
    for (const auto& t : f.section->tasks())
        texts << t.text;
    EXPECT_TRUE(texts.contains("Bericht bis Di, 17.03.")) << qPrintable(texts.join(" | "));
}

TEST(MeetingTasksState, DeletingCanBeUndone) {
    Fixture f;
    const QString id = f.library.addTask(f.meeting, "Angebot schicken", {}, -5000, false, "manual");
    f.open();
    f.section->remove(id);
    deliver();
    EXPECT_FALSE(f.section->hasTasks());
    EXPECT_EQ(f.library.undo.undoText(), "Aufgabe löschen");
    // Undo has to bring the task back into the open section, not just into the database, hence the
    // delivery before looking.
    f.library.undo.undo();
    deliver();
    ASSERT_EQ(f.section->tasks().size(), 1);
    EXPECT_EQ(f.section->tasks()[0].text, "Angebot schicken");
}

TEST(MeetingTasksState, LinksAndChipsGoThroughTheApplication) {
    Fixture f;
    const QString anna = f.library.addContact("Anna");
    // "Bericht" names neither a person nor a date, so both chips are expected here, unlike for a
    // text that contains them. The due date one day back makes the task overdue.
    const QString id = f.library.addTask(f.meeting, "Bericht", anna, -1, false, "manual");
    f.open();
    deliver();
    EXPECT_EQ(f.role(0, app::TaskLineModel::AssigneeRole).toString(), "@Anna");
    EXPECT_TRUE(f.role(0, app::TaskLineModel::OverdueRole).toBool());
    EXPECT_NE(f.role(0, app::TaskLineModel::DueChipRole).toString(), "");
    f.section->showAssignee(id);
    EXPECT_EQ(f.model.pageName(), "people");
    EXPECT_EQ(f.model.selectedPerson(), QUuid(anna));
    // The returned word tells the caller what became of the link: a date link is handed back for
    // the caller to deal with, a foreign web address is dropped, and a link to a meeting is
    // followed at once, which changes the page.
    EXPECT_EQ(f.section->followLink("veskara-date://0"), "date");
    EXPECT_EQ(f.section->followLink("https://example.org"), "discarded");
    EXPECT_EQ(f.section->followLink("veskara://meeting/" + f.meeting), "handled");
    EXPECT_EQ(f.model.pageName(), "meeting");
}
