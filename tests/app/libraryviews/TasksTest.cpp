#include "App/Sources/LibraryViews/TaskDeletion.h"
#include "App/Sources/LibraryViews/TasksView.h"
#include "Sql/Record.h"
#include "ViewsLibrary.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using app::TaskSort;
using testviews::ViewsLibrary;

namespace {

using testviews::deliver;

storage::ActionItem stored(ViewsLibrary& library, const QString& id) {
    return library.database->writer().read([&](sql::Connection& db) {
        return *sql::fetchOne<storage::ActionItem>(db, "SELECT * FROM actionItem WHERE id = ?",
                                                   sql::args(QUuid(id)));
    });
}

QStringList texts(const QList<storage::TaskListItem>& items) {
    QStringList out;
    for (const storage::TaskListItem& item : items)
        out << item.task->text;
    return out;
}

} // namespace

// An edit made elsewhere after the page loaded its list survives a text edit on the page: the
// page writes only the text (and the source), not its stale copy of the whole row.
TEST(TasksView, TextEditWritesOnlyTheChangedColumns) {
    ViewsLibrary library(false);
    const QString meeting = library.addMeeting("Planung", 1);
    const QString anna = library.addContact("Anna");
    const QString ben = library.addContact("Ben");
    const QString task = library.addTask(meeting, "Angebot schicken", anna, 3, false, "summary");
    app::TasksView view(library.database, &library.undo);
    view.appear();
    deliver();
    ASSERT_EQ(view.tasks().size(), 1);

    // Elsewhere, before the page hears of it: Ben takes the task over and ticks it.
    library.database->writer().write([&](sql::Connection& db) {
        db.execute("UPDATE actionItem SET assigneeContactId = ?, done = 1 WHERE id = ?",
                   sql::args(QUuid(ben), QUuid(task)));
    });
    view.activate(task);
    view.setDraft("Angebot bis Freitag\nschicken  ");
    view.commit(task);

    const storage::ActionItem after = stored(library, task);
    EXPECT_EQ(after.text, "Angebot bis Freitag schicken");
    EXPECT_EQ(after.assigneeContactId, QUuid(ben));
    EXPECT_TRUE(after.done);
    EXPECT_EQ(after.source, storage::ActionItem::Source::manual);
}

TEST(TasksView, BlankOrUnchangedEditsSaveNothing) {
    ViewsLibrary library(false);
    const QString meeting = library.addMeeting("Planung", 1);
    const QString task = library.addTask(meeting, "Angebot schicken", {}, -5000, false, "summary");
    app::TasksView view(library.database, &library.undo);
    view.appear();
    deliver();
    for (const QString& draft :
         {QString("   \n "), QString("Angebot schicken"), QString(" Angebot schicken\n")}) {
        view.activate(task);
        view.setDraft(draft);
        view.commit(task);
        EXPECT_EQ(view.editingText(), QString());
        EXPECT_EQ(stored(library, task).source, storage::ActionItem::Source::summary) << qPrintable(draft);
    }
    view.activate(task);
    view.setDraft("Anders");
    view.cancelEdit();
    view.commit(task);
    EXPECT_EQ(stored(library, task).text, "Angebot schicken");
}

// The summary line counts the chosen person's open tasks and, among them, those due before today.
TEST(TasksView, SummaryLineCountsOpenAndOverdueTasks) {
    struct Case {
        QList<std::pair<int, bool>> tasks; // due in days (-9999: none), done
        QString summary;
    };
    const QList<Case> cases{
        {{{-9999, false}}, "1 offen"},
        {{}, "0 offen"},
        {{{-1, false}, {0, false}, {2, false}}, "3 offen · 1 überfällig"},
        {{{-3, true}, {-9999, false}}, "1 offen"},
    };
    for (const Case& c : cases) {
        ViewsLibrary library(false);
        const QString meeting = library.addMeeting("Planung", 1);
        for (const auto& [due, done] : c.tasks)
            library.addTask(meeting, "Aufgabe", {}, due, done, "manual");
        app::TasksView view(library.database, &library.undo);
        view.appear();
        deliver();
        EXPECT_EQ(view.summary(), c.summary);
    }
}

// The Part's ordering cases on one list.
TEST(TaskOrdering, RowsFollowTheSortOrderAndFallBackOnTheStoresOrder) {
    ViewsLibrary library(false);
    const QString older = library.addMeeting("Alt", 10);
    const QString newer = library.addMeeting("Neu", 2);
    const QString bert = library.addContact("bert");
    const QString anna = library.addContact("Anna");
    library.addTask(newer, "ohne Datum", anna, -5000, false, "manual");
    library.addTask(newer, "neu fällig", bert, 4, false, "manual");
    library.addTask(older, "alt fällig", {}, 4, false, "manual");
    library.addTask(older, "früh", bert, 1, false, "manual");
    library.addTask(newer, "erledigt", anna, 1, true, "manual");
    const QList<storage::TaskListItem> tasks = library.database->allTasks();

    struct Case {
        QList<TaskSort> order;
        bool showDone;
        std::optional<QString> person;
        QStringList rows;
    };
    const QList<Case> cases{
        {{TaskSort{}}, false, {}, {"früh", "alt fällig", "neu fällig", "ohne Datum"}},
        {{TaskSort{}}, true, {}, {"früh", "erledigt", "alt fällig", "neu fällig", "ohne Datum"}},
        {{TaskSort{TaskSort::Key::ownerName, true}},
         false,
         {},
         {"alt fällig", "ohne Datum", "früh", "neu fällig"}},
        {{TaskSort{TaskSort::Key::ownerName, false}},
         false,
         {},
         {"früh", "neu fällig", "ohne Datum", "alt fällig"}},
        {{TaskSort{TaskSort::Key::meetingSort, true}, TaskSort{TaskSort::Key::text, true}},
         false,
         {},
         {"alt fällig", "früh", "neu fällig", "ohne Datum"}},
        {{TaskSort{}}, false, anna, {"ohne Datum"}},
        {{TaskSort{}}, true, anna, {"erledigt", "ohne Datum"}},
    };
    for (const Case& c : cases) {
        const std::optional<QUuid> person = c.person ? std::optional<QUuid>(QUuid(*c.person)) : std::nullopt;
        EXPECT_EQ(texts(app::TaskOrdering::rows(tasks, person, c.showDone, c.order)), c.rows);
    }
}

// The person filter's list: code-point order, capitals first, umlauts after every plain letter,
// and a person with only done tasks listed once.
TEST(TaskOrdering, AssigneesInCodePointOrderEachOnce) {
    ViewsLibrary library(false);
    const QString meeting = library.addMeeting("Planung", 1);
    for (const char* name : {"Ölaf", "zora", "Zora", "Anna"}) {
        const QString contact = library.addContact(name);
        library.addTask(meeting, "a", contact, 1, true, "manual");
        library.addTask(meeting, "b", contact, 2, true, "manual");
    }
    QStringList names;
    for (const storage::Contact& contact : app::TaskOrdering::assignees(library.database->allTasks()))
        names << contact.name;
    EXPECT_EQ(names, (QStringList{"Anna", "Zora", "zora", "Ölaf"}));
}

// Two summary tasks and a notes task: the notes task stays, all three leave the selection, one
// undo step named for several brings both back with the summary line, and nothing is left to redo.
TEST(TaskDeletion, OneUndoStepRestoresTasksAndSummaryLines) {
    ViewsLibrary library(false);
    const QString meeting = library.addMeeting("Planung", 1);
    const QString anna = library.addContact("Anna");
    const QString summary = "## Aufgaben\n- @Anna – Angebot schicken\n- Raum buchen\n";
    library.setSummary(meeting, summary);
    const QString a = library.addTask(meeting, "Angebot schicken", anna, 2, false, "summary");
    const QString b = library.addTask(meeting, "Raum buchen", {}, 2, false, "summary");
    const QString notes = library.addTask(meeting, "Aus den Notizen", {}, 2, false, "notes");
    app::TasksView view(library.database, &library.undo);
    view.appear();
    deliver();
    view.setSelected({a, b, notes});

    view.remove(QStringList{a, b, notes});
    EXPECT_TRUE(view.selection().isEmpty());
    EXPECT_EQ(library.taskCount(), 1);
    EXPECT_FALSE(library.summary(meeting).contains("Angebot schicken"));
    EXPECT_EQ(library.undo.count(), 1);
    EXPECT_EQ(library.undo.undoText(), "Aufgaben löschen");

    library.undo.undo();
    EXPECT_EQ(library.taskCount(), 3);
    EXPECT_EQ(library.summary(meeting), summary);
    EXPECT_FALSE(library.undo.canRedo());
}

TEST(TaskDeletion, StepIsNamedAfterWhatWasActuallyDeleted) {
    ViewsLibrary library(false);
    const QString meeting = library.addMeeting("Planung", 1);
    const QString a = library.addTask(meeting, "Angebot schicken", {}, 2, false, "manual");
    storage::ActionItem gone;
    gone.id = QUuid::createUuid();
    gone.meetingId = QUuid(meeting);
    const QList<storage::ActionItem> tasks{gone, stored(library, a), gone};
    EXPECT_EQ(app::TaskDeletion::remove(tasks, library.database, &library.undo), 1);
    EXPECT_EQ(library.undo.undoText(), "Aufgabe löschen");

    // Nothing deleted: no step.
    EXPECT_EQ(app::TaskDeletion::remove({gone}, library.database, &library.undo), 0);
    EXPECT_EQ(library.undo.count(), 1);
}

// The person filter starts on the own contact once; "Alle Personen" chosen later stays.
TEST(TasksView, DefaultPersonIsPickedOnce) {
    ViewsLibrary library(false);
    const QString me = library.addContact("Mira", true);
    app::TasksView view(library.database, &library.undo);
    view.appear();
    EXPECT_EQ(view.personText(), me);
    EXPECT_TRUE(view.mine());
    view.setMine(false);
    view.appear();
    EXPECT_EQ(view.personText(), QString());
}
