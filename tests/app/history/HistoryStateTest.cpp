// The history page's state against a real library on a temporary file: paging, presets, the
// sidebar's search, the filter bar's choices, reloads after a change, and a library it cannot read.
#include "App/Sources/History/HistoryState.h"
#include "App/Sources/History/HistoryRowText.h"
#include "HistoryLibrary.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QThread>
#include <gtest/gtest.h>

using testviews::deliver;

namespace {

class HistoryStateTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    HistoryLibrary library;
};

QStringList titles(const app::HistoryState& state) {
    QStringList out;
    for (const auto& item : state.loaded())
        out << item.meeting->title;
    return out;
}

// A search is read on a worker: until its answer has arrived.
void arrived(const app::HistoryState& state) {
    QElapsedTimer waited;
    waited.start();
    deliver();
    while (state.loading() && waited.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(2);
    }
    deliver();
    ASSERT_FALSE(state.loading());
}

} // namespace

TEST_F(HistoryStateTest, PagesOfAHundred) {
    const struct {
        int meetings;
        int firstPage;
        bool exhausted;
        QString count;
    } cases[] = {{0, 0, true, "0 Meetings"}, {1, 1, true, "1 Meeting"}, {100, 100, true, "100 Meetings"},
                 {101, 100, false, "101 Meetings"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meetings);
        HistoryLibrary fresh;
        fresh.addMeetings(c.meetings, QStringLiteral("Runde"));
        deliver();
        app::HistoryState state(fresh.model, fresh.views.clock);
        state.show();
        EXPECT_EQ(state.loaded().size(), c.firstPage);
        EXPECT_EQ(state.total(), c.meetings);
        EXPECT_EQ(state.exhausted(), c.exhausted);
        EXPECT_EQ(state.countText(), c.count);
        state.loadMore();
        EXPECT_EQ(state.loaded().size(), c.meetings);
        EXPECT_TRUE(state.exhausted());
        state.loadMore(); // nothing further is read
        EXPECT_EQ(state.loaded().size(), c.meetings);
    }
}

TEST_F(HistoryStateTest, AChangeWithThreePagesLoadedReloadsTheFirstPage) {
    const QStringList ids = library.addMeetings(350, QStringLiteral("Runde"));
    deliver();
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    state.loadMore();
    state.loadMore();
    ASSERT_EQ(state.loaded().size(), 300);
    library.rename(ids.first(), QStringLiteral("Umbenannt"));
    deliver();
    EXPECT_EQ(state.loaded().size(), 100);
    EXPECT_EQ(state.loaded().first().meeting->title, "Umbenannt");
    EXPECT_FALSE(state.exhausted());
}

TEST_F(HistoryStateTest, MonthSectionsInTheOrderTheyFirstOccur) {
    library.addMeetingAt(QStringLiteral("März spät"), QStringLiteral("2026-03-02T08:00:00Z"));
    library.addMeetingAt(QStringLiteral("März früh"), QStringLiteral("2026-02-28T23:30:00Z")); // 1 March, Berlin
    library.addMeetingAt(QStringLiteral("Februar"), QStringLiteral("2026-02-28T22:30:00Z"));
    library.addMeetingAt(QStringLiteral("Jahr eins"), QStringLiteral("0001-01-10T12:00:00Z"));
    deliver();
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    const auto groups = state.model().groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].first, "März 2026");
    EXPECT_EQ(groups[0].second.size(), 2);
    EXPECT_EQ(groups[1].first, "Februar 2026");
    EXPECT_EQ(groups[2].first, "Januar 1");
    EXPECT_EQ(state.years(), QVariantList({2026, 1}));
    const QVariantList months = state.monthEntries(2026);
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(months[0].toMap().value("title").toString(), "März · 2");
    EXPECT_EQ(months[1].toMap().value("title").toString(), "Februar · 1");
}

TEST_F(HistoryStateTest, APresetIsAppliedOnceAndTheSidebarsSearchIsFollowedAtOnce) {
    const QString area = library.addArea(QStringLiteral("Kunden"));
    const QStringList ids = library.addMeetings(3, QStringLiteral("Runde"));
    library.file(ids[0], area, {});
    library.setNotes(ids[0], QStringLiteral("Das Budget für Q3"));
    library.setNotes(ids[1], QStringLiteral("Budget offen"));
    deliver();
    library.setSearchText(QStringLiteral("Alt"));
    library.presetHistory(QStringLiteral("budget"), area);
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    arrived(state);
    EXPECT_FALSE(library.hasPreset());
    EXPECT_EQ(library.searchText(), "budget");
    EXPECT_EQ(state.search(), "budget");
    EXPECT_EQ(library.historyScope(), "area:" + area);
    EXPECT_EQ(titles(state), QStringList({"Runde 1"}));
    EXPECT_EQ(state.placeTitle(), "Kunden");
    ASSERT_TRUE(state.snippets().contains(QUuid(ids[0])));
    EXPECT_TRUE(state.snippets().value(QUuid(ids[0])).contains(QStringLiteral("\u0001Budget\u0002")));

    // Typing in the sidebar starts the page's read at once, without waiting for the sidebar's
    // own delay.
    library.setSearchText(QStringLiteral("offen"));
    EXPECT_TRUE(state.loading());
    arrived(state);
    EXPECT_EQ(state.query().search, "offen");
    EXPECT_EQ(state.total(), 0); // still limited to the area
    state.choosePlace(QStringLiteral("all"));
    arrived(state);
    EXPECT_EQ(library.historyScope(), "");
    EXPECT_EQ(titles(state), QStringList({"Runde 2"}));

    // A preset with an empty search keeps the sidebar's text; a second preset is applied too.
    library.presetHistory(QString(), area);
    arrived(state);
    EXPECT_FALSE(library.hasPreset());
    EXPECT_EQ(state.search(), "offen");
    EXPECT_EQ(state.query().areaId, QUuid(area));

    // Blanks only: filtered, but no search limit and no snippets.
    library.setSearchText(QStringLiteral("   "));
    state.choosePlace(QStringLiteral("all"));
    EXPECT_TRUE(state.isFiltered());
    EXPECT_EQ(state.total(), 3);
    EXPECT_TRUE(state.snippets().isEmpty());
}

TEST_F(HistoryStateTest, SearchesThatAreNoPatternFindNothingAndFailNothing) {
    const QStringList ids = library.addMeetings(2, QStringLiteral("Runde"));
    library.setNotes(ids[0], QStringLiteral("Marke \u0001 mitten \u0002 im Text NEAR AND"));
    deliver();
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    const struct {
        QString search;
        QString hit; // every hit, lower-cased; empty: no snippets at all
    } cases[] = {{"\"", ""}, {"*", ""}, {"NEAR(", "near"}, {"AND", "and"}, {"\"Runde", "runde"}, {"mitten", "mitten"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        library.setSearchText(c.search);
        arrived(state);
        EXPECT_TRUE(state.failure().isEmpty()) << state.failure().toStdString();
        if (c.hit.isEmpty()) {
            EXPECT_TRUE(state.snippets().isEmpty());
        }
        for (const QString& snippet : state.snippets()) {
            // Only the library's own marks stand around hits; stored mark characters open none.
            int hits = 0;
            for (const auto& run : app::HistoryRowText::highlighted(snippet)) {
                if (!run.hit) continue;
                ++hits;
                EXPECT_EQ(run.text.toLower(), c.hit) << snippet.toStdString();
            }
            EXPECT_GT(hits, 0) << snippet.toStdString();
        }
    }
}

TEST_F(HistoryStateTest, FilterBarChoicesAndResetKeepingTheCustomRange) {
    const QString area = library.addArea(QStringLiteral("Kunden"));
    const QString project = library.addProject(QStringLiteral("Atlas"), area);
    const QString tag = library.addTag(QStringLiteral("wichtig"));
    const QStringList ids = library.addMeetings(40, QStringLiteral("Runde"));
    library.file(ids[1], area, project);
    library.file(ids[2], area, {});
    library.tag(ids[1], tag);
    deliver();
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    EXPECT_EQ(state.periodTitle(), "Zeitraum: alle");
    EXPECT_EQ(state.placeTitle(), "Alle Bereiche");
    EXPECT_EQ(state.tagTitle(), "Alle Tags");
    EXPECT_FALSE(state.isFiltered());

    state.choosePlace(QStringLiteral("project"), project);
    EXPECT_EQ(state.placeTitle(), "Kunden \u203A Atlas");
    EXPECT_FALSE(state.query().areaId.has_value());
    EXPECT_EQ(library.historyScope(), "project:" + project);
    EXPECT_EQ(state.total(), 1);
    state.choosePlace(QStringLiteral("area"), area); // the area's projects are included
    EXPECT_FALSE(state.query().projectId.has_value());
    EXPECT_EQ(state.total(), 2);
    state.chooseTag(tag);
    EXPECT_EQ(state.tagTitle(), "#wichtig");
    EXPECT_EQ(state.total(), 1);
    state.chooseSpeakers(QStringLiteral("unassigned"));
    EXPECT_EQ(state.speakerTitle(), "Sprecher nicht zugeordnet");
    EXPECT_EQ(state.total(), 1);

    // The custom range: the last ten days (10 March 2026 is "now").
    state.chooseRange();
    EXPECT_TRUE(state.pickingRange());
    EXPECT_EQ(state.periodTitle(), "Von \u2013 bis");
    state.pickRange(QDateTime(QDate(2026, 2, 28), QTime(12, 0)), QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    EXPECT_FALSE(state.pickingRange());
    EXPECT_EQ(state.rangeText(), "Sa., 28.02. \u2013 Di., 10.03.");
    EXPECT_EQ(state.query().from, QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
    EXPECT_EQ(state.query().to, QDateTime(QDate(2026, 3, 11), QTime(0, 0)));

    state.resetFilters();
    EXPECT_FALSE(state.isFiltered());
    EXPECT_EQ(state.query(), storage::HistoryQuery{});
    EXPECT_EQ(state.total(), 40);
    EXPECT_EQ(library.historyScope(), "");
    // "Von – bis …" opens on the range chosen before.
    state.chooseRange();
    EXPECT_EQ(state.customFrom(), QDateTime(QDate(2026, 2, 28), QTime(12, 0)));
    EXPECT_EQ(state.total(), 11);

    // A chosen tag that goes away: the title falls back, the filter stays.
    state.chooseTag(tag);
    library.views.database->deleteTag(QUuid(tag));
    deliver();
    EXPECT_EQ(state.tagTitle(), "Alle Tags");
    EXPECT_TRUE(state.isFiltered());
}

// The page used to be told nothing of a failed read: it showed "Noch keine Meetings." about a
// library it could not read. Now the library's German error takes the list's place.
TEST_F(HistoryStateTest, AFailingReadShowsTheLibrarysError) {
    library.addMeetings(5, QStringLiteral("Runde"));
    deliver();
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    ASSERT_EQ(state.loaded().size(), 5);
    EXPECT_TRUE(state.failure().isEmpty());
    library.breakMeetingTable();
    state.reload();
    EXPECT_TRUE(state.loaded().isEmpty());
    EXPECT_EQ(state.total(), 0);
    EXPECT_TRUE(state.exhausted());
    EXPECT_FALSE(state.failure().isEmpty());
    EXPECT_NE(state.failure(), state.emptyText());
    EXPECT_FALSE(state.failure().contains(QStringLiteral("Noch keine Meetings")));
}

TEST_F(HistoryStateTest, ARowOpensItsMeeting) {
    const QStringList ids = library.addMeetings(1, QStringLiteral("Runde"));
    deliver();
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    state.openMeeting(ids[0]);
    EXPECT_EQ(library.pageName(), "meeting");
    EXPECT_EQ(library.selectedMeeting().toLower(), ids[0].toLower());
}

// The sidebar's way in: "Ältere in der Historie" with a search for a meeting older than its days
// opens this page with that meeting, and with the sidebar's filter as the page's scope.
TEST_F(HistoryStateTest, TheSidebarsSearchForAnOldMeetingLandsHere) {
    const QString area = library.addArea(QStringLiteral("Kunden"));
    const QStringList recent = library.addMeetings(3, QStringLiteral("Runde"));
    const QStringList old = library.addMeetings(1, QStringLiteral("Quartalsrückblick"), 200);
    library.file(old[0], area, {});
    library.setNotes(old[0], QStringLiteral("Budget für das dritte Quartal"));
    deliver();
    library.model.setFilter(app::LibraryModel::Filter{app::LibraryModel::Filter::Kind::area, QUuid(area)});
    library.setSearchText(QStringLiteral("quartal"));
    library.model.openHistory();
    EXPECT_EQ(library.pageName(), "history");
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    arrived(state);
    EXPECT_EQ(titles(state), QStringList({"Quartalsrückblick 1"}));
    EXPECT_EQ(library.historyScope(), "area:" + area);
    EXPECT_EQ(state.search(), "quartal");
    EXPECT_TRUE(state.snippets().contains(QUuid(old[0])));
}

// Snippets are read for the loaded pages only; a page loaded later brings its own.
TEST_F(HistoryStateTest, APageLoadedLaterGetsItsSnippets) {
    const QStringList ids = library.addMeetings(150, QStringLiteral("Runde"));
    for (qsizetype i = 0; i < ids.size(); ++i)
        library.setNotes(ids[i], QStringLiteral("Budget Nummer %1").arg(i + 1));
    deliver();
    library.setSearchText(QStringLiteral("budget"));
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    arrived(state);
    ASSERT_EQ(state.loaded().size(), 100);
    EXPECT_EQ(state.total(), 150);
    EXPECT_EQ(state.snippets().size(), 100);
    EXPECT_FALSE(state.snippets().contains(QUuid(ids.last())));

    state.loadMore();
    arrived(state);
    ASSERT_EQ(state.loaded().size(), 150);
    EXPECT_EQ(state.snippets().size(), 150);
    EXPECT_EQ(state.snippets().value(QUuid(ids.last())), QStringLiteral("\u0001Budget\u0002 Nummer 150"));
    const auto& model = state.model();
    const QModelIndex last = model.index(model.rowCount() - 1);
    EXPECT_EQ(model.data(last, app::HistoryItemsModel::meetingIdRole).toString(), ids.last());
    EXPECT_TRUE(model.data(last, app::HistoryItemsModel::hasSnippetRole).toBool());
    const QVariantList runs = model.data(last, app::HistoryItemsModel::runsRole).toList();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.first().toMap().value("text").toString(), "Budget");
    EXPECT_TRUE(runs.first().toMap().value("hit").toBool());
}

// Keystrokes faster than the reads: only the newest search's answer is shown, and a further page
// asked for before the first page of a search has arrived is not read under the old one.
TEST_F(HistoryStateTest, OnlyTheNewestSearchIsShown) {
    const QStringList ids = library.addMeetings(250, QStringLiteral("Runde"));
    library.setNotes(ids[7], QStringLiteral("Budget offen"));
    deliver();
    app::HistoryState state(library.model, library.views.clock);
    state.show();
    ASSERT_EQ(state.loaded().size(), 100);
    for (const char* text : {"r", "ru", "run", "rund", "runde"}) {
        library.setSearchText(QString::fromLatin1(text));
        state.loadMore();
    }
    library.setSearchText(QStringLiteral("budget"));
    state.loadMore();
    arrived(state);
    EXPECT_EQ(titles(state), QStringList({"Runde 8"}));
    EXPECT_EQ(state.total(), 1);
    EXPECT_TRUE(state.exhausted());
    EXPECT_EQ(state.snippets().keys(), QList<QUuid>({QUuid(ids[7])}));

    // Back to no search: read at once, and a search still under way stays unseen.
    library.setSearchText(QStringLiteral("runde"));
    library.setSearchText(QString());
    EXPECT_EQ(state.total(), 250);
    arrived(state);
    EXPECT_EQ(state.total(), 250);
    EXPECT_EQ(state.loaded().size(), 100);
    EXPECT_TRUE(state.snippets().isEmpty());
}
