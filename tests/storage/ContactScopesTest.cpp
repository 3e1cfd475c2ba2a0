/*
 * Checks how contacts are linked to areas and projects, and what the two directions of lookup make
 * of those links. people() works from a scope to its contacts and, for an area, takes in the
 * contacts of its projects; scopes() works from a contact and reports only the links stored for
 * it. The fixture builds one fixed set of links before each test, and the names and row counts
 * expected below follow from it.
 */
#include "MeetingFixtures.h"

#include <QStringList>
#include <sqlite3.h>

namespace {

using fixtures::id;
using storage::ContactScopes;

// Area #10 holds projects #11 and #13, area #30 project #31.
//   anna: project #11 only      Bernd: area #10 and projects #11, #13
//   Zoe:  area #10 only         Ärmel: project #13        Ben (#3): area #30
class ContactScopesTest : public fixtures::MeetingLibraryTest {
protected:
    // The base set-up must run first, since the rows and links added here refer to area #10,
    // project #11 and contact #3, which this function does not create itself.
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(R"(
INSERT INTO contact (id, name, isSelf, createdAt) VALUES
    (#5, 'anna', 0, '2025-01-01 00:00:00.000'), (#6, 'Bernd', 0, '2025-01-01 00:00:00.000'),
    (#7, 'Zoe', 0, '2025-01-01 00:00:00.000'), (#8, 'Ärmel', 0, '2025-01-01 00:00:00.000');
INSERT INTO project (id, areaId, name) VALUES (#13, #10, 'Stand');
INSERT INTO area (id, name) VALUES (#30, 'Privat');
INSERT INTO project (id, areaId, name) VALUES (#31, #30, 'Garten');
)");
        // Four project links and three area links in all; the test with missing rows counts them
        // again at the end.
        database->setContactInProject(id(5), id(11), true);
        database->setContactInArea(id(6), id(10), true);
        database->setContactInProject(id(6), id(11), true);
        database->setContactInProject(id(6), id(13), true);
        database->setContactInArea(id(7), id(10), true);
        database->setContactInProject(id(8), id(13), true);
        database->setContactInArea(id(3), id(30), true);
    }

    // Joins the names in the order people() returned them, so one string comparison checks
    // members, order and duplicates at once. A scope without people gives an empty string.
    QString peopleIn(int scope) {
        QStringList names;
        for (const storage::Contact& c : database->people(id(scope)))
            names.append(c.name);
        return names.join(QStringLiteral(", "));
    }
};

TEST_F(ContactScopesTest, PeopleOfAScopeIncludeAnAreasProjectsOnceByNocaseName) {
    // Bernd is linked to area #10 and to both of its projects, three links in all, yet the area
    // lists him once.
    const struct {
        int scope;
        const char* expected;
    } cases[] = {
        // NOCASE folds A-Z only: anna before Bernd, Ä (by its code) after Z.
        {10, "anna, Bernd, Zoe, Ärmel"},
        {11, "anna, Bernd"}, // Zoe's area link does not reach the area's projects
        {13, "Bernd, Ärmel"},
        {30, "Ben"},
        {31, ""},
        {999, ""}, // no such scope
    };
    for (const auto& c : cases)
        EXPECT_EQ(peopleIn(c.scope), QString::fromUtf8(c.expected)) << "scope " << c.scope;
}

TEST_F(ContactScopesTest, ScopesReportOnlyDirectLinks) {
    // Project #11 lies in area #10, but anna has no link to the area itself, so her areaIds stay
    // empty.
    EXPECT_EQ(database->scopes(id(5)), (ContactScopes{.areaIds = {}, .projectIds = {id(11)}}));
    EXPECT_EQ(database->scopes(id(6)), (ContactScopes{.areaIds = {id(10)}, .projectIds = {id(13), id(11)}}));
    EXPECT_FALSE(database->scopes(id(6)).isEmpty());
    EXPECT_TRUE(database->scopes(id(2)).isEmpty());   // contact without links
    EXPECT_TRUE(database->scopes(id(999)).isEmpty()); // no such contact
}

TEST_F(ContactScopesTest, SwitchingTwiceIsIdempotent) {
    // Both links already exist from the set-up, so switching them on again must neither fail nor
    // add a second row.
    database->setContactInProject(id(5), id(11), true);
    database->setContactInArea(id(6), id(10), true);
    EXPECT_EQ(rows("SELECT count(*) FROM contactProject WHERE contactId = #5"), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM contactArea WHERE contactId = #6"), 1);

    // The second pass removes links that are already gone, which must go through without an error.
    for (int i = 0; i < 2; ++i) {
        database->setContactInProject(id(6), id(11), false);
        database->setContactInArea(id(6), id(10), false);
    }
    EXPECT_EQ(database->scopes(id(6)), (ContactScopes{.areaIds = {}, .projectIds = {id(13)}}));
    EXPECT_EQ(peopleIn(10), QStringLiteral("anna, Bernd, Zoe, Ärmel")); // still there through #13
    EXPECT_EQ(peopleIn(11), QStringLiteral("anna"));
}

TEST_F(ContactScopesTest, LinkingAMissingRowFailsOnTheForeignKeyAndWritesNothing) {
    // Each case names one id that is missing from the table it is linked to. In the last one id 10
    // does exist, but as an area, so projects and areas are not interchangeable.
    const struct {
        const char* what;
        std::function<void(storage::AppDatabase&)> link;
    } cases[] = {
        {"unknown project", [](storage::AppDatabase& db) { db.setContactInProject(id(2), id(999), true); }},
        {"unknown area", [](storage::AppDatabase& db) { db.setContactInArea(id(2), id(999), true); }},
        {"unknown contact in project",
         [](storage::AppDatabase& db) { db.setContactInProject(id(999), id(11), true); }},
        {"unknown contact in area",
         [](storage::AppDatabase& db) { db.setContactInArea(id(999), id(10), true); }},
        {"area id as project", [](storage::AppDatabase& db) { db.setContactInProject(id(2), id(10), true); }},
    };
    for (const auto& c : cases) {
        const sql::DatabaseError error = failure([&] { c.link(*database); });
        // Compares the extended result code, which tells a foreign key violation apart from other
        // broken constraints.
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT_FOREIGNKEY) << c.what << ": " << error.what();
    }
    // The four and three links of the set-up, so none of the failed calls left a row behind.
    EXPECT_EQ(rows("SELECT count(*) FROM contactProject"), 4);
    EXPECT_EQ(rows("SELECT count(*) FROM contactArea"), 3);
    // Unlinking what never existed is no error.
    database->setContactInProject(id(999), id(999), false);
}

TEST_F(ContactScopesTest, DeletingAProjectOrContactRemovesItsLinks) {
    // Deletes the project alone. Contacts stay, but anna loses her only link and with it her place
    // in area #10, while Bernd keeps the area and project #13.
    database->deleteProject(id(11));
    EXPECT_EQ(peopleIn(10), QStringLiteral("Bernd, Zoe, Ärmel")); // anna only had project #11
    EXPECT_EQ(database->scopes(id(5)), ContactScopes{});
    EXPECT_EQ(database->scopes(id(6)), (ContactScopes{.areaIds = {id(10)}, .projectIds = {id(13)}}));

    // The first person in project #13 is Bernd, who sorts before Ärmel, which is why the counts
    // below ask for contact #6.
    ASSERT_TRUE(database->deleteContact(*database->people(id(13)).begin()));
    EXPECT_EQ(rows("SELECT count(*) FROM contactProject WHERE contactId = #6"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM contactArea WHERE contactId = #6"), 0);
    EXPECT_EQ(peopleIn(10), QStringLiteral("Zoe, Ärmel"));

    database->deleteArea(id(30)); // with its project and the area's links
    // Ben's only link was to the deleted area, so nothing is left for him.
    EXPECT_EQ(database->scopes(id(3)), ContactScopes{});
}

} // namespace
