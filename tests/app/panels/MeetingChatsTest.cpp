/*
 * Runs the chat store against a scripted chat service and an in-memory library, without a real AI
 * provider. A test builds a store with chats(), scripts the next reply if it needs a particular
 * one, calls ask(), then pumps the event loop until the scope stops answering. It then checks the
 * conversation, the booked usage records and the requests the service logged. The service is
 * shared by the whole suite and reset before every test, while library, clock and transport belong
 * to one test. Replies have to be scripted before the question that should receive them, and a
 * held reply arrives only after release().
 */
#include "App/Sources/Attachments/MeetingChats.h"

#include "ChatService.h"
#include "Sql/Record.h"
#include "TestSupport.h"
#include "ZenthAccess/HttpTransport.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using attachments::MeetingChats;
using Scope = MeetingChats::Scope;
using Role = MeetingChats::Turn::Role;

class MeetingChatsTest : public ::testing::Test {
protected:
    // SetUp() gave up the unique_ptr's ownership, so the shared service is deleted here. If it
    // never started, the pointer is null and the delete does nothing.
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }
    void SetUp() override {
        // Only the first test starts the service. If the start fails, ASSERT_TRUE returns early,
        // the unique_ptr frees the object and the pointer stays null, so the next test tries
        // again.
        if (!service) {
            auto started = std::make_unique<testsupport::ChatService>();
            QString error;
            ASSERT_TRUE(started->start(&error)) << error.toStdString();
            service = started.release();
        }
        // Scripts and log outlive a single test. Without the reset, userText(0) and the checks on
        // the log's size would see requests of earlier tests.
        service->reset();
        storage::Meeting meeting;
        meeting.id = meetingId;
        meeting.title = QStringLiteral("Budgetrunde");
        meeting.startedAt = clock.now().addDays(-2);
        meeting.status = storage::Meeting::Status::finished;
        database->writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
    }
    // Both flags are captured by value because the settings' functions run after this call has
    // returned. The client function also captures the fixture, so a store must not outlive its
    // test.
    std::unique_ptr<MeetingChats> chats(bool relay = false, bool withClient = true) {
        MeetingChats::Settings settings;
        settings.client = [this, withClient]() -> std::optional<intelligence::OpenRouterClient> {
            if (!withClient) return std::nullopt;
            return intelligence::OpenRouterClient("sk-or-test", transport.sender(), service->endpoint());
        };
        settings.model = [] { return QStringLiteral("openai/gpt-6-luna"); };
        settings.usesRelay = [relay] { return relay; };
        return std::make_unique<MeetingChats>(database, settings, &clock);
    }
    // The user text of request `n`.
    QString userText(int n) {
        // Requests count from 0 in log order. The user text is the second entry of the messages;
        // with fewer than two entries the result is an empty string.
        const QJsonArray messages =
            service->log().at(n).toObject().value("body").toObject().value("messages").toArray();
        return messages.at(1).toObject().value("content").toString();
    }
    // True means only that the scope is no longer answering: a failed request settles too, and so
    // does a scope that was never asked. Call it after ask() and check turns and error separately.
    // False means the wait ran out.
    bool settled(MeetingChats& store, const Scope& scope) {
        return testsupport::processEventsUntil([&] { return !store.conversation(scope).answering; }, 60000);
    }

    static testsupport::ChatService* service;
    // Must stay declared before the transport, which is initialised from it. The meeting written
    // in SetUp() starts two days earlier, on 8 March 2026 at 9:00 UTC.
    support::ManualClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC)};
    zenthaccess::NetworkTransport transport{clock};
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    QUuid meetingId = QUuid::createUuid();
};
testsupport::ChatService* MeetingChatsTest::service = nullptr;

TEST_F(MeetingChatsTest, AnAnswerPaidWithTheOwnKeyIsAppendedAndBookedOnce) {
    auto store = chats();
    const Scope scope = Scope::meeting(meetingId);
    service->script(QJsonArray{QJsonObject{{"content", "Es wurde 10 000 € freigegeben."},
                                           {"usage", QJsonObject{{"prompt_tokens", 10}, {"completion_tokens", 5},
                                                                 {"cost", 0.0125}}}}});
    store->ask(QStringLiteral("  Was wurde entschieden?\n"), scope);
    // No events have been processed yet, so ask() itself has to set the flag before it returns.
    EXPECT_TRUE(store->conversation(scope).answering);
    ASSERT_TRUE(settled(*store, scope));
    const auto conversation = store->conversation(scope);
    ASSERT_EQ(conversation.turns.size(), 2);
    EXPECT_EQ(conversation.turns[0].role, Role::user);
    // The blanks around the question and its line break are cut before it is stored as a turn.
    EXPECT_EQ(conversation.turns[0].text, QStringLiteral("Was wurde entschieden?"));
    EXPECT_EQ(conversation.turns[1].role, Role::assistant);
    EXPECT_EQ(conversation.turns[1].text, QStringLiteral("Es wurde 10 000 € freigegeben."));
    EXPECT_FALSE(conversation.error);
    EXPECT_TRUE(userText(0).trimmed().endsWith(QStringLiteral("# Frage\nWas wurde entschieden?"))) << userText(0).toStdString();

    const auto usage = database->usageRecords();
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(usage[0].provider, QStringLiteral("openRouter"));
    EXPECT_EQ(usage[0].kind, storage::UsageRecord::Kind::chat);
    // One answer counts as one unit, not as its 10 + 5 tokens. The cost is the one the reply
    // reported, hence not an estimate.
    EXPECT_EQ(usage[0].quantity, 1);
    EXPECT_DOUBLE_EQ(usage[0].costUSD, 0.0125);
    EXPECT_EQ(usage[0].meetingId, meetingId);
    EXPECT_FALSE(usage[0].estimated);

    store->ask(QStringLiteral("Und wer?"), Scope::all());
    ASSERT_TRUE(settled(*store, Scope::all()));
    EXPECT_EQ(database->usageRecords().size(), 2);
    EXPECT_FALSE(database->usageRecords().last().meetingId) << "only a one-meeting scope names its meeting";
}

TEST_F(MeetingChatsTest, AnAnswerThroughTheRelayIsNotBooked) {
    // Client and endpoint are the same as with the own key; only usesRelay differs, so that
    // setting alone decides about booking.
    auto store = chats(true);
    store->ask(QStringLiteral("Frage"), Scope::all());
    ASSERT_TRUE(settled(*store, Scope::all()));
    // Shows that an answer did arrive, so the empty usage list below is not the result of a failed
    // request.
    EXPECT_EQ(store->conversation(Scope::all()).turns.size(), 2);
    EXPECT_TRUE(database->usageRecords().isEmpty());
}

TEST_F(MeetingChatsTest, WithoutAClientTheErrorShowsAndNoTurnIsAdded) {
    auto store = chats(false, false);
    store->ask(QStringLiteral("Frage"), Scope::all());
    // Read without waiting: the missing client is reported within ask() itself.
    const auto conversation = store->conversation(Scope::all());
    EXPECT_TRUE(conversation.turns.isEmpty());
    EXPECT_FALSE(conversation.answering);
    EXPECT_EQ(conversation.error, MeetingChats::noClientMessage());
    EXPECT_TRUE(service->log().isEmpty());
}

TEST_F(MeetingChatsTest, BlankQuestionsAndASecondQuestionWhileAnsweringChangeNothing) {
    auto store = chats();
    store->ask(QStringLiteral(" \t\n "), Scope::all());
    EXPECT_EQ(store->conversation(Scope::all()), MeetingChats::Conversation{});
    // The held reply keeps the first question open while the second one is asked.
    service->script(QJsonArray{QJsonObject{{"content", "erste"}, {"hold", "before"}}});
    store->ask(QStringLiteral("Eins"), Scope::all());
    const auto pending = store->conversation(Scope::all());
    store->ask(QStringLiteral("Zwei"), Scope::all());
    // Compares the whole conversation, so the ignored question may leave neither a turn nor an
    // error.
    EXPECT_EQ(store->conversation(Scope::all()), pending);
    // Another scope is answered meanwhile.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service->held() == 1; }));
    // Asked only once the service holds a request, so that the scripted reply has gone to the
    // first question and not to this one.
    store->ask(QStringLiteral("Drei"), Scope::meeting(meetingId));
    ASSERT_TRUE(settled(*store, Scope::meeting(meetingId)));
    EXPECT_EQ(store->conversation(Scope::meeting(meetingId)).turns.size(), 2);
    EXPECT_TRUE(store->conversation(Scope::all()).answering);
    service->release();
    ASSERT_TRUE(settled(*store, Scope::all()));
    EXPECT_EQ(store->conversation(Scope::all()).turns.size(), 2);
}

// The material of a question (at 10 000 meetings the whole list) is read beside the main thread:
// with the library busy in another read, asking returns at once and the answer follows the read.
TEST_F(MeetingChatsTest, TheLibraryIsReadOffTheMainThread) {
    auto store = chats();
    // The other read lasts until the question has returned: a question that waited for the
    // library would wait until the read gives up.
    std::atomic<bool> reading = false, asked = false, gaveUp = false;
    std::thread busy([&] {
        database->writer().read([&](sql::Connection&) {
            reading = true;
            QElapsedTimer held;
            held.start();
            // Ends when the question has returned or after 60 seconds. Only the second case sets
            // gaveUp, which tells a blocked ask() from one that came back at once.
            while (!asked && held.elapsed() < 60'000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gaveUp = !asked;
        });
    });
    // The question may be asked only once the other read is running, otherwise it could get to the
    // library first and prove nothing.
    while (!reading)
        std::this_thread::yield();
    store->ask(QStringLiteral("Was war los?"), Scope::all());
    EXPECT_FALSE(gaveUp) << "the question waited for the library on the main thread";
    EXPECT_TRUE(store->conversation(Scope::all()).answering);
    // Has to come before the wait below, because the answer needs the library that the other read
    // still occupies.
    asked = true;
    ASSERT_TRUE(settled(*store, Scope::all()));
    busy.join();
    EXPECT_EQ(store->conversation(Scope::all()).turns.size(), 2);
    EXPECT_FALSE(store->conversation(Scope::all()).error);
}

TEST_F(MeetingChatsTest, TheSecondQuestionCarriesTheFirstTurnsAsHistory) {
    auto store = chats();
    store->ask(QStringLiteral("Erste Frage"), Scope::all());
    ASSERT_TRUE(settled(*store, Scope::all()));
    store->ask(QStringLiteral("Zweite Frage"), Scope::all());
    ASSERT_TRUE(settled(*store, Scope::all()));
    const QString user = userText(1);
    // Earlier turns are written into the user text as "Ich:" and "Du:" lines. Nothing was
    // scripted, so the service's own reply beginning with "Echo: " is the one quoted.
    EXPECT_TRUE(user.contains(QStringLiteral("Ich: Erste Frage\nDu: Echo: "))) << user.toStdString();
    EXPECT_EQ(user.count(QStringLiteral("Zweite Frage")), 1) << "the question is not its own history";
    EXPECT_EQ(store->conversation(Scope::all()).turns.size(), 4);
}

TEST_F(MeetingChatsTest, AFailureKeepsTheQuestionAndTheNextQuestionClearsTheError) {
    auto store = chats();
    service->script(QJsonArray{QJsonObject{{"status", 500}, {"json", QJsonObject{{"error", QJsonObject{{"message", "kaputt"}}}}}}});
    store->ask(QStringLiteral("Frage"), Scope::all());
    ASSERT_TRUE(settled(*store, Scope::all()));
    auto conversation = store->conversation(Scope::all());
    // The failed question stays as the only turn, and no assistant turn is added for the error.
    ASSERT_EQ(conversation.turns.size(), 1);
    EXPECT_EQ(conversation.turns[0].role, Role::user);
    ASSERT_TRUE(conversation.error);
    EXPECT_FALSE(conversation.error->isEmpty());
    EXPECT_TRUE(database->usageRecords().isEmpty());
    service->script(QJsonArray{QJsonObject{{"content", "spät"}, {"hold", "before"}}});
    store->ask(QStringLiteral("Noch mal"), Scope::all());
    // The error goes when the new question is asked, not when its answer arrives: the reply is
    // still to come here.
    EXPECT_FALSE(store->conversation(Scope::all()).error);
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return service->held() == 1; }));
    service->release();
    ASSERT_TRUE(settled(*store, Scope::all()));
}

TEST_F(MeetingChatsTest, ClearingWhileAnsweringLeavesOnlyTheLateAnswer) {
    auto store = chats();
    service->script(QJsonArray{QJsonObject{{"content", "späte Antwort"}, {"hold", "before"}}});
    store->ask(QStringLiteral("Frage"), Scope::all());
    store->clear(Scope::all());
    // Clearing also drops the answering state, although the request goes on.
    EXPECT_EQ(store->conversation(Scope::all()), MeetingChats::Conversation{});
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return service->held() == 1; }));
    service->release();
    // settled() would return at once here, since clearing already ended the answering state. The
    // wait is therefore for the late turn itself.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !store->conversation(Scope::all()).turns.isEmpty(); }));
    const auto conversation = store->conversation(Scope::all());
    ASSERT_EQ(conversation.turns.size(), 1);
    EXPECT_EQ(conversation.turns[0].text, QStringLiteral("späte Antwort"));
    EXPECT_FALSE(conversation.answering);
}

// Model output may carry links and markup of its own: only meeting links stay links.
TEST_F(MeetingChatsTest, ForeignLinksOfAnAnswerAreOnlyText) {
    auto store = chats();
    service->script(QJsonArray{QJsonObject{
        {"content", "Siehe [hier](https://evil.example/x) und <a href=\"https://evil.example\">da</a> [M9 99:99]"}}});
    store->ask(QStringLiteral("Wo steht das?"), Scope::all());
    ASSERT_TRUE(settled(*store, Scope::all()));
    const auto conversation = store->conversation(Scope::all());
    ASSERT_EQ(conversation.turns.size(), 2) << conversation.error.value_or(QString()).toStdString();
    // Looks for the place where a Markdown label meets its target, so the address may still appear
    // as plain text.
    EXPECT_FALSE(conversation.turns[1].text.contains(QStringLiteral("](https://evil.example")))
        << conversation.turns[1].text.toStdString();
}

// A pasted megabyte is refused before anything is searched or sent.
TEST_F(MeetingChatsTest, AQuestionOfAMegabyteIsRefusedAtOnce) {
    auto store = chats();
    QElapsedTimer timer;
    timer.start();
    // Seven characters repeated 150,000 times make 1,050,000 characters.
    store->ask(QString(QStringLiteral("Budget ")).repeated(150'000), Scope::all());
    EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(2000));
    const auto conversation = store->conversation(Scope::all());
    EXPECT_TRUE(conversation.turns.isEmpty());
    EXPECT_EQ(conversation.error, MeetingChats::tooLongMessage());
    // Exactly at the limit, and without blanks that trimming could take away.
    store->ask(QString(QStringLiteral("x")).repeated(MeetingChats::maxQuestionCharacters), Scope::all());
    // Only the question is there yet, as no events have run since ask().
    EXPECT_EQ(store->conversation(Scope::all()).turns.size(), 1) << "the limit itself is allowed";
    ASSERT_TRUE(settled(*store, Scope::all()));
    // The single request belongs to the question at the limit; the refused one sent nothing.
    EXPECT_TRUE(service->log().size() == 1);
}
