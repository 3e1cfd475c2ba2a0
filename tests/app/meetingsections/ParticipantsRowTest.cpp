/*
 * Checks the row that names a meeting's participants and the popover that adds people to it. The
 * row doesn't watch the library here: a test writes participants to the database and hands the row
 * a fresh document with reload(), as the meeting page does. Typing sets a query, from which the
 * row derives the matches shown and whether a new contact may be created, and addFromQuery() then
 * acts on it. Results are read back from the database as well as from the row.
 */
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingSections/ParticipantsRowState.h"
#include "ViewsLibrary.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using testviews::ViewsLibrary;

namespace {

// The row gets the library's database and clock and the address of the model, so it is declared
// after both and destroyed before them.
struct RowFixture {
    ViewsLibrary library{false};
    QString meeting = library.addMeeting("Planung", 0);
    app::LibraryModel model{library.database, library.clock};
    app::ParticipantsRowState row{library.database, &model, library.clock};

    QString person(const QString& name) {
        const QString id = library.addContact(name);
        return id;
    }
    // Writes to the database alone; the row shows the new participant only after reload().
    void participate(const QString& contactId) {
        library.database->addParticipant(QUuid(contactId), QUuid(meeting));
    }
    // What the page hands the row after every change.
    void reload() { row.setDocument(library.database->meetingDocument(QUuid(meeting))); }
    // These are the visible texts, with the separating comma where there is one.
    QStringList titles() {
        QStringList out;
        for (const QVariant& p : row.participants())
            out << p.toMap().value("title").toString();
        return out;
    }
    QStringList shown() {
        QStringList out;
        for (const QVariant& m : row.shownMatches())
            out << m.toMap().value("name").toString();
        return out;
    }
    // Read from the library, so it proves that an addition or removal was stored, whatever the row
    // shows.
    QStringList participantNames() {
        QStringList out;
        const auto document = library.database->meetingDocument(QUuid(meeting));
        for (const auto& c : document->participants)
            out << c.name;
        return out;
    }
};

} // namespace

TEST(ParticipantsRowState, NamesTheParticipantsSeparatedByCommas) {
    RowFixture f;
    f.reload();
    EXPECT_EQ(f.row.lead(), "Teilnehmende");
    EXPECT_TRUE(f.titles().isEmpty());
    f.participate(f.person("Anna"));
    f.reload();
    EXPECT_EQ(f.row.lead(), "mit");
    EXPECT_EQ(f.titles(), QStringList{"Anna"});
    f.participate(f.person("Ben"));
    f.participate(f.person("Carla"));
    f.reload();
    // The comma belongs to the title of everyone but the last, so a single participant has none.
    // The "name" value stays free of it, for reading aloud.
    EXPECT_EQ(f.titles(), (QStringList{"Anna,", "Ben,", "Carla"}));
    QStringList spoken;
    for (const QVariant& p : f.row.participants())
        spoken << p.toMap().value("name").toString();
    EXPECT_EQ(spoken, (QStringList{"Anna", "Ben", "Carla"})) << "read without the commas";
    EXPECT_EQ(f.row.participants().last().toMap().value("tip").toString(), "Verlauf von Carla öffnen");
}

TEST(ParticipantsRowState, PopoverListsNonParticipantsSelfFirstUpToEight) {
    RowFixture f;
    f.library.addContact("Zoe", true);
    // Zoe is the user's own contact and comes first despite her name; the others follow by
    // alphabet. With these nine there are ten candidates for eight places, so Hugo and Ida drop
    // out, and Paul is missing because he takes part already.
    for (const char* name : {"Hugo", "Ida", "Anna", "Ben", "Carla", "Dora", "Emil", "Fritz", "Gina"})
        f.person(name);
    f.participate(f.person("Paul"));
    f.reload();
    f.row.setAdding(true);
    EXPECT_EQ(f.shown(), (QStringList{"Zoe", "Anna", "Ben", "Carla", "Dora", "Emil", "Fritz", "Gina"}));
    EXPECT_FALSE(f.row.canCreate());
    // A query of blanks counts as no query: the full list stays, nothing can be created, and
    // addFromQuery() leaves the popover open.
    f.row.setQuery(" \t ");
    EXPECT_EQ(f.shown().size(), 8);
    EXPECT_FALSE(f.row.canCreate());
    f.row.addFromQuery();
    EXPECT_TRUE(f.row.adding());

    // A contact beyond the eighth whose name is typed is added without being shown.
    f.row.setQuery("ida");
    f.row.setQuery("Ida");
    EXPECT_FALSE(f.row.canCreate());
    f.row.addFromQuery();
    // A successful add closes the popover and clears the query, so the next opening starts afresh.
    EXPECT_FALSE(f.row.adding());
    EXPECT_EQ(f.row.query(), "");
    EXPECT_TRUE(f.participantNames().contains("Ida"));
}

TEST(ParticipantsRowState, TypedNamesAddKnownPeopleAndCreateOnlyNewOnes) {
    struct Case {
        QString typed;
        bool canCreate;
        QString added; // the participant afterwards
        int contacts;  // contacts afterwards
    };
    const QList<Case> cases{
        {"anna", false, "Anna", 1},  // letter case aside: the existing contact
        {" Anna ", true, "Anna", 1}, // the button shows, but the existing contact is added
        {"Ann", true, "Ann", 2},     // only part of a name: a new contact
        {"Änna", true, "Änna", 2},   // accents count: a new contact, named as typed
    };
    // Each case gets its own library holding just Anna. A contact created by one case would
    // otherwise be found by the next and spoil the counts.
    for (const Case& c : cases) {
        RowFixture f;
        f.person("Anna");
        f.reload();
        f.row.setAdding(true);
        f.row.setQuery(c.typed);
        EXPECT_EQ(f.row.canCreate(), c.canCreate) << qPrintable(c.typed);
        f.row.addFromQuery();
        EXPECT_FALSE(f.row.adding());
        EXPECT_EQ(f.participantNames(), QStringList{c.added}) << qPrintable(c.typed);
        EXPECT_EQ(f.library.database->allContacts().size(), c.contacts) << qPrintable(c.typed);
    }
}

// The person is a participant already, so the search leaves them out; typing their name (in any
// letter case) must not make a second contact of that name.
TEST(ParticipantsRowState, ANameOfAParticipantNeverBecomesASecondContact) {
    RowFixture f;
    f.participate(f.person("Anna Schmidt"));
    f.reload();
    f.row.setAdding(true);
    f.row.setQuery("anna schmidt");
    EXPECT_FALSE(f.row.canCreate());
    // The first spelling matches exactly; the second differs in letter case and ends in a blank,
    // so it also needs trimming before it is recognised.
    for (const QString& typed : {QString("Anna Schmidt"), QString("anna schmidt ")}) {
        f.row.setQuery(typed);
        EXPECT_TRUE(f.shown().isEmpty());
        // Nothing is listed, yet the attempt ends like a successful one: the popover closes, and
        // there is still one contact and one participation.
        f.row.addFromQuery();
        f.reload();
        EXPECT_EQ(f.library.database->allContacts().size(), 1) << qPrintable(typed);
        EXPECT_EQ(f.participantNames(), QStringList{"Anna Schmidt"});
        EXPECT_FALSE(f.row.adding());
        // Opened again for the next spelling, because the add has just closed it.
        f.row.setAdding(true);
    }
}

TEST(ParticipantsRowState, RemovesOnlyPeopleAddedByHandAndOpensThePeoplePage) {
    RowFixture f;
    const QString anna = f.person("Anna");
    const QString ben = f.person("Ben");
    f.participate(anna);
    // Ben is written as a participant recognised as a speaker. addParticipant() takes no source,
    // so the row is put in directly.
    f.library.database->writer().write([&](sql::Connection& db) {
        storage::AppDatabase::upsert(
            db, storage::Participant{QUuid(f.meeting), QUuid(ben), storage::Participant::Source::speaker});
    });
    f.reload();
    // Both removals are tried. Anna, added by hand, goes; Ben stays because his entry comes from a
    // speaker.
    f.row.remove(anna);
    f.row.remove(ben);
    EXPECT_EQ(f.participantNames(), QStringList{"Ben"});
    f.row.openPerson(ben);
    EXPECT_EQ(f.model.pageName(), "people");
    EXPECT_EQ(f.model.selectedPerson(), QUuid(ben));
}
