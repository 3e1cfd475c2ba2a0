#include "App/Sources/MainWindow/LibraryModel.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class LibraryModelTest : public ::testing::Test {
protected:
    support::ManualClock clock;
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    app::LibraryModel model{database, clock};

    QUuid meeting(const QString& title, const QDateTime& start) {
        storage::Meeting m;
        m.id = QUuid::createUuid();
        m.title = title;
        m.startedAt = start;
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
    ASSERT_TRUE(model.searchResults());
    EXPECT_EQ(model.searchResults()->size(), 1);
    // Blanks only: no search at once.
    model.setSearchText("  \t");
    EXPECT_FALSE(model.searchResults());
}

TEST_F(LibraryModelTest, RecentMeetingsUnderDayHeadingsOlderOnesCounted) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today = QDateTime(now.date(), QTime(0, 30));
    meeting("Heute", today);
    meeting("Gestern", today.addDays(-1));
    const QUuid old = meeting("Alt", QDateTime(now.date().addDays(-31), QTime(12, 0)));
    meeting("Grenze", QDateTime(now.date().addDays(-29), QTime(23, 0)));
    settle();
    const auto sections = model.sections(std::nullopt, now.toUTC());
    QStringList titles;
    int listed = 0;
    for (const auto& section : sections) {
        titles << section.title;
        listed += int(section.items.size());
    }
    EXPECT_EQ(titles.first(), "Heute");
    EXPECT_EQ(titles[1], "Gestern");
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(model.olderCount(now.toUTC()), 1);
    Q_UNUSED(old);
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
