/*
 * Checks the pure rules behind a task line: reading a typed line into text, assignee and due date,
 * deciding whether a task is overdue, when the assignee gets a chip, and how a chosen date is
 * written into the text. Each test passes the same two contacts, a fixed moment and the Berlin
 * zone, so no result depends on the machine's clock or zone. The last test goes full circle: the
 * scanner reads tasks from notes, the rule rewrites one line, and the scanner reads the result
 * again.
 */
#include "App/Sources/MeetingSections/TaskLineRules.h"

#include "Storage/People/NotesTasks.h"

#include <gtest/gtest.h>

using app::TaskLineRules::NewTask;
namespace rules = app::TaskLineRules;

namespace {

// Passed to the rules explicitly. On the March days used here Berlin is one hour ahead of UTC.
const QTimeZone berlin("Europe/Berlin");

// The id is built from `n`, so it stays the same in each run and two contacts differ as long as
// their numbers do.
storage::Contact contact(const QString& name, int n) {
    storage::Contact c;
    c.id = QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    c.name = name;
    return c;
}

// The tests address these by index: 0 is Anna Schmidt, 1 is Ben.
const QList<storage::Contact> people{contact("Anna Schmidt", 1), contact("Ben", 2)};

// Tuesday 10 March 2026, 09:00 in Berlin.
const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), berlin);

// Due dates are expected at 12:00 Berlin time, held in UTC: noon(3, 12) is 12 March, 11:00 UTC.
QDateTime noon(int month, int day) {
    return QDateTime(QDate(2026, month, day), QTime(12, 0), berlin).toUTC();
}

// The id is random, so two tasks with the same text are still different tasks. Without an assignee
// the field stays empty.
storage::ActionItem task(const QString& text, std::optional<QUuid> assignee = {}) {
    storage::ActionItem t;
    t.id = QUuid::createUuid();
    t.text = text;
    t.assigneeContactId = assignee;
    t.source = storage::ActionItem::Source::notes;
    return t;
}

} // namespace

TEST(TaskLineRules, NewTaskKeepsTheTextAndReadsFirstMentionAndFirstDate) {
    struct Case {
        QString typed;
        QString text;
        std::optional<QUuid> assignee;
        std::optional<QDateTime> due;
    };
    const QList<Case> cases{
        {" \t@anna schmidt schickt den Bericht bis 12.3. ", "@anna schmidt schickt den Bericht bis 12.3.",
         people[0].id, noon(3, 12)},
        {"@Ben und @Anna Schmidt klären das morgen", "@Ben und @Anna Schmidt klären das morgen", people[1].id,
         noon(3, 11)},
        {"@Carla prüft am 31.2. und am 4.4.", "@Carla prüft am 31.2. und am 4.4.", std::nullopt,
         std::nullopt},
        {"Folien", "Folien", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<NewTask> typed = rules::newTask(c.typed, people, now, berlin);
        ASSERT_TRUE(typed) << qPrintable(c.typed);
        EXPECT_EQ(typed->text, c.text);
        EXPECT_EQ(typed->assignee, c.assignee) << qPrintable(c.typed);
        EXPECT_EQ(typed->dueDate, c.due) << qPrintable(c.typed);
    }
    EXPECT_FALSE(rules::newTask(" \t  ", people, now, berlin));
}

TEST(TaskLineRules, OverdueOnlyBeforeTodayAndOnlyWhileOpen) {
    struct Case {
        QDateTime due;
        bool done;
        bool overdue;
    };
    // The limit is midnight in Berlin, which is 23:00 UTC on 9 March. One second earlier is
    // overdue, midnight itself is not.
    const QDateTime startOfToday(QDate(2026, 3, 10), QTime(0, 0), berlin);
    for (const Case& c :
         {Case{startOfToday.addSecs(-1), false, true}, Case{startOfToday, false, false},
          Case{now.addSecs(3600), false, false}, Case{startOfToday.addDays(-3), true, false}}) {
        storage::ActionItem t = task("x");
        t.dueDate = c.due;
        t.done = c.done;
        EXPECT_EQ(rules::overdue(t, now, berlin), c.overdue) << qPrintable(c.due.toString(Qt::ISODate));
    }
    EXPECT_FALSE(rules::overdue(task("ohne Frist"), now, berlin));
}

TEST(TaskLineRules, AssigneeChipOnlyWhenTheTextDoesNotNameThePerson) {
    EXPECT_EQ(rules::assigneeChip(task("@Anna Schmidt schreibt", people[0].id), people), "");
    EXPECT_EQ(rules::assigneeChip(task("Bericht schreiben", people[0].id), people), "@Anna Schmidt");
    // "@Ben" names someone else: the assignee still gets the chip.
    EXPECT_EQ(rules::assigneeChip(task("@Ben hilft", people[0].id), people), "@Anna Schmidt");
    // An assignee id that matches no contact gives an empty chip, just like no assignee.
    EXPECT_EQ(rules::assigneeChip(task("Bericht", QUuid::createUuid()), people), "");
    EXPECT_EQ(rules::assigneeChip(task("Bericht"), people), "");
}

TEST(TaskLineRules, EditedTextIsTrimmedWithLineBreaksAsSpaces) {
    EXPECT_EQ(rules::editedText("  Angebot bis Freitag\nschicken \n", "alt"), "Angebot bis Freitag schicken");
    // An empty optional means there is nothing to save: the text is blank, or equals the old one
    // after trimming.
    EXPECT_EQ(rules::editedText(" \n\t ", "alt"), std::nullopt);
    EXPECT_EQ(rules::editedText(" alt\n", "alt"), std::nullopt);
}

TEST(TaskLineRules, ChosenDateIsAppendedOnceAndThenReplaced) {
    // 17 March is one week after Tuesday 10 March, hence "Di"; 20 March is a Friday.
    const QString once = rules::withDueDate("Bericht schreiben", noon(3, 17), berlin);
    EXPECT_EQ(once, "Bericht schreiben bis Di, 17.03.");
    EXPECT_EQ(rules::withDueDate(once, noon(3, 20), berlin), "Bericht schreiben bis Fr, 20.03.");
    // A date word inside the sentence is replaced where it stands, and no "bis" is added there.
    EXPECT_EQ(rules::withDueDate("Bericht morgen an @Ben", noon(3, 17), berlin),
              "Bericht Di, 17.03. an @Ben");
}

// Prose and another task's line contain the text too; only the task's own line changes.
TEST(TaskLineRules, DueDateRewritesOnlyTheTasksOwnNoteLine) {
    const QString notes = "Der Bericht ist fast fertig\n"
                          "- [ ] Bericht an Ben\n"
                          "TODO: Bericht\n"
                          "Bericht";
    const QDateTime reference = noon(3, 10);
    const auto scanned = storage::NotesTaskScanner::tasks(notes, people, reference, berlin);
    ASSERT_EQ(scanned.size(), 2);
    // `scanned[1]` is the task handed to the rewrite below, so its text is asserted before it is
    // used.
    ASSERT_EQ(scanned[1].text, "Bericht");

    const std::optional<QString> rewritten =
        rules::notesWithDueDate(notes, scanned[1], noon(3, 17), people, reference, berlin);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(*rewritten, "Der Bericht ist fast fertig\n"
                          "- [ ] Bericht an Ben\n"
                          "TODO: Bericht bis Di, 17.03.\n"
                          "Bericht");
    // The store reads the same task back, now with the date.
    const auto again = storage::NotesTaskScanner::tasks(*rewritten, people, reference, berlin);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[1].text, "Bericht bis Di, 17.03.");
    EXPECT_EQ(again[1].dueDate, noon(3, 17));
    EXPECT_EQ(again[0].text, "Bericht an Ben");

    // With no task line to match, the result is empty rather than the unchanged notes.
    EXPECT_FALSE(
        rules::notesWithDueDate("nur Prosa mit Bericht", scanned[1], noon(3, 17), people, reference, berlin));
}
