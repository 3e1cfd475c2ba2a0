// The people list on a real library: which rows the page lists and in which order, the row
// texts, and which person the detail pane shows.
#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/People/PeopleList.h"
#include "PeopleLibrary.h"

#include <gtest/gtest.h>

namespace {

QStringList rowNames(const app::PeopleListState& list) {
    QStringList names;
    for (const auto& row : list.rows())
        names << (row.kind == "divider" ? QStringLiteral("—") : app::PeopleListState::nameText(row.item.contact));
    return names;
}

struct PeopleListFixture : ::testing::Test {
    PeopleLibrary lib;
    app::PeopleListState list;
    void search(const QString& text) {
        lib.model.setSearchText(text);
        lib.settle();
    }
};

TEST_F(PeopleListFixture, ownContactFirstThenByLastMeetingThenByNameWithNumbersByValue) {
    const QString me = lib.addContact("Ich Selbst", true);
    const QString early = lib.addContact("Zoe");
    lib.addMeetingWith(early, "alt", 600);
    const QString late = lib.addContact("Yann");
    lib.addMeetingWith(late, "neu", 10);
    // Same last meeting: by name, "Team 2" before "Team 10", case ignored.
    const QString m = lib.addMeetingWith({}, "gemeinsam", 60);
    for (const char* name : {"Team 10", "team 2", "Ärger"}) {
        const QString id = lib.addContact(name);
        lib.views.database->addParticipant(QUuid(id), QUuid(m));
    }
    // Never met: after every met person, by name.
    lib.addContact("bodo");
    lib.addContact("Anton");
    lib.settle();
    EXPECT_EQ(rowNames(list), (QStringList{"Ich Selbst (ich)", "—", "Yann", "Ärger", "team 2", "Team 10", "Zoe",
                                           "Anton", "bodo"}));
    // Nothing selected: the most recently met other person is shown, not the top row.
    EXPECT_EQ(list.shownId(), late);
    EXPECT_TRUE(list.selectedId().isEmpty());
    list.select(me);
    EXPECT_EQ(list.shownId(), me);
}

TEST_F(PeopleListFixture, onlyTheOwnContactShowsItWithTheDividerAndShowsItsPage) {
    const QString me = lib.addContact("Kim", true);
    EXPECT_EQ(rowNames(list), (QStringList{"Kim (ich)", "—"}));
    EXPECT_EQ(list.shownId(), me);
}

TEST_F(PeopleListFixture, searchTable) {
    lib.addContact("Ich", true);
    lib.addContact("Hans Müller", false, {"Hansi"}, "Bäckerei Groß", "hans@example.org", "Einkauf");
    lib.addContact("Clara", false, {}, "Öko AG");
    lib.addContact("Dieter", false, {"Didi", "D. Baum"});
    struct Case {
        QString query;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"   \t", {"Ich (ich)", "—", "Clara", "Dieter", "Hans Müller"}},
        {"mueller", {}},                      // no transliteration
        {"MULLER", {"Hans Müller"}},          // case and diacritics ignored
        {"  hansi ", {"Hans Müller"}},        // an alias, trimmed
        {"baum", {"Dieter"}},                 // the second alias
        {"backerei", {"Hans Müller"}},        // the company without its umlaut
        {"oko", {"Clara"}},
        {"example", {}},                      // e-mail is not searched
        {"einkauf", {}},                      // nor the role
        {"ich", {"Ich (ich)", "—"}},          // the own contact is filtered like anybody
        {"a", {"Clara", "Dieter", "Hans Müller"}}, // the own contact gone, with it the divider
    };
    for (const auto& c : cases) {
        search(c.query);
        EXPECT_EQ(rowNames(list), c.expected) << c.query.toStdString();
    }
}

TEST_F(PeopleListFixture, selectionStaysWhileTheSearchHidesItsRow) {
    const QString anna = lib.addContact("Anna");
    lib.addMeetingWith(anna, "x", 5);
    const QString bert = lib.addContact("Bert");
    lib.addMeetingWith(bert, "y", 50);
    search("bert");
    EXPECT_EQ(list.shownId(), bert); // the fallback follows the search
    search("");
    EXPECT_EQ(list.shownId(), anna);
    list.select(bert);
    search("anna");
    EXPECT_EQ(list.shownId(), bert);
    search("nobody");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.shownId(), bert);
    lib.selectPerson({});
    EXPECT_TRUE(list.shownId().isEmpty());
}

TEST_F(PeopleListFixture, aSearchFollowsPeopleAddedRenamedAndMetWhileItStands) {
    const QString anna = lib.addContact("Anna");
    search("an");
    EXPECT_EQ(rowNames(list), QStringList{"Anna"});
    const QString anton = lib.addContact("Anton");
    lib.addContact("Bodo");
    EXPECT_EQ(rowNames(list), (QStringList{"Anna", "Anton"}));
    lib.addMeetingWith(anton, "neu", 5); // met now: before Anna
    EXPECT_EQ(rowNames(list), (QStringList{"Anton", "Anna"}));
    lib.setCompany(anna, "Zander");
    search("zand");
    EXPECT_EQ(rowNames(list), QStringList{"Anna"});
    EXPECT_EQ(list.shownId(), anna);
}

TEST(PersonRowTexts, detailAndOpenCount) {
    storage::PersonListItem item;
    item.contact.name = "Anna";
    EXPECT_EQ(app::PeopleListState::detail(item), "0 Meetings");
    EXPECT_EQ(app::PeopleListState::openText(item), "");
    item.meetingCount = 1;
    item.openTaskCount = 1;
    item.lastMeetingAt = QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(app::PeopleListState::detail(item), "1 Meeting · " + app::MeetingFormat::dayMonth(*item.lastMeetingAt));
    EXPECT_EQ(app::PeopleListState::openText(item), "1 offen");
    item.meetingCount = 12;
    EXPECT_TRUE(app::PeopleListState::detail(item).startsWith("12 Meetings · "));
}

} // namespace
