/*
 * Feeds single lines and one mixed text of notes to the scanner and compares the tasks that come
 * out, then checks the key built from a task's text and assignee. Both tests work on plain values,
 * without a scanner object or a database. The contacts are handed in with each scan, and the one
 * given here is the match for the "@Erika Mustermann" case.
 */
#include "Storage/People/NotesTasks.h"

#include "MeetingFixtures.h"

#include <gtest/gtest.h>

using fixtures::id;
using fixtures::utc;
using namespace storage;

// The lines of the notes examples that need no date: markers, texts, assignees, done.
TEST(NotesTaskScanner, MarkedLinesBecomeTasksWithTheTextAfterTheirMarker) {
    const QList<Contact> contacts{Contact{.id = id(2), .name = "Erika Mustermann"}};
    const struct {
        QString line;
        std::optional<QString> text; // nothing: no task
        bool done = false;
        std::optional<QUuid> assignee = {};
    } cases[] = {
        {"- [ ] Angebot schicken", "Angebot schicken"},
        {"* [x] Protokoll verteilen", "Protokoll verteilen", true},
        {"[X]Folien", "Folien", true},
        {"  \t- [ ]   Folien  ", "Folien"},
        {"-[ ] Folien", std::nullopt},
        {"TODO: Raum buchen bis Freitag", "Raum buchen bis Freitag"},
        {"Aufgabe : Agenda", "Agenda"},
        {"task:Agenda", "Agenda"},
        {"todo Raum buchen", std::nullopt},
        {"- [ ] @Erika Mustermann Termin", "@Erika Mustermann Termin", false, id(2)},
        {"@Erika Mustermann ruft an", std::nullopt},
        {"@Max Mustermann bis morgen", std::nullopt},
        {"- [ ]", std::nullopt},
        {"TODO:   ", std::nullopt},
    };
    for (const auto& c : cases) {
        const QList<ActionItem> tasks = NotesTaskScanner::tasks(c.line, contacts, utc(2026, 3, 2));
        // Stops the test on a wrong count: with an empty list the reads of tasks[0] below would be
        // out of range.
        ASSERT_EQ(tasks.size(), c.text ? 1 : 0) << c.line.toStdString();
        if (!c.text) continue;
        EXPECT_EQ(tasks[0].text, *c.text) << c.line.toStdString();
        EXPECT_EQ(tasks[0].done, c.done) << c.line.toStdString();
        EXPECT_EQ(tasks[0].assigneeContactId, c.assignee) << c.line.toStdString();
        EXPECT_EQ(tasks[0].source, ActionItem::Source::notes);
    }
    // One task per line, in line order; CR LF leaves an empty line between, which is no task.
    const QList<ActionItem> tasks =
        NotesTaskScanner::tasks("- [ ] Eins\r\n[x] Zwei\u2028TODO: Drei", contacts, utc(2026, 3, 2));
    // U+2028 ends a line as CR LF does, so the three markers in one text give three tasks.
    QStringList texts;
    for (const ActionItem& t : tasks)
        texts.append(t.text);
    EXPECT_EQ(texts, (QStringList{"Eins", "Zwei", "Drei"}));
}

TEST(NotesTaskScanner, TheDoneKeyIgnoresCaseDiacriticsAndOuterBlanksButNotTheAssignee) {
    // Only text and assignee are set, so the keys compared below can differ through these two
    // alone.
    const auto key = [](const QString& text, std::optional<QUuid> assignee = {}) {
        ActionItem task;
        task.assigneeContactId = assignee;
        task.text = text;
        return NotesTaskScanner::doneKey(task);
    };
    EXPECT_EQ(key(" Angebot schicken\t"), key("angebot schicken"));
    // The umlaut loses both its dots and its case, so "Ängebot" and "angebot" share one key.
    EXPECT_EQ(key("Ängebot"), key("angebot"));
    EXPECT_NE(key("Angebot senden"), key("Angebot schicken"));
    EXPECT_NE(key("Angebot", id(2)), key("Angebot"));
    // Pins the exact shape: the folded text, a bar, then the UUID without braces.
    EXPECT_EQ(key("Angebot", id(2)), "angebot|00000002-0000-0000-0000-000000000000");
}
