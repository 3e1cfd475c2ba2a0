// The sidebar's pure rules: tag fitting, orderings, the overdue count, search matching, the
// delete texts and the multi-selection click.
#include "App/Sources/MainWindow/MultiSelection.h"
#include "App/Sources/Sidebar/SidebarRules.h"
#include "App/Sources/Sidebar/TagLines.h"

#include <gtest/gtest.h>

#include <future>

using namespace app;
namespace rules = app::sidebarrules;

namespace {

// Every character 10 wide: a chip of n characters is 10 n + 30.
double tenEach(const QString& name) {
    return 10.0 * name.size();
}

storage::Tag tagNamed(const QString& name, const QUuid& id = QUuid::createUuid()) {
    storage::Tag tag;
    tag.id = id;
    tag.name = name;
    return tag;
}

} // namespace

TEST(TagLines, FittingFollowsLinesAndKeepsRoomForMore) {
    struct Case {
        const char* what;
        QStringList names;
        double width;
        int rows;
        int expected;
    };
    // Chips of "aaaaa" are 80 wide; 80 + 6 spacing per chip.
    const QStringList five = {"aaaaa", "aaaaa", "aaaaa", "aaaaa", "aaaaa", "aaaaa", "aaaaa"};
    const Case cases[] = {
        {"empty", {}, 240, 3, 0},
        {"no rows", {"a"}, 240, 0, 0},
        {"negative rows", {"a"}, 240, -1, 0},
        // Two chips per 172-wide line (80 + 6 + 80 = 166 ≤ 172; a third would end at 252).
        // Last line: the first chip needs 80 + 6 + 44 = 130 ≤ 172, the second 86 + 80 + 50 = 216 > 172.
        {"three lines of two, then Mehr", five, 172, 3, 5},
        // With six names the last one needs no room for the button: 86 + 80 = 166 ≤ 172.
        {"the last name may use the full width", five.mid(0, 6), 172, 3, 6},
        {"all fit", five.mid(0, 2), 172, 3, 2},
        // A name wider than the line takes a line of its own and counts as fitting.
        {"wide name", {QString(40, 'w'), "a", "b"}, 100, 3, 3},
        {"wide name fills the rows", {QString(40, 'w'), QString(40, 'w'), QString(40, 'w'), "a"}, 100, 3, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagLines::fitting(c.names, c.width, c.rows, 6, tenEach), c.expected) << c.what;
}

TEST(TagLines, RealFontMetricsCountFewerChipsInANarrowerColumn) {
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names << QStringLiteral("tag%1").arg(i);
    const int narrow = TagLines::fitting(names, 240, 3, 6);
    const int wide = TagLines::fitting(names, 600, 3, 6);
    EXPECT_GT(narrow, 0);
    EXPECT_LT(narrow, 20);
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(TagLines::fitting(names, 100000, 3, 6), 20);
}

TEST(SidebarRules, MeetingTagsByCountThenCodePoints) {
    const QUuid five = QUuid::createUuid(), two = QUuid::createUuid(), twoB = QUuid::createUuid();
    storage::LibraryStructure structure;
    structure.tags = {{tagNamed("x", five), 5}, {tagNamed("b", two), 2}, {tagNamed("a", twoB), 2},
                      // A second entry of one id: the larger count wins.
                      {tagNamed("b", two), 1}};
    const QList<storage::Tag> given = {tagNamed("b", two), tagNamed("a", twoB), tagNamed("unlisted"),
                                       tagNamed("x", five)};
    QStringList names;
    for (const auto& tag : rules::sortedTags(given, structure))
        names << tag.name;
    EXPECT_EQ(names, (QStringList{"x", "a", "b", "unlisted"}));

    // Equal counts: upper case before lower case, and composed and decomposed forms sort alike.
    const QList<storage::Tag> unlisted = {tagNamed("b"), tagNamed(QString::fromUtf8("A\u0308x")),
                                          tagNamed(QString::fromUtf8("\u00C4a")), tagNamed("Z")};
    names.clear();
    for (const auto& tag : rules::sortedTags(unlisted, {}))
        names << tag.name;
    EXPECT_EQ(names, (QStringList{"Z", "b", QString::fromUtf8("\u00C4a"), QString::fromUtf8("A\u0308x")}));
}

TEST(SidebarRules, PinnedItemsInPinOrderWithStableTies) {
    const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    storage::LibraryStructure structure;
    auto project = [](const QString& name, std::optional<QDateTime> pinned) {
        storage::Project p;
        p.id = QUuid::createUuid();
        p.name = name;
        p.pinnedAt = pinned;
        return storage::LibraryStructure::ProjectCount{p, 0};
    };
    storage::LibraryStructure::AreaNode first, second;
    first.area.name = "A";
    first.projects = {project("late", t0.addDays(1)), project("unpinned", std::nullopt), project("tieA", t0)};
    second.area.name = "B";
    second.projects = {project("tieB", t0)};
    structure.areas = {first, second};
    QStringList names;
    for (const auto& pinned : rules::pinnedProjects(structure))
        names << pinned.project.name + "/" + pinned.area.name;
    EXPECT_EQ(names, (QStringList{"tieA/A", "tieB/B", "late/A"}));

    const auto meeting = [](const char* title, std::optional<QDateTime> pinnedAt) {
        return storage::MeetingListItem{.meeting = storage::Meeting{.title = title, .pinnedAt = pinnedAt}};
    };
    const QList<storage::MeetingListItem> items = {meeting("newest, pinned later", t0.addSecs(60)),
                                                   meeting("not pinned", std::nullopt),
                                                   meeting("pinned first", t0)};
    names.clear();
    for (const auto& item : rules::pinnedMeetings(items))
        names << item.meeting->title;
    EXPECT_EQ(names, (QStringList{"pinned first", "newest, pinned later"}));
}

TEST(SidebarRules, OverdueCountsOwnOpenTasksDueBeforeToday) {
    const QDate today(2026, 3, 10);
    const QUuid self = QUuid::createUuid(), other = QUuid::createUuid();
    struct Task {
        std::optional<QUuid> assignee;
        std::optional<QDateTime> due;
        bool done;
    };
    const QDateTime yesterday = today.addDays(-1).startOfDay().addSecs(3600);
    const QDateTime todayLate = today.startOfDay().addSecs(3600);
    const QList<Task> tasks = {
        {self, yesterday, false},        // counted
        {self, todayLate, false},        // due today: not overdue
        {self, yesterday, true},         // done
        {other, yesterday, false},       // someone else's
        {std::nullopt, yesterday, false}, // unassigned
        {self, std::nullopt, false},     // no due date
    };
    QList<storage::TaskListItem> list;
    for (const Task& t : tasks) {
        storage::ActionItem item;
        item.id = QUuid::createUuid();
        item.assigneeContactId = t.assignee;
        item.dueDate = t.due;
        item.done = t.done;
        storage::TaskListItem entry;
        entry.task = item;
        list << entry;
    }
    EXPECT_EQ(rules::overdueCount(list, self, today), 1);
    // Without an own contact the unassigned overdue tasks count.
    EXPECT_EQ(rules::overdueCount(list, std::nullopt, today), 1);
    EXPECT_EQ(rules::overdueCount(list, other, today), 1);
    EXPECT_EQ(rules::overdueCount({}, self, today), 0);
}

// The matcher that keeps folded texts finds what matchingPeople finds, also after the list it was
// given changes (a rename, a new alias, a person more or less), for queries that fold to nothing
// and for ones that would run from one text into the next.
TEST(SidebarRules, PeopleMatcherFindsWhatAFreshSearchFinds) {
    QList<storage::PersonListItem> people(3);
    people[0].contact.name = "Jana Weber";
    people[1].contact.name = "Paul";
    people[1].contact.aliases = {"Pauli", "Büro-Paul"};
    people[2].contact.name = "Kim";
    people[2].contact.company = QStringLiteral("Bürogemeinschaft");
    rules::PeopleMatcher matcher;
    // "erpa" and "ulpa" would join the end of one text to the start of the next.
    const QStringList queries{"buro", "PAUL", "we", "\u0301", "zz", "", "erpa", "ulpa", QString(QChar(0))};
    const auto check = [&](const char* what) {
        for (const QString& query : queries) {
            const auto all = rules::matchingPeople(people, query);
            EXPECT_EQ(matcher.matching(people, query), all) << what << " " << query.toStdString();
            EXPECT_EQ(matcher.matching(people, query, 1), all.mid(0, 1)) << what << " " << query.toStdString();
        }
    };
    check("as given");
    people[0].contact.name = "Jana Büttner";
    check("renamed");
    people[2].contact.aliases = {"Paula"};
    check("an alias");
    people.append(storage::PersonListItem{});
    people.last().contact.name = "Weber";
    check("one more");
    people.removeFirst();
    check("one less");
}

// Texts folded ahead on another thread serve the list they were made of, and only that one.
TEST(SidebarRules, PeopleFoldedAheadServeTheirListOnly) {
    QList<storage::PersonListItem> people(2);
    people[0].contact.name = "Jana Weber";
    people[1].contact.name = "Paul";
    people[1].contact.company = QStringLiteral("Bürogemeinschaft");
    rules::PeopleMatcher matcher;
    EXPECT_FALSE(matcher.isFoldedFor(people));
    matcher.adopt(std::async(std::launch::async, [people] { return rules::PeopleMatcher::fold(people); }).get());
    EXPECT_TRUE(matcher.isFoldedFor(people));
    for (const QString& query : {QStringLiteral("buro"), QStringLiteral("web"), QStringLiteral("x")})
        EXPECT_EQ(matcher.matching(people, query), rules::matchingPeople(people, query)) << query.toStdString();
    // A list with the same names but not the same list (read anew) is folded anew.
    QList<storage::PersonListItem> again = people;
    again.detach();
    EXPECT_FALSE(matcher.isFoldedFor(again));
    people[1].contact.company = QStringLiteral("Kanzlei");
    EXPECT_FALSE(matcher.isFoldedFor(people));
    EXPECT_TRUE(matcher.matching(people, "buro").isEmpty());
    EXPECT_TRUE(matcher.isFoldedFor(people));
}

TEST(SidebarRules, SearchMatchesPeopleAndScopes) {
    QList<storage::PersonListItem> people(4);
    people[0].contact.name = "Jana Weber";
    people[1].contact.name = "Paul";
    people[1].contact.aliases = {"Pauli", "Büro-Paul"};
    people[2].contact.name = "Kim";
    people[2].contact.company = QStringLiteral("Bürogemeinschaft");
    people[3].contact.name = "Eve";
    people[3].contact.email = QStringLiteral("buero@example.org"); // e-mail is not searched
    QStringList names;
    for (const auto& person : rules::matchingPeople(people, "buro"))
        names << person.contact.name;
    EXPECT_EQ(names, (QStringList{"Paul", "Kim"}));
    EXPECT_TRUE(rules::matchingPeople(people, "").isEmpty());

    storage::LibraryStructure structure;
    storage::LibraryStructure::AreaNode area;
    area.area.id = QUuid::createUuid();
    area.area.name = "Büro";
    storage::Project inside;
    inside.id = QUuid::createUuid();
    inside.name = "Bürostühle";
    storage::Project other;
    other.id = QUuid::createUuid();
    other.name = "Kantine";
    area.projects = {{inside, 0}, {other, 0}};
    structure.areas = {area};
    const auto hits = rules::matchingScopes(structure, "ro");
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0], (rules::ScopeHit{area.area.id, "Büro", true}));
    EXPECT_EQ(hits[1], (rules::ScopeHit{inside.id, QString::fromUtf8("Büro \u203A Bürostühle"), false}));
    // A project is found by its own name also when its area's name does not match.
    const auto kantine = rules::matchingScopes(structure, "KANT");
    ASSERT_EQ(kantine.size(), 1);
    EXPECT_FALSE(kantine[0].isArea);
}

TEST(SidebarRules, QueryTrimsBlanksButNotLineBreaks) {
    EXPECT_EQ(rules::query(" \t "), "");
    EXPECT_EQ(rules::query(" \n "), "\n");
    EXPECT_EQ(rules::rowTitle(" \n\t "), "Meeting");
    EXPECT_EQ(rules::rowTitle("\n Planung \n"), "Planung");
}

TEST(SidebarRules, DeleteMessages) {
    struct Case {
        QString actual;
        const char* expected;
    };
    const Case cases[] = {
        {rules::deleteAreaMessage(0, 0), "0 Projekte werden mitgelöscht. 0 Meetings bleiben erhalten, nur ohne Bereich und Projekt."},
        {rules::deleteAreaMessage(1, 1), "1 Projekt wird mitgelöscht. 1 Meeting bleiben erhalten, nur ohne Bereich und Projekt."},
        {rules::deleteAreaMessage(5, 2), "2 Projekte werden mitgelöscht. 5 Meetings bleiben erhalten, nur ohne Bereich und Projekt."},
        {rules::deleteProjectMessage(1), "1 Meeting bleiben erhalten und liegen danach direkt im Bereich."},
        {rules::deleteTagMessage(0), "0 Meetings bleiben erhalten, sie verlieren nur diesen Tag."},
        {rules::overdueTip(0), "Aufgaben"},
        {rules::overdueTip(2), "2 deiner Aufgaben überfällig"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(MultiSelection, ClickRules) {
    const QList<int> order = {1, 2, 3, 4};
    struct Case {
        const char* what;
        QSet<int> ids;
        std::optional<int> anchor;
        int clicked;
        bool shift, ctrl;
        QSet<int> expectedIds;
        std::optional<int> expectedAnchor;
    };
    const Case cases[] = {
        {"plain", {1, 2}, 1, 3, false, false, {3}, 3},
        {"range keeps anchor and earlier ids", {9}, 2, 4, true, false, {9, 2, 3, 4}, 2},
        {"range upwards", {2, 3, 4}, 2, 1, true, false, {1, 2, 3, 4}, 2},
        {"shift without anchor selects one", {}, std::nullopt, 3, true, false, {3}, 3},
        {"anchor not listed", {7}, 7, 3, true, false, {3}, 3},
        {"anchor not listed, ctrl toggles", {7}, 7, 3, true, true, {7, 3}, 3},
        {"ctrl adds", {1}, 1, 3, false, true, {1, 3}, 3},
        {"ctrl removes and anchors", {1, 3}, 1, 3, false, true, {1}, 3},
        {"shift and ctrl make a range when possible", {1}, 1, 3, true, true, {1, 2, 3}, 1},
    };
    for (const Case& c : cases) {
        MultiSelection<int> selection{c.ids, c.anchor};
        selection.click(c.clicked, c.shift, c.ctrl, order);
        EXPECT_EQ(selection.ids, c.expectedIds) << c.what;
        EXPECT_EQ(selection.anchor, c.expectedAnchor) << c.what;
    }
    // The first position of a repeated id counts.
    MultiSelection<int> repeated{{5}, 5};
    repeated.click(2, true, false, {5, 1, 2, 5});
    EXPECT_EQ(repeated.ids, (QSet<int>{5, 1, 2}));
}
