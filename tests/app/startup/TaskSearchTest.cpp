/*
 * Compares a task search that lives through changes with a plain one that folds every text anew.
 * The tasks sit in an in-memory library, four steps change them one after another, and after each
 * step twelve queries are answered both ways. The two lists must agree in content and order, so a
 * folded copy left from an earlier step shows up as a difference.
 */
#include "App/Sources/MainWindow/TaskSearch.h"

#include "Support/TextFolding.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The search finds what the full folding of every text finds, in the list's order, through edits
// that move the texts beyond Latin-1 (whose folded copies are kept) to other places in the list.
TEST(TaskSearch, FindsWhatTheFoldedTextsHoldThroughChanges) {
    auto database = storage::AppDatabase::inMemory();
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = QStringLiteral("Planung");
    meeting.startedAt = QDateTime::currentDateTimeUtc();
    database->startMeeting(meeting, {}, true);
    const QDateTime soon = QDateTime::currentDateTimeUtc().addDays(3);
    const storage::ActionItem street = database->addTask(meeting.id, "Straße sperren", std::nullopt, std::nullopt);
    database->addTask(meeting.id, "Angebot für MÜLLER prüfen", std::nullopt, std::nullopt);
    const storage::ActionItem greek = database->addTask(meeting.id, "ΣΊΣΥΦΟΣ fragen", std::nullopt, std::nullopt);
    database->addTask(meeting.id, "İstanbul buchen 😀", std::nullopt, soon);
    // The umlaut is a plain u followed by the combining U+0308, so unlike the precomposed Ü of
    // MÜLLER it takes the text beyond Latin-1.
    database->addTask(meeting.id, "Mu\u0308ller anrufen", std::nullopt, std::nullopt);

    // Built once, outside the loop: a new search for each step would carry nothing over from the
    // step before.
    app::TaskSearch search(database);
    const QString queries[] = {"STRASSE", "asse", "ss", "muller", "MÜLLER", "σίσυφος", "istanbul", "😀",
                               "n 😀", "fragen", "e", "zzz"};
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"first search", [] {}},
        // Due first: every later task moves one place down.
        {"a task ahead of the others", [&] { database->addTask(meeting.id, "Ærø µ klären", std::nullopt, soon.addDays(-1)); }},
        {"a text beyond Latin-1 edited",
         [&] {
             storage::ActionItem edited = greek;
             edited.text = "Ǆemal fragen";
             database->editTask(greek, edited);
         }},
        {"a Latin-1 text now beyond it",
         [&] {
             // Up to here this text was all Latin-1, ß included; the ligature U+FB01 changes that.
             storage::ActionItem edited = street;
             edited.text = "Straße sperren ﬁnal";
             database->editTask(street, edited);
         }},
    };
    for (const Step& step : steps) {
        step.change();
        const QList<storage::TaskListItem> all = database->allTasks();
        for (const QString& query : queries) {
            // Walking the whole list in its own order also fixes the order the search has to keep.
            QList<storage::TaskListItem> expected;
            for (const storage::TaskListItem& item : all)
                if (support::fold(item.task->text).contains(support::fold(query))) expected << item;
            EXPECT_EQ(search.matching(support::fold(query)), expected) << step.what << " / " << query.toStdString();
        }
    }
}

} // namespace
