// The new-person sheet on a real library: the candidates, the edit distance, the spelling a
// correction points to and its scope, and creating a person.
#include "App/Sources/People/NewPersonSheet.h"
#include "PeopleLibrary.h"

#include <gtest/gtest.h>

namespace {

QStringList candidateNames(const app::NewPersonSheetState& sheet) {
    QStringList names;
    for (const auto& row : sheet.candidates())
        names << row.toMap()["name"].toString();
    return names;
}

TEST(NewPersonRules, distanceTable) {
    struct Case {
        QString a, b;
        int expected;
    };
    // The distance counts inserted, removed or replaced characters and ignores case. "kitten" to
    // "sitting" is 3: k to s, e to i, and an added g. "ab" to "ba" is 2, so a swap is not a single
    // step.
    const QList<Case> cases = {
        {"", "", 0},         {"", "Anna", 4},      {"kitten", "sitting", 3}, {"Anna", "anna", 0},
        {"Müller", "Mueller", 2}, {"e\u0301", "é", 1}, // one perceived character each, different code
        {"👍🏽", "👍", 1},        {"ab", "ba", 2},
        {"Re\u0301ne", "Re\u0301na", 1}, // the same cluster in both names is one equal character
        {"a\r\nb", "a\nb", 1},             // CR LF is one character
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::NewPersonSheetState::distance(c.a, c.b), c.expected) << c.a.toStdString() << "|" << c.b.toStdString();
}

TEST(NewPersonRules, spellingTable) {
    struct Case {
        QString name, person, expected;
    };
    // The expected values show that a one-word name is matched against single words of the
    // person's name, while "Hans Mueller" with two words yields the two-word spelling. "Ana" is
    // one step from both "Ann" and "Anb".
    const QList<Case> cases = {
        {"Mueller", "Hans Müller", "Müller"},
        {"Hans Mueller", "Hans Müller", "Hans Müller"},
        {"Ana", "Ann Anb", "Ann"}, // equal distance: the earlier word
        {"X", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::NewPersonSheetState::spellingFor(c.name, c.person), c.expected) << c.name.toStdString();
}

// The sheet is declared after the library, so it is built once the people services are installed
// and destroyed before they are withdrawn.
struct NewPersonFixture : ::testing::Test {
    PeopleLibrary lib;
    app::NewPersonSheetState sheet;
};

TEST_F(NewPersonFixture, candidatesNearestSixOrEveryMatchNeverTheOwnContact) {
    lib.addContact("Mia", true);
    for (const char* name : {"Miriam", "Max", "Mila", "Moritz", "Bernd", "Mina", "Mira", "Emma", "Karl-Heinz"})
        lib.addContact(name);
    sheet.setName("Mia");
    EXPECT_EQ(candidateNames(sheet).size(), 6);
    EXPECT_FALSE(candidateNames(sheet).contains("Mia"));
    EXPECT_FALSE(candidateNames(sheet).contains("Karl-Heinz"));
    // A search of blanks counts as no search, so the limit of six nearest names still holds.
    sheet.setSearch("  \t ");
    EXPECT_EQ(candidateNames(sheet).size(), 6);
    sheet.setSearch("M");
    // Six of the names start with M; the seventh is Emma, found by the m inside it with case
    // ignored. Mia would match too but is the own contact.
    EXPECT_EQ(candidateNames(sheet).size(), 7); // every match, beyond six
    // The own contact is the one person with this name, and a search does not bring it back.
    sheet.setSearch("mia");
    EXPECT_TRUE(candidateNames(sheet).isEmpty());
}

TEST_F(NewPersonFixture, choosingStoresTheCorrectionUnlessEqualOrNameless) {
    const QString hans = lib.addContact("Hans Müller");
    const QString anna = lib.addContact("Anna");
    sheet.setName("Mueller");
    EXPECT_TRUE(sheet.choose(hans));
    EXPECT_EQ(lib.corrections(), QStringList{"Mueller -> Müller"});

    // Each case takes a fresh sheet, so nothing from the earlier choice carries over. choose still
    // returns true when there is no correction to store.
    app::NewPersonSheetState same;
    same.setName("anna");
    EXPECT_TRUE(same.choose(anna));
    app::NewPersonSheetState nameless;
    nameless.setName("");
    EXPECT_TRUE(nameless.choose(hans));
    app::NewPersonSheetState blank;
    blank.setName("   ");
    EXPECT_TRUE(blank.choose(hans));
    EXPECT_EQ(lib.corrections(), QStringList{"Mueller -> Müller"});
}

TEST_F(NewPersonFixture, correctionIsScopedToTheShownMeetingsProject) {
    const QString area = lib.addArea("Vertrieb");
    const QString project = lib.addProject("Messe", area);
    const QString hans = lib.addContact("Hans Müller");
    const QString m = lib.addMeetingWith({}, "Messe-Runde", 10);
    lib.views.database->assignToProject(QUuid(m), QUuid(project));
    // The sheet is not told about a meeting; the scope comes from the meeting selected in the
    // model. It is the project's id, not that of the area around it.
    lib.model.setSelection(app::LibraryModel::Selection{app::LibraryModel::Page::meeting, QUuid(m)});
    sheet.setName("Hans Mueller");
    sheet.choose(hans);
    EXPECT_EQ(lib.corrections(), QStringList{"Hans Mueller -> Hans Müller @" + project});
}

TEST_F(NewPersonFixture, creatingAPersonWithACorrectedSpelling) {
    sheet.setName("Mueller");
    sheet.startCreating();
    EXPECT_TRUE(sheet.creating());
    EXPECT_EQ(sheet.editor()->property("name").toString(), "Mueller");
    // The sheet keeps the name it was opened with while the editor holds the new one. Their
    // difference becomes the correction when the person is saved.
    sheet.editor()->setProperty("name", "Müller");
    EXPECT_TRUE(sheet.saveCreated());
    // The new contact reaches the model through events, so they have to run before contacts() is
    // read.
    lib.settle();
    ASSERT_EQ(lib.model.contacts().size(), 1);
    EXPECT_EQ(lib.model.contacts().first().name, "Müller");
    EXPECT_EQ(lib.corrections(), QStringList{"Mueller -> Müller"});
}

TEST_F(NewPersonFixture, failedCreationKeepsTheFormOpenWithTheError) {
    sheet.setName("Neu");
    sheet.startCreating();
    lib.failWrites("contact", true);
    EXPECT_FALSE(sheet.saveCreated());
    EXPECT_FALSE(sheet.editor()->error().isEmpty());
    EXPECT_EQ(sheet.editor()->property("name").toString(), "Neu");
    lib.failWrites("contact", false);
    EXPECT_TRUE(sheet.saveCreated());
    lib.settle();
    EXPECT_EQ(lib.model.contacts().size(), 1);
    // The person was saved under the very name the sheet started with, so the dictionary gains
    // nothing, neither from the failed attempt nor from the second.
    EXPECT_TRUE(lib.corrections().isEmpty());
}

} // namespace
