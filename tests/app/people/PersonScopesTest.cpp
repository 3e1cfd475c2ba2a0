// Person scopes on a real library: what the menu offers and checks, that area and project
// memberships stay independent, the row's names, and who the line of a scope lists.
#include "App/Sources/People/PersonScopes.h"
#include "PeopleLibrary.h"

#include <gtest/gtest.h>

namespace {

QStringList itemTexts(const app::PersonScopeMenuItems& menu) {
    QStringList texts;
    for (const auto& item : menu.items())
        texts << item.kind + ":" + item.text + (item.checked ? " [x]" : "");
    return texts;
}

QStringList lineNames(const app::ScopePeopleLineState& line) {
    QStringList names;
    for (const auto& person : line.people())
        names << person.name;
    return names;
}

struct ScopesFixture : ::testing::Test {
    PeopleLibrary lib;
    QString sales = lib.addArea("Vertrieb");
    QString fair = lib.addProject("Messe", sales);
    QString marketing = lib.addArea("Marketing");
    QString website = lib.addProject("Website", marketing);
    QString anna = lib.addContact("Anna");
};

TEST(PersonScopeMenu, libraryWithoutAreasOffersOnlyTheNotice) {
    PeopleLibrary lib;
    app::PersonScopeMenuItems menu;
    menu.setContactId(lib.addContact("Anna"));
    EXPECT_EQ(itemTexts(menu), QStringList{"none:Noch keine Bereiche"});
    EXPECT_FALSE(menu.hasAreas());

    app::PersonScopesRowState row;
    row.setContactId(menu.contactId());
    EXPECT_EQ(row.summary(), "Keinem Projekt zugeordnet");
    EXPECT_FALSE(row.hasNames());
    EXPECT_FALSE(row.hasAreas());
}

TEST_F(ScopesFixture, areaAndProjectItemsAreIndependentMemberships) {
    app::PersonScopeMenuItems menu;
    menu.setContactId(anna);
    int changes = 0;
    QObject::connect(&menu, &app::PersonScopeMenuItems::changed, [&] { ++changes; });
    const QStringList plain = {"heading:Vertrieb", "area:Ganzer Bereich", "project:Messe",
                               "heading:Marketing", "area:Ganzer Bereich", "project:Website"};
    ASSERT_EQ(itemTexts(menu), plain);

    menu.setMember(1, true); // Vertrieb as a whole
    EXPECT_EQ(lib.areasOf(anna), QStringList{sales});
    EXPECT_TRUE(lib.projectsOf(anna).isEmpty());
    menu.setMember(2, true); // Messe
    menu.setMember(1, false); // the area off again: the project stays
    EXPECT_TRUE(lib.areasOf(anna).isEmpty());
    EXPECT_EQ(lib.projectsOf(anna), QStringList{fair});
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(itemTexts(menu), (QStringList{"heading:Vertrieb", "area:Ganzer Bereich", "project:Messe [x]",
                                            "heading:Marketing", "area:Ganzer Bereich", "project:Website"}));
}

TEST_F(ScopesFixture, switchToTheStoredStateAndFailedWritesStillReportAChange) {
    app::PersonScopeMenuItems menu;
    menu.setContactId(anna);
    int changes = 0;
    QObject::connect(&menu, &app::PersonScopeMenuItems::changed, [&] { ++changes; });
    // Set elsewhere meanwhile; the menu still shows the state it was built with.
    lib.setInProject(anna, website, true);
    menu.setMember(5, true);
    EXPECT_EQ(lib.projectsOf(anna), QStringList{website});
    // A person without a row fails on the foreign key: nothing written, still a change call.
    app::PersonScopeMenuItems ghost;
    ghost.setContactId(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QObject::connect(&ghost, &app::PersonScopeMenuItems::changed, [&] { ++changes; });
    ghost.setMember(1, true);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(ghost.items()[1].checked);
}

TEST(PersonScopesRowNames, table) {
    storage::LibraryStructure structure;
    auto area = [](const QString& name) {
        storage::LibraryStructure::AreaNode node;
        node.area.id = QUuid::createUuid();
        node.area.name = name;
        return node;
    };
    auto project = [](const QString& name) {
        storage::LibraryStructure::ProjectCount entry;
        entry.project.id = QUuid::createUuid();
        entry.project.name = name;
        return entry;
    };
    auto sales = area("Vertrieb");
    sales.projects = {project("Messe"), project("Kunden")};
    auto marketing = area("Marketing");
    marketing.projects = {project("Website")};
    structure.areas = {sales, marketing};
    const QUuid unknown = QUuid::createUuid();

    struct Case {
        QSet<QUuid> areas;
        QSet<QUuid> projects;
        QStringList expected;
    };
    const QList<Case> cases = {
        {{}, {}, {}},
        {{sales.area.id}, {sales.projects[0].project.id, marketing.projects[0].project.id},
         {"Vertrieb", "Vertrieb › Messe", "Marketing › Website"}},
        // Only a project: named by its path, not by the area alone.
        {{}, {sales.projects[1].project.id}, {"Vertrieb › Kunden"}},
        // The structure's order, not the order of assignment; unknown ids are not named.
        {{marketing.area.id, unknown}, {unknown, sales.projects[1].project.id, sales.projects[0].project.id},
         {"Vertrieb › Messe", "Vertrieb › Kunden", "Marketing"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::PersonScopesRowState::names(structure, {c.areas, c.projects}), c.expected)
            << c.expected.join("|").toStdString();
}

TEST_F(ScopesFixture, rowFollowsRenamesAndDeletionsOfTheStructure) {
    lib.setInArea(anna, sales, true);
    lib.setInProject(anna, website, true);
    app::PersonScopesRowState row;
    row.setContactId(anna);
    EXPECT_EQ(row.summary(), "Vertrieb, Marketing › Website");
    EXPECT_TRUE(row.hasNames());

    lib.renameArea(marketing, "Werbung");
    EXPECT_EQ(row.summary(), "Vertrieb, Werbung › Website");
    lib.deleteArea(sales);
    EXPECT_EQ(row.summary(), "Werbung › Website");
    EXPECT_TRUE(lib.areasOf(anna).isEmpty());
    // A change elsewhere shows at the next reload.
    lib.setInProject(anna, website, false);
    EXPECT_EQ(row.summary(), "Werbung › Website");
    row.reload();
    EXPECT_EQ(row.summary(), "Keinem Projekt zugeordnet");
}

TEST_F(ScopesFixture, lineListsAProjectsPeopleOrAnAreasPeopleOnceEach) {
    const QString bert = lib.addContact("bert");
    const QString carla = lib.addContact("Carla");
    lib.addContact("Dora"); // in no scope
    lib.setInArea(anna, sales, true);
    lib.setInProject(bert, fair, true);
    lib.setInArea(carla, sales, true);
    lib.setInProject(carla, fair, true);

    app::ScopePeopleLineState line;
    line.setScopeId(sales);
    EXPECT_EQ(lineNames(line), (QStringList{"Anna", "bert", "Carla"}));
    line.setScopeId(fair);
    EXPECT_EQ(lineNames(line), (QStringList{"bert", "Carla"}));
    line.setScopeId(website);
    EXPECT_EQ(line.count(), 0);

    // Loaded for its scope only: a later membership does not show until the scope changes.
    line.setScopeId(fair);
    lib.setInProject(anna, fair, true);
    EXPECT_EQ(line.count(), 2);

    line.open(1);
    EXPECT_EQ(lib.selectedPerson(), carla);
    EXPECT_EQ(lib.pageName(), "people");
}

} // namespace
