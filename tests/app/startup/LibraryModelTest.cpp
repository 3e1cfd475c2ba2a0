#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MainWindow/TaskSearch.h"
#include "App/Sources/Startup/AfterFirstScreen.h"

#include "Support/TextFolding.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <functional>
#include <QThreadPool>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class LibraryModelTest : public ::testing::Test {
protected:
    support::ManualClock clock;
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    app::LibraryModel model{database, clock};

    QUuid meeting(const QString& title, const QDateTime& start, const std::optional<QUuid>& area = {}) {
        storage::Meeting m;
        m.id = QUuid::createUuid();
        m.title = title;
        m.startedAt = start;
        m.areaId = area;
        database->startMeeting(m, {}, true);
        database->endMeeting(m.id, start.addSecs(600), storage::Meeting::Status::finished, {});
        return m.id;
    }
    void settle() {
        testsupport::processEventsUntil([] { return false; }, 50);
    }
};

TEST_F(LibraryModelTest, StartsOnTheLivePageAndNotifiesOnlyOnChange) {
    EXPECT_EQ(model.pageName(), "current");
    QSignalSpy changes(&model, &app::LibraryModel::selectionChanged);
    model.select("tasks");
    model.select("tasks");
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(LibraryModelTest, AppLinks) {
    const QUuid id = QUuid::createUuid();
    const QString text = id.toString(QUuid::WithoutBraces);
    struct Case {
        QString url;
        bool handled;
        QString page;
    };
    const std::vector<Case> cases = {
        {"https://example.com/meeting/" + text, false, "current"},
        {"veskara://elsewhere/" + text, false, "current"},
        {"veskara://meeting/not-a-uuid", false, "current"},
        {"veskara://meeting/" + text.toUpper() + "?t=abc", true, "meeting"},
        {"veskara://person/" + text.toLower(), true, "people"},
        {"veskara://new-person?name=Ada%20L", true, "people"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(model.open(QUrl(c.url)), c.handled);
        EXPECT_EQ(model.pageName(), c.page);
    }
    ASSERT_TRUE(model.newPerson());
    EXPECT_EQ(model.newPerson()->name, "Ada L");
    EXPECT_EQ(model.selectedPerson(), id);
}

TEST_F(LibraryModelTest, SearchWaitsForTheLastKeystroke) {
    meeting("Budget review", QDateTime::currentDateTimeUtc());
    meeting("Kickoff", QDateTime::currentDateTimeUtc());
    settle();
    ASSERT_EQ(model.items().size(), 2);
    model.setSearchText("B");
    clock.advance(100ms);
    model.setSearchText("Bu");
    clock.advance(100ms);
    EXPECT_FALSE(model.searchResults());
    clock.advance(100ms);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.searchResults().has_value(); }, 60'000));
    EXPECT_EQ(model.searchResults()->size(), 1);
    // Blanks only: no search at once.
    model.setSearchText("  \t");
    EXPECT_FALSE(model.searchResults());
}

// The tasks found equal a fresh read of every task filtered by folded text, as the search did
// before it kept the list, after each change of tasks, notes and meetings between searches.
TEST_F(LibraryModelTest, TaskHitsFollowChangesBetweenSearches) {
    const QUuid first = meeting("Budget", QDateTime::currentDateTimeUtc());
    const QUuid second = meeting("Planung", QDateTime::currentDateTimeUtc().addSecs(-7200));
    const storage::ActionItem offer = database->addTask(first, "Angebot für Müller prüfen", std::nullopt, std::nullopt);
    database->addTask(second, "Rechnung schicken", std::nullopt, std::nullopt);
    const auto expected = [&](const QString& query) {
        QList<storage::TaskListItem> tasks;
        for (const storage::TaskListItem& item : database->allTasks())
            if (support::fold(item.task->text).contains(support::fold(query))) tasks << item;
        return tasks;
    };
    const auto search = [&](const QString& query) {
        model.setSearchText(QString());
        model.setSearchText(query);
        clock.advance(app::LibraryModel::searchDelay);
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return model.searchResults().has_value(); }, 60'000));
        return model.taskResults();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        QString query;
        qsizetype hits;
    };
    const QList<Step> steps{
        {"first search", [] {}, "MULLER", 1},
        {"a task added", [&] { database->addTask(second, "Müllers Folien", std::nullopt, std::nullopt); }, "müller", 2},
        {"a task edited",
         [&] {
             storage::ActionItem edited = offer;
             edited.text = "Angebot an Schulz";
             database->editTask(offer, edited);
         },
         "müller", 1},
        {"notes tasks", [&] { database->updateNotes("- [ ] Müller anrufen", first); }, "muller", 2},
        {"a meeting in the trash", [&] { database->moveToTrash(second, QDateTime::currentDateTimeUtc()); }, "müller", 1},
        {"unchanged", [] {}, "an", 2},
    };
    for (const Step& step : steps) {
        step.change();
        const QList<storage::TaskListItem> found = search(step.query);
        EXPECT_EQ(found, expected(step.query)) << step.what;
        EXPECT_EQ(found.size(), step.hits) << step.what;
    }
}

// Only the search text's own answer lands: an answer for an older text, or for a text that was
// cleared meanwhile, is dropped.
TEST_F(LibraryModelTest, OnlyTheNewestSearchLands) {
    meeting("Budget review", QDateTime::currentDateTimeUtc());
    meeting("Kickoff", QDateTime::currentDateTimeUtc());
    settle();
    model.setSearchText("Budget");
    clock.advance(app::LibraryModel::searchDelay);
    model.setSearchText(QString());
    settle();
    EXPECT_FALSE(model.searchResults());
    model.setSearchText("Budget");
    clock.advance(app::LibraryModel::searchDelay);
    model.setSearchText("Kickoff");
    clock.advance(app::LibraryModel::searchDelay);
    model.setSearchText("Kick");
    clock.advance(app::LibraryModel::searchDelay);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.searchResults().has_value(); }, 60'000));
    settle();
    ASSERT_EQ(model.searchResults()->size(), 1);
    EXPECT_EQ(model.items().size(), 2);
    QUuid kickoff;
    for (const auto& item : model.items())
        if (item.meeting->title == "Kickoff") kickoff = item.meeting->id;
    EXPECT_TRUE(model.searchResults()->contains(kickoff));
}

TEST_F(LibraryModelTest, RecentMeetingsUnderDayHeadingsOlderOnesCounted) {
    // The interface language's locale, as the start-up makes it the default.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today = QDateTime(now.date(), QTime(0, 30));
    meeting("Heute", today);
    meeting("Gestern", today.addDays(-1));
    const QUuid old = meeting("Alt", QDateTime(now.date().addDays(-31), QTime(12, 0)));
    meeting("Grenze", QDateTime(now.date().addDays(-29), QTime(23, 0)));
    // Dated after today: each under its own day, above today, the nearest last.
    meeting("Morgen", QDateTime(now.date().addDays(1), QTime(0, 0)));
    meeting("Nächstes Jahr", QDateTime(now.date().addYears(1), QTime(12, 0)));
    settle();
    const auto sections = model.sections(std::nullopt, now.toUTC());
    QStringList titles;
    int listed = 0;
    for (const auto& section : sections) {
        titles << section.title;
        listed += int(section.items.size());
    }
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDate tomorrow = now.date().addDays(1), nextYear = now.date().addYears(1);
    ASSERT_GE(titles.size(), 4);
    EXPECT_EQ(titles[0], german.toString(nextYear, QStringLiteral("ddd, d.MM.yyyy")));
    EXPECT_EQ(titles[1], tomorrow.year() == now.date().year()
                             ? german.toString(tomorrow, QStringLiteral("ddd, d.MM."))
                             : german.toString(tomorrow, QStringLiteral("ddd, d.MM.yyyy")));
    EXPECT_EQ(titles[2], "Heute");
    EXPECT_EQ(titles[3], "Gestern");
    EXPECT_EQ(sections[0].items.front().meeting->title, "Nächstes Jahr");
    EXPECT_EQ(sections[1].items.front().meeting->title, "Morgen");
    EXPECT_EQ(listed, 5);
    EXPECT_EQ(model.olderCount(now.toUTC()), 1);
    // The sections' own pass counts the older meetings as olderCount does, also excluding one.
    int older = -1;
    model.sections(old, now.toUTC(), &older);
    EXPECT_EQ(older, 1);
    meeting("Noch älter", now.addDays(-400));
    settle();
    model.sections(std::nullopt, now.toUTC(), &older);
    EXPECT_EQ(older, 2);
    EXPECT_EQ(model.olderCount(now.toUTC()), 2);
}

// Of the meetings dated after today only the nearest ones that pass the filter are listed, the
// meeting being recorded left out; those further ahead are left to the history.
TEST_F(LibraryModelTest, OnlyTheNearestLaterMeetingsAreListed) {
    const QDateTime now = QDateTime::currentDateTime();
    const QUuid area = database->createArea("Kunden").id;
    const int limit = app::LibraryModel::laterLimit;
    const QDateTime ahead(now.date().addDays(2), QTime(12, 0));
    // Later ones an hour apart, every other one in the area; the nearest is "Später 1".
    QUuid nearest;
    for (int i = 1; i <= 3 * limit; ++i) {
        const QUuid id = meeting(QStringLiteral("Später %1").arg(i), ahead.addSecs(3600 * (i - 1)),
                                 i % 2 ? std::optional<QUuid>(area) : std::nullopt);
        if (i == 1) nearest = id;
    }
    meeting("Heute", QDateTime(now.date(), QTime(0, 30)), area);
    settle();
    const auto titles = [&](const std::optional<QUuid>& excluding) {
        QStringList out;
        for (const auto& section : model.sections(excluding, now.toUTC()))
            for (const auto& item : section.items)
                out << item.meeting->title;
        return out;
    };
    QStringList expected;
    for (int i = limit; i >= 1; --i) expected << QStringLiteral("Später %1").arg(i);
    EXPECT_EQ(titles(std::nullopt), expected + QStringList{"Heute"});
    expected.clear();
    for (int i = limit + 1; i >= 2; --i) expected << QStringLiteral("Später %1").arg(i);
    EXPECT_EQ(titles(nearest), expected + QStringList{"Heute"});
    model.setFilter(app::LibraryModel::Filter{app::LibraryModel::Filter::Kind::area, area});
    expected.clear();
    for (int i = 2 * limit - 1; i >= 1; i -= 2) expected << QStringLiteral("Später %1").arg(i);
    EXPECT_EQ(titles(std::nullopt), expected + QStringList{"Heute"});
    EXPECT_EQ(model.olderCount(now.toUTC()), 0);
}

// While searching, the days list the recent hits and the older count counts the older hits,
// within the filter's scope when there is one; after the search the whole list again.
TEST_F(LibraryModelTest, WhileSearchingTheDaysAndTheOlderCountHoldOnlyHits) {
    const QDateTime now = QDateTime::currentDateTime();
    const QUuid area = database->createArea("Vertrieb").id;
    meeting("Kickoff heute", now, area);
    meeting("Budget heute", now);
    meeting("Kickoff alt", now.addDays(-60), area);
    meeting("Kickoff älter", now.addDays(-90));
    meeting("Budget alt", now.addDays(-61), area);
    settle();
    const auto shown = [&](int* older) {
        QStringList titles;
        for (const auto& section : model.sections(std::nullopt, now.toUTC(), older))
            for (const auto& item : section.items)
                titles << item.meeting->title;
        return titles;
    };
    int older = -1;
    EXPECT_EQ(shown(&older), QStringList({"Kickoff heute", "Budget heute"}));
    EXPECT_EQ(older, 3);
    model.setSearchText("Kickoff");
    clock.advance(app::LibraryModel::searchDelay);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.searchResults().has_value(); }, 60'000));
    EXPECT_EQ(shown(&older), QStringList({"Kickoff heute"}));
    EXPECT_EQ(older, 2);
    model.setFilter(app::LibraryModel::Filter{app::LibraryModel::Filter::Kind::area, area});
    EXPECT_EQ(shown(&older), QStringList({"Kickoff heute"}));
    EXPECT_EQ(older, 1);
    // The list changes under the answer (a meeting more, at its top): the hits stay the answer's.
    meeting("Kickoff neu", now.addSecs(60), area);
    settle();
    ASSERT_EQ(model.items().size(), 6);
    EXPECT_EQ(shown(&older), QStringList({"Kickoff heute"}));
    EXPECT_EQ(older, 1);
    model.setFilter(std::nullopt);
    EXPECT_EQ(shown(&older), QStringList({"Kickoff heute"}));
    EXPECT_EQ(older, 2);
    // Searched anew over the changed list: the new meeting is a hit.
    model.setSearchText("Kickoff ");
    clock.advance(app::LibraryModel::searchDelay);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.searchResults()->size() == 4; }, 60'000));
    EXPECT_EQ(shown(&older), QStringList({"Kickoff neu", "Kickoff heute"}));
    EXPECT_EQ(older, 2);
    model.setFilter(app::LibraryModel::Filter{app::LibraryModel::Filter::Kind::area, area});
    EXPECT_EQ(shown(&older), QStringList({"Kickoff neu", "Kickoff heute"}));
    EXPECT_EQ(older, 1);
    model.setSearchText(QString());
    settle();
    EXPECT_EQ(shown(&older), QStringList({"Kickoff neu", "Kickoff heute"}));
    EXPECT_EQ(older, 2);
    model.setFilter(std::nullopt);
    EXPECT_EQ(shown(&older), QStringList({"Kickoff neu", "Kickoff heute", "Budget heute"}));
    EXPECT_EQ(older, 3);
}

} // namespace

// The start-up's model reads its lists on a worker: until the meeting list arrives it is not yet
// loaded (the sidebar shows no empty-library hint for it), then it holds what the library holds
// and follows later changes like the model that reads on its own thread.
TEST(LibraryModelInBackground, ListsArriveLaterAndFollowChanges) {
    support::ManualClock clock;
    auto database = storage::AppDatabase::inMemory();
    storage::Meeting first;
    first.id = QUuid::createUuid();
    first.title = QStringLiteral("Planung");
    first.startedAt = QDateTime::currentDateTimeUtc().addDays(-1);
    database->startMeeting(first, {}, true);
    database->endMeeting(first.id, first.startedAt.addSecs(600), storage::Meeting::Status::finished, {});
    database->saveSelfContact(QStringLiteral("Ada"));

    app::LibraryModel model(database, clock, nullptr, app::LibraryModel::Reads::inBackground);
    QSignalSpy loaded(&model, &app::LibraryModel::itemsLoadedChanged);
    EXPECT_FALSE(model.itemsLoaded());
    EXPECT_TRUE(model.items().isEmpty());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.itemsLoaded() && !model.people().isEmpty(); }));
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(model.items(), database->meetingList());
    EXPECT_EQ(model.people(), database->peopleList());

    storage::Meeting second = first;
    second.id = QUuid::createUuid();
    second.title = QStringLiteral("Abnahme");
    second.startedAt = QDateTime::currentDateTimeUtc();
    database->startMeeting(second, {}, true);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.items().size() == 2; }));
    EXPECT_EQ(model.items(), database->meetingList());
    EXPECT_EQ(loaded.size(), 1);
}

// The people read every meeting: at the start they wait for the first screen, while the own name
// for the sidebar's foot comes with the first rows; then the people's name holds and follows.
TEST(LibraryModelInBackground, TheOwnNameComesWithTheFirstRowsAndThePeopleAfterTheFirstScreen) {
    app::AfterFirstScreen::hold();
    const auto open = qScopeGuard([] { app::AfterFirstScreen::shown(); });
    support::ManualClock clock;
    auto database = storage::AppDatabase::inMemory();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int meetings = app::LibraryModel::firstRows + 20;
    for (int i = 0; i < meetings; ++i) {
        storage::Meeting meeting;
        meeting.id = QUuid::createUuid();
        meeting.title = QStringLiteral("Planung");
        meeting.startedAt = now.addSecs(-600 * i);
        database->startMeeting(meeting, {}, true);
    }
    database->saveSelfContact(QStringLiteral("Ada"));

    app::LibraryModel model(database, clock, nullptr, app::LibraryModel::Reads::inBackground);
    QSignalSpy named(&model, &app::LibraryModel::selfNameChanged);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.itemsLoaded() && model.selfName() == "Ada"; }));
    EXPECT_EQ(named.size(), 1);
    // The observations' worker reads in turn and delivers in that order: once a read handed in
    // after the model's is delivered, so would the model's people be.
    bool probed = false;
    QObject context;
    const auto probe = database->observePeople([&](const QList<storage::PersonListItem>&) { probed = true; },
                                               sql::Scheduler::background(&context), {});
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return probed; }));
    EXPECT_TRUE(model.people().isEmpty()) << "the people were read before the first screen";

    app::AfterFirstScreen::shown();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !model.people().isEmpty() && model.itemsComplete(); }));
    EXPECT_EQ(model.people(), database->peopleList());
    EXPECT_EQ(model.items(), database->meetingList());
    EXPECT_EQ(model.selfName(), "Ada");
    EXPECT_EQ(named.size(), 1) << "the same name was announced again";

    storage::Contact self = *database->selfContact();
    self.name = QStringLiteral("Grace");
    database->save(self);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.selfName() == "Grace"; }));
    EXPECT_EQ(named.size(), 2);
}

// What the first search would make is made on a worker once asked (the search field took the
// keyboard), not with the list: the map costs memory a library never searched need not hold.
TEST(LibraryModelInBackground, TheSearchesAreMadeAheadWhenAskedAndOnlyOnce) {
    support::ManualClock clock;
    auto database = storage::AppDatabase::inMemory();
    app::LibraryModel model(database, clock, nullptr, app::LibraryModel::Reads::inBackground);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.itemsLoaded(); }));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(database->searchMapCounts().built, 0);

    model.prepareSearches();
    model.prepareSearches();
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        const storage::AppDatabase::SearchMapCounts counts = database->searchMapCounts();
        return counts.built == 1 && counts.echoesRead == 1;
    }));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(database->searchMapCounts().built, 1);
}

// The task list the search filters is read ahead with the rest (once, however often asked), and
// the first search then reads it no more.
TEST(LibraryModelInBackground, TheTaskListIsReadAheadAndTheFirstSearchReadsItNoMore) {
    support::ManualClock clock;
    auto database = storage::AppDatabase::inMemory();
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = QStringLiteral("Planung");
    meeting.startedAt = QDateTime::currentDateTimeUtc();
    database->startMeeting(meeting, {}, true);
    database->addTask(meeting.id, QStringLiteral("Angebot für Müller prüfen"), std::nullopt, std::nullopt);
    app::LibraryModel model(database, clock, nullptr, app::LibraryModel::Reads::inBackground);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.itemsLoaded(); }));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(model.taskSearch().reads(), 0);

    model.prepareSearches();
    model.prepareSearches();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.taskSearch().reads() == 1; }));
    QThreadPool::globalInstance()->waitForDone();
    model.setSearchText(QStringLiteral("MULLER"));
    clock.advance(app::LibraryModel::searchDelay);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !model.taskResults().isEmpty(); }));
    EXPECT_EQ(model.taskResults().size(), 1);
    EXPECT_EQ(model.taskSearch().reads(), 1);
}

// Reading in the background, the sidebar's first screen comes from the list's first rows and its
// pinned meetings, not from the whole list: the rows it shows, the pinned meetings, the older
// ones' count and the meeting count are already those the whole list gives when it arrives after
// them (with more recent meetings than the first rows hold, the rows are the start of those).
TEST(LibraryModelInBackground, TheFirstRowsComeFirstAndShowWhatTheWholeListShows) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* name;
        int recent;
        // The model's clock on the day of the rows (the counts read with them apply) or not.
        bool sameDay;
    };
    const std::vector<Case> cases = {
        {"a screen of recent meetings", 40, true},
        {"more recent meetings than the first rows", app::LibraryModel::firstRows + 30, true},
        {"the first rows on another day than the model's clock", 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::ManualClock clock(c.sameDay ? now : now.addDays(-400));
        auto database = storage::AppDatabase::inMemory();
        const auto add = [&](const QDateTime& start) {
            storage::Meeting m;
            m.id = QUuid::createUuid();
            m.title = QStringLiteral("Runde");
            m.startedAt = start;
            database->startMeeting(m, {}, true);
            database->endMeeting(m.id, start.addSecs(600), storage::Meeting::Status::finished, {});
            return m.id;
        };
        for (int day = 2; day <= 4; ++day)
            add(now.addDays(day));
        QUuid recent;
        const qint64 spacing = 29LL * 24 * 3600 / c.recent;
        for (int i = 0; i < c.recent; ++i)
            recent = add(now.addSecs(-spacing * i));
        database->moveToTrash(recent, now);
        QUuid oldest;
        const int olderMeetings = app::LibraryModel::firstRows + 40;
        for (int i = 0; i < olderMeetings; ++i)
            oldest = add(now.addDays(-40 - i));
        database->setPinnedOfMeeting(true, oldest);
        const QList<storage::MeetingListItem> whole = database->meetingList();

        struct Shown {
            QList<std::pair<QString, QUuid>> rows;
            int older = -1;
            int meetings = -1;
            QList<QUuid> pinned;
            qsizetype items = 0;
        };
        const auto shown = [&now](const app::LibraryModel& model) {
            Shown s;
            int older = 0;
            for (const auto& section : model.sections(std::nullopt, now, &older))
                for (const auto& item : section.items)
                    s.rows.append({section.title, item.id()});
            s.older = older;
            s.meetings = model.meetingCount();
            for (const auto& item : model.items())
                if (item.meeting->pinnedAt) s.pinned << item.id();
            s.items = model.items().size();
            return s;
        };
        app::LibraryModel model(database, clock, nullptr, app::LibraryModel::Reads::inBackground);
        std::optional<Shown> first;
        QObject::connect(&model, &app::LibraryModel::itemsLoadedChanged, [&] { first = shown(model); });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return model.itemsComplete(); }));
        ASSERT_TRUE(first);
        EXPECT_LE(first->items, app::LibraryModel::firstRows + 1);
        EXPECT_EQ(model.items(), whole);
        const Shown last = shown(model);
        EXPECT_EQ(last.items, whole.size());
        EXPECT_EQ(last.meetings, 3 + c.recent - 1 + olderMeetings);
        EXPECT_EQ(last.older, olderMeetings);
        EXPECT_EQ(last.pinned, QList<QUuid>{oldest});
        ASSERT_LE(first->rows.size(), last.rows.size());
        EXPECT_EQ(first->rows, last.rows.mid(0, first->rows.size()));
        if (c.recent < app::LibraryModel::firstRows) EXPECT_EQ(first->rows.size(), last.rows.size());
        else EXPECT_GE(first->rows.size(), app::LibraryModel::firstRows - 3);
        EXPECT_EQ(first->older, last.older);
        EXPECT_EQ(first->meetings, last.meetings);
        EXPECT_EQ(first->pinned, last.pinned);
    }
}
