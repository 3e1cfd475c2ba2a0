#include "App/Sources/LivePage/BriefingRowState.h"
#include "App/Sources/LivePage/LiveTexts.h"
#include "LiveFixture.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace livepage;

namespace {

class BriefingRow : public livetest::LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        LiveContext::shared().upcoming = [this](int window, const QDateTime& now,
                                                std::function<void(std::optional<UpcomingEvent>)> done) {
            ++lookups;
            lastWindow = window;
            if (!event || event->start < now.addSecs(-600) || event->start > now.addSecs(window))
                return done(std::nullopt);
            done(event);
        };
    }
    // A contact, a meeting with them and an open task from it.
    void knownPerson() {
        storage::Contact ada;
        ada.id = QUuid::createUuid();
        ada.name = "Ada Lovelace";
        ada.email = "ada@example.org";
        ada.createdAt = clock.now();
        db().save(ada);
        const QUuid past = storedMeeting(clock.now().addDays(-2), 600, "Planung");
        db().addParticipant(ada.id, past);
    }

    std::optional<UpcomingEvent> event;
    int lookups = 0;
    int lastWindow = 0;
};

TEST_F(BriefingRow, RefreshesAtOnceAndEveryTwoMinutesAndShowsOnlyABriefWithContent) {
    livepage::BriefingRowState row;
    event = UpcomingEvent{"Sprint", clock.now().addSecs(300), {{"Ada Lovelace", "ada@example.org"}}};
    clock.advance(0ms);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(lastWindow, 1800);
    EXPECT_FALSE(row.shown()) << "nobody known: no brief";

    knownPerson();
    clock.advance(119s);
    EXPECT_EQ(lookups, 1);
    clock.advance(1s);
    EXPECT_EQ(lookups, 2);
    ASSERT_TRUE(row.briefing());
    EXPECT_TRUE(row.shown());
    EXPECT_EQ(row.title(), "Sprint");
    EXPECT_EQ(row.people(), QStringList{"Ada Lovelace"});

    // Hidden for this event at this start; the same event at another start is another card.
    row.close();
    EXPECT_FALSE(row.shown());
    event->start = event->start.addSecs(60);
    clock.advance(120s);
    EXPECT_TRUE(row.shown());
}

TEST_F(BriefingRow, ARecordingHidesItAtOnceAndARefreshDuringItClearsIt) {
    knownPerson();
    event = UpcomingEvent{"", clock.now().addSecs(600), {{"Ada Lovelace", "ada@example.org"}}};
    livepage::BriefingRowState row;
    clock.advance(0ms);
    ASSERT_TRUE(row.shown());
    EXPECT_EQ(row.title(), "Termin") << "an empty title";
    startRecording();
    EXPECT_FALSE(row.shown());
    stopRecording();
    EXPECT_TRUE(row.shown()) << "no refresh ran meanwhile";
    startRecording();
    clock.advance(120s);
    stopRecording();
    EXPECT_FALSE(row.shown()) << "the refresh during the recording cleared it";
    clock.advance(120s);
    EXPECT_TRUE(row.shown());
}

// What the card shows of the briefing: the names as the locale joins them, the first five tasks
// with the overdue ones marked, the first four agreements, and the last meetings' labels.
TEST_F(BriefingRow, TheCardsLinesFollowTheBriefing) {
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QList<QUuid> people;
    for (const char* name : {"Ada Lovelace", "Ben", "Cara"}) {
        storage::Contact contact;
        contact.id = QUuid::createUuid();
        contact.name = QString::fromUtf8(name);
        contact.createdAt = clock.now();
        db().save(contact);
        people << contact.id;
    }
    const QUuid past = storedMeeting(clock.now().addDays(-2), 600, "  \n ");
    for (const QUuid& id : people) db().addParticipant(id, past);
    const QDateTime today = clock.now().toLocalTime().date().startOfDay();
    const QList<std::optional<QDateTime>> dues{today.addDays(-1), today, std::nullopt, today.addDays(3),
                                               today.addDays(4), today.addDays(5)};
    db().writer().write([&](sql::Connection& c) {
        for (int i = 0; i < dues.size(); ++i) {
            storage::ActionItem task;
            task.id = QUuid::createUuid();
            task.meetingId = past;
            task.assigneeContactId = people.first();
            task.text = QStringLiteral("Aufgabe %1").arg(i);
            task.dueDate = dues[i];
            sql::insert(c, task);
        }
        for (int i = 0; i < 5; ++i) {
            storage::Decision decision;
            decision.id = QUuid::createUuid();
            decision.meetingId = past;
            decision.contactId = people.first();
            decision.text = QStringLiteral("Beschluss %1").arg(i);
            sql::insert(c, decision);
        }
    });
    event = UpcomingEvent{"Sprint", clock.now().addSecs(300),
                          {{"Ada Lovelace", std::nullopt}, {"Ben", std::nullopt}, {"Cara", std::nullopt}}};
    livepage::BriefingRowState row;
    clock.advance(0ms);
    ASSERT_TRUE(row.shown());
    EXPECT_EQ(row.peopleLine(), QStringLiteral("mit Ada Lovelace, Ben und Cara"));
    EXPECT_EQ(BriefingRowState::joinedNames({"Ada", "Ben"}, QLocale(QStringLiteral("en_US"))), "Ada and Ben");

    const QVariantList tasks = row.openTasks();
    ASSERT_EQ(tasks.size(), 5);
    int overdue = 0;
    for (const QVariant& task : tasks) {
        const QVariantMap line = task.toMap();
        overdue += line.value("overdue").toBool();
        if (line.value("overdue").toBool()) {
            EXPECT_TRUE(line.value("line").toString().endsWith(
                QLocale().toString(today.addDays(-1).date(), QStringLiteral("d. MMM"))));
        }
    }
    EXPECT_EQ(overdue, 1) << "due yesterday only; today and no date are not overdue";
    EXPECT_EQ(row.agreements().size(), 4);
    ASSERT_EQ(row.lastMeetings().size(), 1);
    const QString label = row.lastMeetings().first().toMap().value("label").toString();
    EXPECT_TRUE(label.endsWith(QStringLiteral(" · Meeting"))) << label.toStdString();
    QLocale::setDefault(QLocale::c());
}

TEST_F(BriefingRow, TheDigestIsOfferedWithAnAIClientAndReplacesTheListsOnceWritten) {
    knownPerson();
    event = UpcomingEvent{"Sprint", clock.now().addSecs(300), {{"Ada Lovelace", "ada@example.org"}}};
    std::function<void(std::optional<QString>)> pending;
    bool available = false;
    LiveContext::shared().digest = [&]() -> std::optional<LiveContext::DigestWriter> {
        if (!available) return std::nullopt;
        return [&](const storage::MeetingBriefing&, const QString& title, std::function<void(std::optional<QString>)> done) {
            EXPECT_EQ(title, "Sprint");
            pending = std::move(done);
        };
    };
    livepage::BriefingRowState row;
    clock.advance(0ms);
    EXPECT_FALSE(row.digestOffered()) << "no AI client: no digest row";
    available = true;
    clock.advance(120s);
    ASSERT_TRUE(row.digestOffered());

    row.writeDigest();
    EXPECT_TRUE(row.writing());
    row.writeDigest(); // disabled while writing
    ASSERT_TRUE(pending);
    std::exchange(pending, {})(std::nullopt);
    EXPECT_FALSE(row.writing());
    EXPECT_TRUE(row.problem());
    EXPECT_TRUE(row.points().isEmpty());

    row.writeDigest();
    EXPECT_FALSE(row.problem()) << "a new attempt hides the failure line";
    std::exchange(pending, {})(QStringLiteral("- **Budget** klären"));
    EXPECT_EQ(row.points(), QStringLiteral("- **Budget** klären"));
    row.writeDigest();
    EXPECT_FALSE(pending) << "a written digest is final";
    clock.advance(120s);
    EXPECT_EQ(row.points(), QStringLiteral("- **Budget** klären")) << "kept while the event stays";
    LiveContext::shared().digest = {};
}

TEST(BriefingHideKey, TitleAndStartAsTheShortestDecimalWithAFraction) {
    EXPECT_EQ(
        livepage::texts::briefingHideKey("Sprint", QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)),
        "Sprint|1700000000.0");
    EXPECT_EQ(
        livepage::texts::briefingHideKey("", QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC)),
        "|1700000000.25");
}

} // namespace
