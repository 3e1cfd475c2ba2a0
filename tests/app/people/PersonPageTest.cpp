// A person's page on a real library: the header's details, the form writing only what the user
// changed, deletion, the open tasks and history texts, the tick and the in-place text edit.
#include "App/Sources/People/ContactEditor.h"
#include "App/Sources/People/PersonPage.h"
#include "PeopleLibrary.h"

#include <gtest/gtest.h>

namespace {

// The page is declared after the library, so it is created when the services are already installed
// and goes away before they are withdrawn.
struct PersonPageFixture : ::testing::Test {
    PeopleLibrary lib;
    app::PersonPageState page;
    // Settles after setting the id, so the person's history has been delivered before a test looks
    // at the page.
    void show(const QString& id) {
        page.setContactId(id);
        lib.settle();
    }
    QStringList openTexts() const {
        QStringList texts;
        for (const auto& row : page.openTasks())
            texts << row.toMap()["text"].toString();
        return texts;
    }
};

TEST(ContactEditorRules, aliasPieces) {
    struct Case {
        QString typed;
        QStringList stored;
    };
    // The text is split at commas and each piece trimmed. The third case splits into six pieces,
    // of which three are blank, leaving Tom, Tommy and Tom. Repeats stay, also those that differ
    // in case alone.
    const QList<Case> cases = {
        {"", {}},
        {"Tom, T. Berger", {"Tom", "T. Berger"}},
        {" Tom ,,\tTommy\t, ,Tom,", {"Tom", "Tommy", "Tom"}}, // empty pieces dropped, duplicates kept
        {"  ,  ", {}},
        {"tom,TOM", {"tom", "TOM"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::ContactEditorState::aliasesFrom(c.typed), c.stored) << c.typed.toStdString();
}

TEST(ContactEditorRules, finishedTrimsTheNameAndEmptiesBecomeAbsent) {
    storage::Contact contact;
    contact.id = QUuid::createUuid();
    contact.name = "Alt";
    contact.company = "Firma";
    contact.isSelf = true;
    app::ContactEditorState editor;
    editor.load(contact);
    // A name of blanks counts as empty and blocks saving, although the other fields are filled.
    editor.setProperty("name", " \t ");
    EXPECT_FALSE(editor.canSave());
    editor.setProperty("name", "  Neu\t");
    editor.setProperty("company", "");
    editor.setProperty("aliases", "A, B");
    const auto done = editor.finished();
    EXPECT_EQ(done.name, "Neu");
    EXPECT_EQ(done.company, std::nullopt);
    EXPECT_EQ(done.aliases, (QStringList{"A", "B"}));
    // The flag and the id are not edited in this test, so finished() has to carry them over from
    // the loaded contact.
    EXPECT_TRUE(done.isSelf);
    EXPECT_EQ(done.id, contact.id);
}

TEST_F(PersonPageFixture, detailsLineTable) {
    const QString anna = lib.addContact("Anna");
    show(anna);
    EXPECT_EQ(page.details(), "0 Meetings");
    lib.addMeetingWith(anna, "Eins", 30);
    EXPECT_EQ(page.details(), "1 Meeting");
    const QString bert = lib.addContact("Bert", false, {"B.", "Berti"}, "ACME", "b@x.de", " ");
    lib.addMeetingWith(bert, "a", 30);
    lib.addMeetingWith(bert, "b", 60);
    // The parts appear in the order role, company, e-mail, meeting count, aliases, and Anna's line
    // above shows that absent ones leave no separator behind. The count is always there, with the
    // singular for exactly 1.
    show(bert);
    // A role of one space counts as present.
    EXPECT_EQ(page.details(), "  · ACME · b@x.de · 2 Meetings · auch: B., Berti");
}

TEST_F(PersonPageFixture, editorWritesOnlyWhatTheUserChanged) {
    const QString anna = lib.addContact("Anna", false, {"Anni"}, "Alt GmbH", "anna@x.de", "Chefin");
    show(anna);
    // startEditing needs a loaded contact, so the test stops here if the history has not arrived.
    ASSERT_TRUE(page.hasHistory());
    page.startEditing();
    EXPECT_EQ(page.editor()->property("aliases").toString(), "Anni");
    // Two fields are edited: the emptied role must end up absent, and the alias text must be split
    // into a list again.
    page.editor()->setProperty("role", "");
    page.editor()->setProperty("aliases", "Anni, Annie");
    // Meanwhile the company changes elsewhere; the form did not touch it.
    lib.setCompany(anna, "Neu AG");
    // The form still holds "Alt GmbH" at this point. Writing all its fields back would undo the
    // company change, so only role and aliases may be stored.
    page.saveEditing();
    lib.settle();
    EXPECT_FALSE(page.editing());
    const QVariantMap stored = lib.contact(anna);
    EXPECT_EQ(stored["company"].toString(), "Neu AG");
    EXPECT_FALSE(stored["role"].isValid());
    EXPECT_EQ(stored["aliases"].toStringList(), (QStringList{"Anni", "Annie"}));
    EXPECT_EQ(stored["email"].toString(), "anna@x.de");
    EXPECT_EQ(page.details(), "Neu AG · anna@x.de · 0 Meetings · auch: Anni, Annie");
}

TEST_F(PersonPageFixture, failedSaveKeepsTheFormWithItsInputAndTheError) {
    const QString anna = lib.addContact("Anna");
    show(anna);
    page.startEditing();
    page.editor()->setProperty("name", "Annette");
    // The trigger rejects the update, and the typed name must survive that.
    lib.failWrites("contact", true);
    page.saveEditing();
    EXPECT_TRUE(page.editing());
    EXPECT_EQ(page.editor()->property("name").toString(), "Annette");
    EXPECT_FALSE(page.editor()->error().isEmpty());
    // The page reports the editor's error as its own while the form is open.
    EXPECT_EQ(page.error(), page.editor()->error());
    lib.failWrites("contact", false);
    // The second attempt uses the input kept from the first one, without typing it again, and
    // closes the form when it succeeds.
    page.saveEditing();
    EXPECT_FALSE(page.editing());
    EXPECT_EQ(lib.contact(anna)["name"].toString(), "Annette");
    // Opening again starts from the stored values.
    page.startEditing();
    EXPECT_TRUE(page.editor()->error().isEmpty());
}

TEST_F(PersonPageFixture, deletingEmptiesThePageAndClearsTheSelection) {
    const QString anna = lib.addContact("Anna");
    const QString m = lib.addMeetingWith(anna, "Runde", 10);
    const QString task = lib.addTask(m, "Bericht", anna);
    // The person is selected first, because otherwise the check for a cleared selection below
    // would pass without proving anything.
    lib.selectPerson(anna);
    show(anna);
    page.startDeleting();
    EXPECT_EQ(page.deleteTitle(), "„Anna“ löschen?");
    // startDeleting only opens the question; the contact is removed here.
    page.confirmDelete();
    lib.settle();
    EXPECT_FALSE(page.deleting());
    EXPECT_FALSE(page.hasHistory());
    EXPECT_TRUE(lib.selectedPerson().isEmpty());
    EXPECT_TRUE(lib.contact(anna).isEmpty());
    EXPECT_EQ(lib.task(task)["text"].toString(), "Bericht"); // the task stays

    // The own contact offers no deletion.
    const QString me = lib.addContact("Ich", true);
    show(me);
    page.startDeleting();
    EXPECT_FALSE(page.deleting());
}

TEST_F(PersonPageFixture, unknownContactGivesAnEmptyPage) {
    // A well-formed id that belongs to nobody in the library, which the page has to accept without
    // a history.
    show(QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_FALSE(page.hasHistory());
    EXPECT_TRUE(page.timeline().isEmpty());
}

TEST_F(PersonPageFixture, openTasksTitleOrderAndTheTickFollowTheHistory) {
    const QString anna = lib.addContact("Anna");
    show(anna);
    EXPECT_EQ(page.openTitle(), "Keine offenen Aufgaben");
    const QString older = lib.addMeetingWith(anna, "Alt", 600);
    const QString newer = lib.addMeetingWith(anna, "Neu", 60);
    // Five tasks are planted and three are counted: the finished one and the one assigned to
    // nobody are left out. Dated tasks come before the undated one. Of the two due in three days,
    // the one from the older meeting comes first although it was added later, so the order is not
    // that of insertion.
    lib.addTask(newer, "ohne Datum", anna);
    lib.addTask(newer, "neu fällig", anna, 3);
    const QString first = lib.addTask(older, "alt fällig", anna, 3);
    lib.addTask(older, "erledigt", anna, 1, true);
    lib.addTask(older, "fremd", {});
    EXPECT_EQ(page.openTitle(), "Offene Aufgaben · 3");
    EXPECT_EQ(openTexts(), (QStringList{"alt fällig", "neu fällig", "ohne Datum"}));

    // The second argument is the state before the click, not the wanted one: false ticks an open
    // task, and true further down opens it again.
    page.toggle(first, false);
    lib.settle();
    EXPECT_EQ(openTexts(), (QStringList{"neu fällig", "ohne Datum"}));
    page.toggle(first, true);
    lib.settle();
    EXPECT_EQ(openTexts(), (QStringList{"alt fällig", "neu fällig", "ohne Datum"}));
    // Done elsewhere: the open page follows.
    lib.setTaskDone(first, true);
    EXPECT_EQ(page.openTitle(), "Offene Aufgaben · 2");
}

TEST_F(PersonPageFixture, failedTickShowsTheErrorWhichStaysAfterALaterSuccess) {
    const QString anna = lib.addContact("Anna");
    const QString m = lib.addMeetingWith(anna, "Runde", 10);
    const QString task = lib.addTask(m, "Bericht", anna);
    show(anna);
    lib.failWrites("actionItem", true);
    // Unlike the form's error, a failed tick has no editor to belong to and appears on the page
    // itself.
    page.toggle(task, false);
    EXPECT_TRUE(page.error().startsWith("Aufgabe konnte nicht gespeichert werden: ")) << page.error().toStdString();
    // A message longer than its fixed beginning proves that the cause of the failure follows it.
    EXPECT_GT(page.error().size(), QString("Aufgabe konnte nicht gespeichert werden: ").size());
    lib.failWrites("actionItem", false);
    page.toggle(task, false);
    lib.settle();
    EXPECT_TRUE(lib.task(task)["done"].toBool());
    // The later tick is stored, but it does not clear the message.
    EXPECT_TRUE(page.error().startsWith("Aufgabe konnte nicht gespeichert werden: "));
}

TEST_F(PersonPageFixture, timelineTexts) {
    const QString anna = lib.addContact("Anna");
    const QString bert = lib.addContact("Bert");
    show(anna);
    ASSERT_EQ(page.timeline().size(), 0);
    // The meetings are added oldest first, at 300, 200 and 100 minutes ago, while the timeline
    // lists the newest first. Entry 0 is therefore "Beschluss", and this one is entry 2.
    const QString plain = lib.addMeetingWith(anna, "  \n ", 300);
    const QString summed = lib.addMeetingWith(anna, " Planung ", 200);
    // An empty summary still counts as a summary, so the entry says "Teilgenommen" without the
    // remark that none exists yet.
    lib.setSummary(summed, "");
    const QString decided = lib.addMeetingWith(anna, "Beschluss", 100);
    lib.addDecision(decided, "Wir starten", anna);
    lib.addDecision(decided, "Budget steht", bert);
    lib.addDecision(decided, "Ohne Person");
    const QList<QVariant> entries = page.timeline();
    ASSERT_EQ(entries.size(), 3);
    const auto first = entries[0].toMap();
    EXPECT_EQ(first["title"].toString(), "Beschluss");
    // Only the decision of the person shown gets the note about who made it. Bert's appears
    // without a name, like the one that belongs to nobody.
    EXPECT_EQ(first["decisions"].toStringList(),
              (QStringList{"Wir starten (entschieden von Anna)", "Budget steht", "Ohne Person"}));
    // Where decisions are listed, the line about having taken part stays empty.
    EXPECT_EQ(first["participated"].toString(), "");
    EXPECT_EQ(entries[1].toMap()["title"].toString(), "Planung");
    EXPECT_EQ(entries[1].toMap()["participated"].toString(), "Teilgenommen");
    // A title of spaces and line breaks is replaced by the general word.
    EXPECT_EQ(entries[2].toMap()["title"].toString(), "Meeting");
    EXPECT_EQ(entries[2].toMap()["participated"].toString(), "Teilgenommen · noch keine Zusammenfassung");
    // Renamed elsewhere: the page follows.
    lib.setTitle(plain, "Nachgetragen");
    // The start time has not changed, so the renamed meeting keeps its place at index 2.
    EXPECT_EQ(page.timeline()[2].toMap()["title"].toString(), "Nachgetragen");
}

TEST_F(PersonPageFixture, taskRowTexts) {
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = "   ";
    meeting.startedAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    storage::ActionItem task;
    task.id = QUuid::createUuid();
    task.text = "Bericht";
    struct Case {
        int dueDays; // relative to now; 1000: none
        bool done;
        bool overdue;
    };
    // A task due exactly now is not overdue, one due a day earlier is, and finishing it removes
    // the mark. A task without a date is never overdue and has no due text.
    for (const Case& c : QList<Case>{{0, false, false}, {-1, false, true}, {-1, true, false}, {1000, false, false}}) {
        task.done = c.done;
        task.dueDate = c.dueDays == 1000 ? std::nullopt : std::optional<QDateTime>(now.addDays(c.dueDays));
        const auto row = app::PersonPageState::taskRow(task, &meeting, now);
        EXPECT_EQ(row["overdue"].toBool(), c.overdue) << c.dueDays << c.done;
        EXPECT_EQ(row["dueText"].toString().isEmpty(), c.dueDays == 1000);
        EXPECT_TRUE(row["meetingText"].toString().startsWith("aus „Meeting“, ")) << row["meetingText"].toString().toStdString();
    }
    // The row can be built without a meeting; the text about its origin is then empty.
    EXPECT_TRUE(app::PersonPageState::taskRow(task, nullptr, now)["meetingText"].toString().isEmpty());
    // Tasks taken from the notes cannot be edited on this page, and the help text sends the user
    // to the notes.
    task.source = storage::ActionItem::Source::notes;
    const auto notes = app::PersonPageState::taskRow(task, nullptr, now);
    EXPECT_FALSE(notes["editable"].toBool());
    EXPECT_EQ(notes["help"].toString(), "Aus den Notizen; dort ändern");
}

TEST(EditableTaskTextRules, draftTable) {
    storage::ActionItem task;
    task.text = "Bericht schreiben";
    task.source = storage::ActionItem::Source::summary;
    struct Case {
        QString draft;
        std::optional<QString> saved;
    };
    // Line breaks turn into spaces one by one and the ends are trimmed, so "a\n\nb" keeps two
    // spaces in the middle. A draft that is blank or unchanged gives no result, which means there
    // is nothing to write.
    const QList<Case> cases = {
        {"  Bericht\nfertig \n", QString("Bericht fertig")},
        {"a\n\nb", QString("a  b")},
        {" \n\t ", std::nullopt},
        {"\nBericht schreiben  ", std::nullopt}, // equal after trimming: nothing written
    };
    for (const auto& c : cases) {
        const auto edited = app::PersonPageState::editedText(task, c.draft);
        // Stops at a mismatch, so the expected text below is read only when there is one.
        ASSERT_EQ(edited.has_value(), c.saved.has_value()) << c.draft.toStdString();
        if (edited) {
            EXPECT_EQ(edited->text, *c.saved);
            // The task started out with the source summary; editing its text makes it a manual
            // one.
            EXPECT_EQ(edited->source, storage::ActionItem::Source::manual);
        }
    }
}

TEST_F(PersonPageFixture, inPlaceEditKeepsATickMadeMeanwhile) {
    const QString anna = lib.addContact("Anna");
    const QString m = lib.addMeetingWith(anna, "Runde", 10);
    const QString task = lib.addTask(m, "Bericht", anna, -1000, false, "summary");
    show(anna);
    // Ticked elsewhere; the page has not yet received the new history and still holds the task
    // as open. The edit must not write that old done flag back.
    lib.views.database->setTaskDone(QUuid(task), true);
    // Confirms that the page is still out of date; without that the test would not exercise the
    // conflict.
    ASSERT_FALSE(page.openTasks().isEmpty());
    // Saving may change the text and the source but has to leave the stored done flag as it is,
    // even though the page's copy of the task says open.
    page.saveTaskText(task, "Bericht senden");
    const QVariantMap stored = lib.task(task);
    EXPECT_EQ(stored["text"].toString(), "Bericht senden");
    EXPECT_EQ(stored["source"].toString(), "manual");
    EXPECT_TRUE(stored["done"].toBool());
}

} // namespace
