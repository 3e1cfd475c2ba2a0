#include "MeetingFixtures.h"

#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;

namespace {

const QList<Contact> lineOwners{Contact{.id = id(2), .name = "Anna Berg"},
                            Contact{.id = id(3), .name = "Tom Kurz"}};

QString text(const QStringList& lines) {
    return lines.join(u'\n');
}

const QStringList summaryLines{
    "## Zusammenfassung",
    "Kurz.",
    "",
    "## Aufgaben",
    "- Anna Berg – Angebot schicken",
    "- Tom Kurz – Bericht prüfen",
    "",
    "## Entscheidungen",
    "- Budget steht",
};
const AppDatabase::TaskTarget annasOffer{"Angebot schicken", id(2)};
const AppDatabase::TaskTarget tomsReport{"Bericht prüfen", id(3)};

TEST(TaskLines, RemovesMatchingTaskLinesAndDropsAnEmptiedFirstTaskSection) {
    const struct {
        const char* what;
        QList<AppDatabase::TaskTarget> targets;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"one line goes, every other line stays in place",
         {annasOffer},
         summaryLines,
         {"## Zusammenfassung", "Kurz.", "", "## Aufgaben", "- Tom Kurz – Bericht prüfen", "",
          "## Entscheidungen", "- Budget steht"}},
        {"an emptied section goes with its heading; a rule joins head and tail",
         {annasOffer, tomsReport},
         summaryLines,
         {"## Zusammenfassung", "Kurz.", "", "---", "", "## Entscheidungen", "- Budget steht"}},
        {"a section at the end leaves the head without trailing blank and rule lines",
         {annasOffer},
         {"## Zusammenfassung", "Kurz.", "", "---", "", "## Aufgaben", "- Anna Berg – Angebot schicken"},
         {"## Zusammenfassung", "Kurz."}},
        {"a section on the first line leaves the next heading first",
         {annasOffer},
         {"## Aufgaben", "- Anna Berg – Angebot schicken", "## Entscheidungen", "- Budget steht"},
         {"## Entscheidungen", "- Budget steht"}},
        {"indented lines are never removed and keep the section",
         {annasOffer, {"Details", std::nullopt}},
         {"## Aufgaben", "- Anna Berg – Angebot schicken", "  - Details"},
         {"## Aufgaben", "  - Details"}},
        {"lines outside a task section stay",
         {annasOffer},
         {"## Zusammenfassung", "- Anna Berg – Angebot schicken"},
         {"## Zusammenfassung", "- Anna Berg – Angebot schicken"}},
        {"an assignee never matches a line without one, and no assignee never matches a named line",
         {{"Angebot schicken", std::nullopt}, {"Bericht prüfen", id(3)}},
         {"### Action Items", "- Anna Berg – Angebot schicken", "- Bericht prüfen", "- Angebot schicken"},
         {"### Action Items", "- Anna Berg – Angebot schicken", "- Bericht prüfen"}},
        {"all significant words of the smaller set shared: overlap 1.0",
         {{"Angebot Kunde Meier schicken", id(2)}},
         {"## Offene To-dos", "- Anna Berg – Angebot an Kunde Meier schicken", "- Tom Kurz – Bericht"},
         {"## Offene To-dos", "- Tom Kurz – Bericht"}},
        {"three of four significant words: 0.75 is not enough",
         {{"Angebot Kunde Meier senden", id(2)}},
         {"## Aufgaben", "- Anna Berg – Angebot an Kunde Meier schicken"},
         {"## Aufgaben", "- Anna Berg – Angebot an Kunde Meier schicken"}},
        {"a person named in one text and not in the other keeps the line",
         {{"Bericht prüfen", id(2)}},
         {"## Aufgaben", "- Anna Berg – Bericht mit Tom Kurz prüfen"},
         {"## Aufgaben", "- Anna Berg – Bericht mit Tom Kurz prüfen"}},
        {"a first task section empty before the call goes too",
         {tomsReport},
         {"## Zusammenfassung", "Kurz.", "## Aufgaben", "", "---", "## Entscheidungen", "- Budget steht"},
         {"## Zusammenfassung", "Kurz.", "", "---", "", "## Entscheidungen", "- Budget steht"}},
        {"lines leave both task sections, only the first is dropped",
         {annasOffer},
         {"## Aufgaben", "- Anna Berg – Angebot schicken", "## Action Items",
          "- Anna Berg – Angebot schicken"},
         {"## Action Items"}},
        {"no task heading: \"Nächste Schritte\" and \"Todos\" are no task headings",
         {annasOffer},
         {"## Nächste Schritte", "- Anna Berg – Angebot schicken", "## Todos",
          "- Anna Berg – Angebot schicken"},
         {"## Nächste Schritte", "- Anna Berg – Angebot schicken", "## Todos",
          "- Anna Berg – Angebot schicken"}},
        {"an emptied only content gives the empty text",
         {annasOffer},
         {"## Aufgaben", "- Anna Berg – Angebot schicken"},
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDatabase::removeTaskLines(c.targets, text(c.before), lineOwners), text(c.after)) << c.what;
}

TEST(TaskLines, WithoutTargetsTheTextComesBackUntouched) {
    const QString emptySection =
        text({"## Zusammenfassung", "Kurz.", "## Aufgaben", "", "## Entscheidungen"});
    EXPECT_EQ(AppDatabase::removeTaskLines({}, emptySection, lineOwners), emptySection);
    // Only "\n" separates lines: carriage returns and trailing blanks stay byte for byte.
    const QString crlf = "## Aufgaben\r\n- Tom Kurz – Bericht prüfen \r\n\r\nEnde\t";
    EXPECT_EQ(AppDatabase::removeTaskLines({annasOffer}, crlf, lineOwners), crlf);
}

class DismissedTasksTest : public fixtures::MeetingLibraryTest {};

TEST_F(DismissedTasksTest, ANewSummaryLosesTheLinesOfItsMeetingsDismissedTasks) {
    const QString fresh =
        "## Aufgaben\n- @Anna – Angebot schicken\n- @Ben – Angebot schicken\n- Raum buchen\n";
    EXPECT_EQ(database->withoutDismissedTasks(fresh, id(100)), fresh);

    script(R"(INSERT INTO dismissedTask (id, meetingId, assigneeContactId, text, dismissedAt) VALUES
        (#500, #100, #2, 'Angebot schicken', '2025-03-04 10:00:00.000'),
        (#501, #100, NULL, 'Raum buchen', '2025-03-04 10:00:00.000'),
        (#502, #101, #3, 'Angebot schicken', '2025-03-04 10:00:00.000'))");
    EXPECT_EQ(database->withoutDismissedTasks(fresh, id(100)), "## Aufgaben\n- @Ben – Angebot schicken\n");
    EXPECT_EQ(database->withoutDismissedTasks(fresh, id(101)),
              "## Aufgaben\n- @Anna – Angebot schicken\n- Raum buchen\n");

    const QList<DismissedTask> dismissed = database->dismissedTasks(id(100));
    ASSERT_EQ(dismissed.size(), 2);
    EXPECT_EQ(dismissed[0].id, id(500));
    EXPECT_EQ(dismissed[0].assigneeContactId, id(2));
    EXPECT_EQ(dismissed[1].id, id(501));
    EXPECT_EQ(dismissed[1].assigneeContactId, std::nullopt);
}

} // namespace
