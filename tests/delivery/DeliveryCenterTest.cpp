/*
 * Runs a DeliveryCenter end to end against a local HTTP receiver, with a manual clock in place of
 * real waiting and a delivery.json in a temporary directory. The fixture builds centers over one
 * shared file, keychain, transport and clock, so a test can destroy a center and make another to
 * play a restart. A typical test adds a target, scripts the receiver's answers for its path,
 * queues a meeting, lets the event loop run, and then compares the center's delivery list with the
 * requests the receiver logged. Time moves when a test advances the clock, so retries, timeouts
 * and delayed writes need an advance followed by event processing. New deliveries are expected at
 * the front of the list, and the waiting helper relies on that.
 */
#include "Delivery/DeliveryCenter.h"
#include "Delivery/WebhookSignature.h"
#include "Platform/LibsecretBackend.h"
#include "Receiver.h"
#include "SessionServices.h"
#include "Storage/Keychain/Keychain.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

using namespace delivery;
using namespace std::chrono_literals;

namespace {

// Holds what outlives a single center. Centers capture this fixture in their source callback and
// log connection, so each test keeps its center in a local pointer that dies before the fixture
// does.
class DeliveryCenterTest : public testsupport::SecretServiceTest {
protected:
    void SetUp() override {
        SecretServiceTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone. Without this check the
        // receiver and the keychain would still be set up for a test that will not run.
        if (IsSkipped()) return;
        QString error;
        ASSERT_TRUE(receiver.start(&error)) << error.toStdString();
        // QSettings outlives a test run, so the value is written each time instead of relying on
        // what an earlier run left behind.
        QSettings().setValue(QStringLiteral("shareFooterEnabled"), false);
        keychain = std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>());
        transport = std::make_shared<NetworkDeliveryTransport>(clock);
    }

    // Builds a center on the same file path, keychain service and transport at each call. Calling
    // it again after the previous center is gone therefore acts as the next start of the program.
    // The Notion base address also points at the receiver, so Notion requests stay local.
    std::unique_ptr<DeliveryCenter> makeCenter() {
        auto made = std::make_unique<DeliveryCenter>(
            dir.file("delivery.json"), storage::KeychainStore(QStringLiteral("veskara.test"), keychain), transport,
            QStringLiteral("veskara 1.0 (7)"), DeliveryRequest::retryDelays, QUrl(receiver.url("/v1/")),
            [this](const QUuid& meetingId, const DeliveryTarget& target, const QUuid& deliveryId)
                -> std::optional<DeliveryCenter::SourceAnswer> {
                // Counted before the lookup, so a question about an unknown meeting counts too.
                // The test for test sends uses the number to show that they never ask for a
                // meeting.
                ++sourceCalls;
                // An id missing from the map plays a meeting that no longer exists.
                if (!meetings.contains(meetingId)) return std::nullopt;
                MeetingPayload::Meeting m;
                m.id = meetingId;
                m.title = meetings.value(meetingId);
                m.startedAt = clock.now();
                // The name holds characters that are markup for Slack. AnswersAndFailuresByKind
                // expects them escaped in the Slack body and unchanged in the Teams body.
                m.participants = {{QStringLiteral("<!channel> & Ana"), {}, {}, {}, false}};
                // The slashes matter: a test searches the raw request body for this address, so
                // JSON that wrote them as \/ would not match.
                m.summaryMarkdown = QStringLiteral("Siehe https://example.com/a/b");
                (void)target;
                return DeliveryCenter::SourceAnswer{
                    MeetingPayload(MeetingPayload::Event::meetingSummarized, deliveryId, clock.now(), "app", m),
                    std::nullopt};
            },
            clock);
        // There is no context object, so the connection lasts as long as the center. The lambda
        // writes into the fixture, which must still exist whenever the center logs.
        QObject::connect(made.get(), &DeliveryCenter::logged, [this](const QString& line) { logLines << line; });
        return made;
    }

    // Adds a target whose address is a path on the receiver. The signing secret can be read back
    // only once the target is added, so it is handed to the receiver afterwards; with it the
    // receiver can judge a signature as valid. Give each target its own path, since scripts,
    // secrets and request lookups all go by path.
    DeliveryTarget addTarget(DeliveryCenter& center, DeliveryTarget::Kind kind, const QString& path) {
        DeliveryTarget target;
        target.id = QUuid::createUuid();
        target.kind = kind;
        target.name = QStringLiteral("Ziel ") + path;
        target.createdAt = clock.now();
        center.add(target, receiver.url(path));
        // Taken from the center and not from the local variable, because adding fills in fields
        // such as the host. This relies on new targets going to the end of the list.
        const DeliveryTarget added = center.targets().last();
        if (kind == DeliveryTarget::Kind::webhook) receiver.secret(path, center.secret(added));
        return added;
    }

    // Registers the meeting with the source callback before anything is queued for it; an id made
    // elsewhere would be answered as a meeting that is gone.
    QUuid newMeeting(const QString& title = QStringLiteral("Planung")) {
        const QUuid id = QUuid::createUuid();
        meetings.insert(id, title);
        return id;
    }

    // Lets the event loop run until the delivery has the number of attempts and is not running.
    const Delivery& settle(DeliveryCenter& center, int attempts, int timeoutMs = 60000) {
        // Looks at the front of the list, which is the newest delivery. Call it before queueing
        // another, or it follows the wrong one. The result refers to the entry in the center's
        // list, so read it before that list changes.
        const bool done = testsupport::processEventsUntil(
            [&] {
                const Delivery& d = center.deliveries().first();
                // Both halves are needed: a delivery waiting for its retry already has attempts
                // and is not running, while one whose next attempt is on the wire has the old
                // count. A higher count than asked for also ends the wait, so callers that care
                // compare the exact number.
                return d.attempts >= attempts && !center.running().contains(d.id);
            },
            timeoutMs);
        // A timeout is recorded but does not stop the test, so the caller's checks then run on an
        // unfinished delivery. The number printed here tells how far it got.
        EXPECT_TRUE(done) << "attempts " << center.deliveries().first().attempts;
        // An answer posts the queue's next walk, which sets the retry timer; the test's clock must
        // not move on before it ran.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return center.deliveries().first();
    }

    // Returns a snapshot in the order of the receiver's log, with the path matched exactly. Call
    // it again to see later requests.
    QJsonArray requestsTo(const QString& path) {
        QJsonArray found;
        for (const QJsonValue& entry : receiver.log())
            if (entry.toObject()["path"] == path) found.append(entry);
        return found;
    }

    // Members are destroyed in reverse order, so the transport goes before the receiver and the
    // clock it was made with, and the directory goes last.
    testsupport::TempDir dir;
    // Starts at 2023-11-14T22:13:20Z and stands still until a test advances it. The expected
    // expiry in the attachment test is seven days after this moment.
    support::ManualClock clock{QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)};
    deliverytest::Receiver receiver;
    std::shared_ptr<storage::Keychain> keychain;
    std::shared_ptr<DeliveryTransport> transport;
    QHash<QUuid, QString> meetings;
    QStringList logLines;
    int sourceCalls = 0;
};

} // namespace

TEST_F(DeliveryCenterTest, RetriesOnTheScheduleWithTheSameSignedDelivery) {
    auto center = makeCenter();
    const DeliveryTarget target = addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/a");
    receiver.script("/hook/a", QJsonArray{QJsonObject{{"status", 500}}, QJsonObject{{"status", 500}},
                                          QJsonObject{{"status", 500}}, QJsonObject{{"status", 500}},
                                          QJsonObject{{"status", 200}}});
    center->meetingSummarized(newMeeting(), std::nullopt, {});
    // Seconds to wait after attempts 1 to 4. Five attempts have four gaps, which add up to 4350
    // seconds on the manual clock.
    const QList<double> waits = {30, 120, 600, 3600};
    for (int attempt = 1; attempt <= 5; ++attempt) {
        const Delivery& d = settle(*center, attempt);
        ASSERT_EQ(d.attempts, attempt);
        // The fifth answer is the success, and waits has no fifth entry: going on would read past
        // its end.
        if (attempt == 5) break;
        EXPECT_EQ(d.status, Delivery::Status::waiting);
        EXPECT_EQ(d.statusCode, 500);
        EXPECT_EQ(d.problem, QStringLiteral("HTTP 500"));
        // Not a moment early.
        clock.advance(std::chrono::milliseconds(qint64(waits[attempt - 1] * 1000) - 100));
        QCoreApplication::processEvents();
        // After the first attempt the clock has moved 29.9 of 30 seconds, so the count must still
        // be 1. The remaining 100 ms then make the retry due, and the next settle picks it up.
        EXPECT_EQ(center->deliveries().first().attempts, attempt);
        clock.advance(100ms);
    }
    const Delivery& sent = center->deliveries().first();
    EXPECT_EQ(sent.status, Delivery::Status::sent);
    EXPECT_EQ(sent.statusCode, 200);
    // Success must clear what the four refusals left behind: neither the last error text nor a
    // planned retry may remain.
    EXPECT_FALSE(sent.problem || sent.nextAttemptAt);

    const QJsonArray requests = requestsTo("/hook/a");
    ASSERT_EQ(requests.size(), 5);
    for (const QJsonValue& r : requests) {
        const QJsonObject request = r.toObject();
        const QJsonObject headers = request["headers"].toObject();
        // Every attempt must be signed, retries included. The receiver judges this with the secret
        // that addTarget gave it.
        EXPECT_EQ(request["signature"].toString(), QStringLiteral("valid"));
        // All five requests carry the same id, in upper case and without braces. That is how a
        // receiver can tell a retry from a new delivery.
        EXPECT_EQ(headers["Veskara-Delivery"].toString(), sent.id.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(headers["Veskara-Event"].toString(), QStringLiteral("meeting.summarized"));
        EXPECT_EQ(headers["User-Agent"].toString(), QStringLiteral("veskara 1.0 (7)"));
        EXPECT_EQ(headers["Content-Type"].toString(), QStringLiteral("application/json; charset=utf-8"));
        EXPECT_TRUE(request["body"].toString().contains("https://example.com/a/b"));
    }
    // One line per attempt, so five answers give five lines, the first four reporting a wait and
    // the last the success.
    ASSERT_EQ(logLines.size(), 5);
    EXPECT_TRUE(logLines[0].endsWith(QStringLiteral("attempt 1 → waiting 500")));
    EXPECT_TRUE(logLines[4].endsWith(QStringLiteral("attempt 5 → sent 200")));
    // The log may describe a delivery, but the target's address must not appear in it.
    for (const QString& line : logLines) EXPECT_FALSE(line.contains(receiver.url("")));
    (void)target;
}

TEST_F(DeliveryCenterTest, AnswersAndFailuresByKind) {
    auto center = makeCenter();
    struct Case {
        DeliveryTarget::Kind kind;
        QString path;
        QJsonObject answer;
        Delivery::Status status;
        // An empty text means that no problem is expected. An asterisk accepts any text, as long
        // as there is one; the dropped connection uses it.
        QString problem;
    } cases[] = {
        {DeliveryTarget::Kind::webhook, "/hook/404", {{"status", 404}}, Delivery::Status::failed, "HTTP 404"},
        {DeliveryTarget::Kind::webhook, "/hook/429", {{"status", 429}}, Delivery::Status::waiting, "HTTP 429"},
        {DeliveryTarget::Kind::webhook, "/hook/201", {{"status", 201}}, Delivery::Status::sent, QString()},
        // A redirect is the answer: notes never follow it elsewhere.
        {DeliveryTarget::Kind::webhook, "/hook/307", {{"status", 307}, {"location", "/hook/elsewhere"}}, Delivery::Status::failed, "HTTP 307"},
        {DeliveryTarget::Kind::webhook, "/hook/drop", {{"drop", true}}, Delivery::Status::waiting, QString("*")},
        // The receiver said yes: an endless body after it must not bring the notes again.
        {DeliveryTarget::Kind::webhook, "/hook/big", {{"big", true}}, Delivery::Status::sent, QString()},
        {DeliveryTarget::Kind::webhook, "/hook/bigrefusal", {{"big", true}, {"status", 503}}, Delivery::Status::waiting,
         "HTTP 503"},
        {DeliveryTarget::Kind::slack, "/slack/410", {{"status", 410}}, Delivery::Status::failed,
         "Slack-Webhook ungültig oder gelöscht"},
        {DeliveryTarget::Kind::slack, "/slack/ok", {{"status", 200}}, Delivery::Status::sent, QString()},
        {DeliveryTarget::Kind::teams, "/teams/400", {{"status", 400}}, Delivery::Status::failed,
         "Teams hat die Nachricht abgelehnt"},
        {DeliveryTarget::Kind::teams, "/teams/ok", {{"status", 202}}, Delivery::Status::sent, QString()},
    };
    // The clock stands still throughout the loop, so deliveries left waiting by 429, 503 or a
    // dropped connection do not come due and add requests while later cases run.
    for (const auto& c : cases) {
        const DeliveryTarget target = addTarget(*center, c.kind, c.path);
        receiver.script(c.path, QJsonArray{c.answer});
        center->sendNow(newMeeting(QStringLiteral("Meeting <b> & \"x\"")));
        // Only this target is enabled for this send.
        DeliveryTarget off = target;
        // Switched off after queueing, and the order matters. The delivery already made still goes
        // out, while the sendNow of the next case makes none for this target. Switched off first,
        // this case would have no delivery to look at.
        off.enabled = false;
        center->update(off);
        const Delivery& d = settle(*center, 1, 20000);
        EXPECT_EQ(d.status, c.status) << c.path.toStdString();
        if (c.problem == "*")
            EXPECT_TRUE(d.problem) << c.path.toStdString();
        else
            EXPECT_EQ(d.problem.value_or(QString()), c.problem) << c.path.toStdString();
        const QJsonArray requests = requestsTo(c.path);
        // Qt sends a request once more when a kept-alive connection closes before any answer: the
        // same delivery again, which the receiver recognises by its id.
        ASSERT_EQ(requests.size(), c.path == "/hook/drop" ? requests.size() : 1) << c.path.toStdString();
        ASSERT_GE(requests.size(), 1);
        // Repeated requests must carry the id of the first. Slack requests have no such header, as
        // the end of the test checks, so for them both sides are equally empty.
        for (const QJsonValue& r : requests)
            EXPECT_EQ(r.toObject()["headers"].toObject()["Veskara-Delivery"],
                      requests[0].toObject()["headers"].toObject()["Veskara-Delivery"]);
        EXPECT_EQ(requests[0].toObject()["problems"].toArray(), QJsonArray()) << c.path.toStdString();
    }
    EXPECT_EQ(requestsTo("/hook/elsewhere").size(), 0);
    // Slack got the names escaped, Teams as they are.
    EXPECT_TRUE(requestsTo("/slack/ok")[0].toObject()["body"].toString().contains("&lt;!channel&gt; &amp; Ana"));
    EXPECT_TRUE(requestsTo("/teams/ok")[0].toObject()["body"].toString().contains("<!channel> & Ana"));
    EXPECT_FALSE(requestsTo("/slack/ok")[0].toObject()["headers"].toObject().contains("Veskara-Delivery"));
}

TEST_F(DeliveryCenterTest, AReceiverThatNeverAnswersTimesOutOnTheClock) {
    auto center = makeCenter();
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/hang");
    receiver.script("/hook/hang", QJsonArray{QJsonObject{{"hold", true}}});
    center->sendNow(newMeeting());
    // Wait until the request has arrived before moving the clock. Advanced earlier, the 29 seconds
    // could pass before the send began, and the timeout would be measured from the wrong moment.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return requestsTo("/hook/hang").size() == 1; }));
    clock.advance(29s);
    QCoreApplication::processEvents();
    // An attempt is counted when it ends, so a request still open after 29 seconds leaves the
    // count at 0. One more second reaches the limit of 30.
    EXPECT_EQ(center->deliveries().first().attempts, 0);
    clock.advance(1s);
    const Delivery& d = settle(*center, 1);
    EXPECT_EQ(d.problem, QStringLiteral("Zeitüberschreitung"));
    EXPECT_EQ(d.status, Delivery::Status::waiting);
    // Lets go of the held answer, so the receiver is not torn down with a request still open.
    receiver.release();
}

TEST_F(DeliveryCenterTest, KilledDuringASendTheNextStartSendsTheSameDelivery) {
    auto center = makeCenter();
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/k");
    // The first answer is held, so the first center dies with its request open. The second is for
    // the request the restarted center sends.
    receiver.script("/hook/k", QJsonArray{QJsonObject{{"hold", true}}, QJsonObject{{"status", 200}}});
    const QUuid meeting = newMeeting();
    center->meetingSummarized(meeting, std::nullopt, {});
    // Copied before the center is destroyed, because the list it comes from goes with it.
    const QUuid id = center->deliveries().first().id;
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return requestsTo("/hook/k").size() == 1; }));
    center.reset(); // the process ends while the receiver holds the answer
    // A new process has no open connections, so the restarted center gets a transport of its own
    // instead of the one that carried the interrupted request.
    transport = std::make_shared<NetworkDeliveryTransport>(clock);
    auto restarted = makeCenter();
    ASSERT_EQ(restarted->deliveries().size(), 1);
    const Delivery& d = settle(*restarted, 1);
    EXPECT_EQ(d.id, id);
    EXPECT_EQ(d.status, Delivery::Status::sent);
    const QJsonArray requests = requestsTo("/hook/k");
    // The receiver sees the delivery twice. After a kill the center cannot know whether the first
    // request was taken, so it sends again under the same id and leaves it to the receiver to drop
    // the duplicate.
    ASSERT_EQ(requests.size(), 2);
    const QString header = id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(requests[0].toObject()["headers"].toObject()["Veskara-Delivery"].toString(), header);
    EXPECT_EQ(requests[1].toObject()["headers"].toObject()["Veskara-Delivery"].toString(), header);
    receiver.release();
}

TEST_F(DeliveryCenterTest, TargetsSecretsAndRemoval) {
    auto center = makeCenter();
    DeliveryTarget slack;
    slack.id = QUuid::createUuid();
    slack.kind = DeliveryTarget::Kind::slack;
    // The address is refused for a Slack target. The refusal must leave nothing behind, so neither
    // a target nor a stored address may exist afterwards.
    EXPECT_THROW(center->add(slack, QStringLiteral("https://hooks.example.com/x")), DeliveryURLError);
    EXPECT_TRUE(center->targets().isEmpty());
    EXPECT_EQ(center->url(slack), QString());

    const DeliveryTarget hook = addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/r");
    EXPECT_EQ(center->secret(hook).size(), 49);
    EXPECT_EQ(hook.host, QStringLiteral("127.0.0.1"));
    const QString before = center->secret(hook);
    // The receiver still holds the earlier secret. That does not matter here, since the secret is
    // deleted before the first send.
    center->renewSecret(hook);
    EXPECT_NE(center->secret(hook), before);

    // A webhook without a secret goes out unsigned.
    storage::KeychainStore(QStringLiteral("veskara.test"), keychain).setValue(std::nullopt, hook.secretAccount());
    // The secret was deleted through a second store on the same keychain and service name, without
    // telling the center. An absent signature therefore shows that the center looks the secret up
    // when it sends.
    center->sendNow(newMeeting());
    settle(*center, 1);
    EXPECT_EQ(requestsTo("/hook/r")[0].toObject()["signature"].toString(), QStringLiteral("absent"));

    // Removed before its turn: no request, no attempt.
    center->setQueueRunning(false);
    // With the queue halted the delivery cannot leave before its target is removed. A running
    // queue might already have sent it.
    center->sendNow(newMeeting());
    center->remove(hook);
    center->setQueueRunning(true);
    // No events are processed before these checks, so the delivery must be failed within the calls
    // above and not on a later pass of the queue.
    const Delivery& removed = center->deliveries().first();
    EXPECT_EQ(removed.status, Delivery::Status::failed);
    EXPECT_EQ(removed.problem, QStringLiteral("Ziel entfernt"));
    EXPECT_EQ(removed.attempts, 0);
    QCoreApplication::processEvents();
    // Still the one unsigned request from before; the removed target got no other.
    EXPECT_EQ(requestsTo("/hook/r").size(), 1);
    EXPECT_EQ(center->url(hook), QString());
    // A retry of a delivery whose target is gone does nothing.
    const int count = center->deliveries().size();
    center->retry(removed);
    EXPECT_EQ(center->deliveries().size(), count);
}

TEST_F(DeliveryCenterTest, TestSendsAreNeverWaitingAndTheQueueLeavesThemAlone) {
    auto center = makeCenter();
    const DeliveryTarget hook = addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/t");
    // The answer is a 503 that is held back until release, which keeps the test send on the wire
    // while the scheduler works on something else.
    receiver.script("/hook/t", QJsonArray{QJsonObject{{"status", 503}, {"hold", true}}});
    DeliveryTarget off = hook;
    off.enabled = false;
    // A test must go out even though its target is switched off. Being off also keeps the meeting
    // queued below away from this path, so every request seen here belongs to a test.
    center->update(off);
    std::optional<Delivery> result;
    center->sendTest(off, [&](Delivery d) { result = d; });
    // Read straight after the call: the test's delivery is already at the front of the list, and
    // the meeting queued next will push it back.
    const QUuid testId = center->deliveries().first().id;
    // Another queueing while the test is on the wire makes a scheduler pass.
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/other");
    center->sendNow(newMeeting());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return requestsTo("/hook/other").size() == 1; }));
    QCoreApplication::processEvents();
    for (const Delivery& d : center->deliveries())
        if (d.id == testId) {
            // Still the test's own: not given up as a meeting that is gone.
            EXPECT_EQ(d.status, Delivery::Status::waiting);
            EXPECT_FALSE(d.problem);
        }
    receiver.release();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->id, testId);
    // An ordinary webhook delivery would go on waiting after a 503, as /hook/bigrefusal shows. A
    // test ends with its first answer, so that the person who started it gets a result.
    EXPECT_EQ(result->status, Delivery::Status::failed);
    EXPECT_EQ(result->problem, QStringLiteral("HTTP 503"));
    EXPECT_EQ(result->attempts, 1);
    // A test belongs to no meeting. A scheduler that looked one up for it would find nothing and
    // give it up, which the loop above rules out.
    EXPECT_FALSE(result->meetingId);
    const QJsonArray tests = requestsTo("/hook/t");
    ASSERT_EQ(tests.size(), 1);
    EXPECT_EQ(tests[0].toObject()["headers"].toObject()["Veskara-Event"].toString(), QStringLiteral("test"));
    // The single question came from the meeting sent to the other target; the test asked for none.
    EXPECT_EQ(sourceCalls, 1);
    // A retry of the test sends a new test.
    receiver.script("/hook/t", QJsonArray{QJsonObject{{"status", 200}}});
    // The target is still switched off, and the retry must go out all the same, again as a test
    // event.
    center->retry(*result);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return requestsTo("/hook/t").size() == 2; }));
    EXPECT_EQ(requestsTo("/hook/t")[1].toObject()["headers"].toObject()["Veskara-Event"].toString(),
              QStringLiteral("test"));
}

TEST_F(DeliveryCenterTest, NotionLinkResolvesAndMeetingsBecomePages) {
    auto center = makeCenter();
    const QString db = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString ds = QStringLiteral("fedcba98-7654-3210-fedc-ba9876543210");
    const QJsonObject title{{"plain_text", "Protokolle"}};
    const QJsonObject source{{"id", ds}};
    const QJsonObject database{{"title", QJsonArray{title}}, {"data_sources", QJsonArray{source}}};
    // The id comes from the link without dashes and is asked for in groups of 8-4-4-4-12, so
    // 0123456789abcdef0123456789abcdef becomes this path. The answer names a data source, whose id
    // leads to the second request.
    receiver.script("/v1/databases/01234567-89ab-cdef-0123-456789abcdef",
                    QJsonArray{QJsonObject{{"status", 200}, {"body", database}}});
    const QJsonObject titleProperty{{"type", "title"}};
    // The title column can have any name, so it has to be found by its type. Here that gives
    // "Thema", which the page sent later must use as its property.
    const QJsonObject properties{{"Thema", titleProperty}};
    const QJsonObject sourceBody{{"properties", properties}};
    receiver.script("/v1/data_sources/" + ds, QJsonArray{QJsonObject{{"status", 200}, {"body", sourceBody}}});
    std::optional<NotionDestination> destination;
    center->notionDestination(QStringLiteral("secret_abc"), "https://www.notion.so/t/Protokolle-" + db,
                              [&](auto outcome) {
                                  // A failed assertion in here leaves only the lambda. The
                                  // destination then stays empty, and the wait below is what stops
                                  // the test.
                                  ASSERT_TRUE(outcome.ok());
                                  destination = outcome.value();
                              });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return destination.has_value(); }));
    EXPECT_EQ(*destination, (NotionDestination{ds, true, QStringLiteral("Thema"), QStringLiteral("Protokolle")}));

    // An id from an answer that is not an id never reaches a path.
    const QJsonObject badSource{{"id", "../../pages"}};
    const QJsonObject badDatabase{{"data_sources", QJsonArray{badSource}}};
    receiver.script("/v1/databases/01234567-89ab-cdef-0123-456789abcdee",
                    QJsonArray{QJsonObject{{"status", 200}, {"body", badDatabase}}});
    std::optional<DeliveryError> refused;
    // A bare id is accepted as well as a full link. This one differs from the first in its last
    // digit, so it gets its own scripted answer.
    center->notionDestination(QStringLiteral("secret_abc"), QStringLiteral("0123456789abcdef0123456789abcdee"),
                              [&](auto outcome) { refused = outcome.problem(); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return refused.has_value(); }));
    EXPECT_EQ(NotionAPI::message(*refused), QStringLiteral("Die Antwort von Notion war nicht lesbar."));

    DeliveryTarget notion;
    notion.id = QUuid::createUuid();
    // The kind is set wrongly on purpose: addNotion must store the target as a Notion target
    // whatever the caller filled in.
    notion.kind = DeliveryTarget::Kind::webhook;
    notion.name = QStringLiteral("Notion");
    notion.notion = destination;
    center->addNotion(notion, QStringLiteral("secret_abc"));
    EXPECT_EQ(center->targets().last().kind, DeliveryTarget::Kind::notion);
    // The target shows Notion's real host, although the requests go to the receiver through the
    // base address given in makeCenter.
    EXPECT_EQ(center->targets().last().host, QStringLiteral("api.notion.com"));
    receiver.script("/v1/pages", QJsonArray{QJsonObject{{"status", 200}}});
    center->sendNow(newMeeting());
    const Delivery& d = settle(*center, 1);
    EXPECT_EQ(d.status, Delivery::Status::sent);
    const QJsonObject page = requestsTo("/v1/pages")[0].toObject();
    EXPECT_EQ(page["headers"].toObject()["Authorization"].toString(), QStringLiteral("Bearer secret_abc"));
    const QJsonObject body = QJsonDocument::fromJson(page["body"].toString().toUtf8()).object();
    EXPECT_EQ(body["parent"].toObject()["data_source_id"].toString(), ds);
    EXPECT_TRUE(body["properties"].toObject().contains("Thema"));

    // A token with a line break inside never goes into a header.
    center->setNotionToken(QStringLiteral("secret\nInjected: 1"), center->targets().last());
    center->sendNow(newMeeting());
    const Delivery& broken = settle(*center, 1);
    // The unusable token counts as no connection at all. The attempt is recorded, but the number
    // of page requests stays at 1.
    EXPECT_EQ(broken.problem, QStringLiteral("Nicht verbunden"));
    EXPECT_EQ(requestsTo("/v1/pages").size(), 1);
}

TEST_F(DeliveryCenterTest, AFailingSaveKeepsTheListsAndLogs) {
    auto center = makeCenter();
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/s");
    // The file's place becomes a folder: every write fails.
    QFile::remove(dir.file("delivery.json"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("delivery.json"));
    center->sendNow(newMeeting());
    // Only the start of the line is compared, because the rest depends on why the write failed.
    EXPECT_TRUE(std::any_of(logLines.cbegin(), logLines.cend(),
                            [](const QString& l) { return l.startsWith("delivery file not saved: "); }));
    EXPECT_EQ(center->deliveries().size(), 1);
    // The delivery is still sent while nothing can be saved: the lists in memory are what the
    // queue works from.
    settle(*center, 1);
    ASSERT_TRUE(QDir(dir.file("delivery.json")).removeRecursively());
    // With the folder gone, queueing writes the file again. It must hold the whole list and not
    // just the new entry, so the first delivery appears on disk too.
    center->sendNow(newMeeting());
    const DeliveryFile file = DeliveryFile::load(dir.file("delivery.json"));
    EXPECT_EQ(file.deliveries.size(), 2);
    // The newest is at the front, so the last entry is the delivery sent while saving failed. Its
    // result was kept in memory and reaches the disk with this write.
    EXPECT_EQ(file.deliveries.last().status, Delivery::Status::sent);
}

TEST_F(DeliveryCenterTest, ALongQueueRunsABoundedNumberPerTargetAndOthersStillGo) {
    auto center = makeCenter();
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/stuck");
    receiver.script("/hook/stuck", QJsonArray{QJsonObject{{"hold", true}}});
    // Three times the limit, so that two thirds must stay queued while the first share is held by
    // the receiver.
    const int queued = 3 * DeliveryCenter::perTargetRuns;
    for (int i = 0; i < queued; ++i) center->meetingSummarized(newMeeting(), std::nullopt, {});
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return center->running().size() == DeliveryCenter::perTargetRuns; }, 10000));
    // The stuck target holds its share; a second target is not queued behind it.
    DeliveryTarget stuck = center->targets().first();
    // Switched off so that the next meeting makes a delivery for the second target alone. Those
    // already queued for the first target stay in the queue.
    stuck.enabled = false;
    center->update(stuck);
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/free");
    receiver.script("/hook/free", QJsonArray{QJsonObject{{"status", 200}}});
    center->meetingSummarized(newMeeting(), std::nullopt, {});
    const QUuid freeId = center->deliveries().first().id;
    // Either condition proves that the second target was not blocked: its delivery may be running,
    // or may already have been answered between two looks.
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return center->running().contains(freeId) || center->deliveries().first().attempts > 0; }, 10000));
    // The held share of the first target plus the one delivery of the second is the most that may
    // run.
    EXPECT_LE(center->running().size(), DeliveryCenter::perTargetRuns + 1);
    receiver.release();
    // Releasing frees the requests already held; the new script answers the deliveries that were
    // still queued.
    receiver.script("/hook/stuck", QJsonArray{QJsonObject{{"status", 200}}});
    // Every delivery must end as sent, including those queued before their target was switched
    // off. The count below makes sure none was dropped on the way.
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] {
            return std::all_of(center->deliveries().cbegin(), center->deliveries().cend(),
                               [](const Delivery& d) { return d.status == Delivery::Status::sent; });
        },
        30000));
    EXPECT_EQ(center->deliveries().size(), queued + 1);
}

TEST_F(DeliveryCenterTest, AnswersInOneSecondShareAWriteAndTheLastOneStillLands) {
    auto center = makeCenter();
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/many");
    receiver.script("/hook/many", QJsonArray{QJsonObject{{"status", 200}}});
    const int queued = 20;
    for (int i = 0; i < queued; ++i) center->meetingSummarized(newMeeting(), std::nullopt, {});
    const auto sentIn = [](const QList<Delivery>& deliveries) {
        return std::count_if(deliveries.cbegin(), deliveries.cend(),
                             [](const Delivery& d) { return d.status == Delivery::Status::sent; });
    };
    // This counts the list in memory, where all twenty results are known before the file has
    // caught up.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return sentIn(center->deliveries()) == queued; }, 20000));
    // The clock stands still: answers after the first write wait for the interval to pass.
    QCoreApplication::processEvents();
    // How many results the first write catches depends on timing, so the check asks only for fewer
    // than all twenty.
    EXPECT_LT(sentIn(DeliveryFile::load(dir.file("delivery.json")).deliveries), queued);
    clock.advance(DeliveryCenter::writeInterval);
    QCoreApplication::processEvents();
    EXPECT_EQ(sentIn(DeliveryFile::load(dir.file("delivery.json")).deliveries), queued);

    // A centre that goes away writes what it still holds.
    receiver.script("/hook/many", QJsonArray{QJsonObject{{"status", 404}}});
    // This answer arrives without another move of the clock, so its result is still held back when
    // the center is destroyed. Finding it as failed on disk shows that the destructor wrote it.
    center->meetingSummarized(newMeeting(), std::nullopt, {});
    settle(*center, 1);
    center.reset();
    const DeliveryFile file = DeliveryFile::load(dir.file("delivery.json"));
    ASSERT_EQ(file.deliveries.size(), queued + 1);
    EXPECT_EQ(file.deliveries.first().status, Delivery::Status::failed);
}

// The links come late, as an upload's do; only the target that takes attachments waits for them
// and carries them, the other goes out without asking.
TEST_F(DeliveryCenterTest, AttachmentLinksGoOnlyIntoThePayloadsOfTargetsThatTakeThem) {
    auto center = makeCenter();
    QList<QUuid> asked;
    const QDateTime expires = QDateTime::fromSecsSinceEpoch(1700604800, Qt::UTC);
    // Replies from a timer after this function has returned, so the reply and the expiry are
    // captured by value.
    center->attachmentLinks = [&](const QUuid& meetingId, std::function<void(QList<MeetingPayload::Attachment>)> reply) {
        asked << meetingId;
        QTimer::singleShot(20, [reply, expires] {
            reply({{QStringLiteral("angebot.pdf"), 1234, QStringLiteral("application/pdf"),
                    QUrl(QStringLiteral("https://dl.example/a?sig=x y")), expires, {}},
                   {QStringLiteral("weg.pdf"), 0, {}, {}, {}, QStringLiteral("Hochladen fehlgeschlagen")}});
        });
    };
    // Built by hand because addTarget has no parameter for attachments. The secret is passed on
    // after adding, as it is there.
    DeliveryTarget with;
    with.id = QUuid::createUuid();
    with.name = QStringLiteral("Mit Anhängen");
    with.includeAttachments = true;
    with.createdAt = clock.now();
    center->add(with, receiver.url("/hook/with"));
    receiver.secret("/hook/with", center->secret(center->targets().last()));
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/without");

    const QUuid meeting = newMeeting();
    center->meetingSummarized(meeting, std::nullopt, {});
    // Both deliveries have to be looked at, while settle would follow only the one at the front.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            if (center->deliveries().size() != 2) return false;
            for (const Delivery& d : center->deliveries())
                if (d.status != Delivery::Status::sent) return false;
            return true;
        },
        10000));
    // One question for two targets: the target without attachments causes none.
    EXPECT_EQ(asked, QList<QUuid>{meeting});

    const QJsonArray withRequests = requestsTo("/hook/with");
    ASSERT_EQ(withRequests.size(), 1);
    const QJsonObject sent =
        QJsonDocument::fromJson(withRequests[0].toObject()["body"].toString().toUtf8()).object()["meeting"].toObject();
    const QJsonArray attachments = sent["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 2);
    // Objects are compared whole, so an extra key fails too. The space in the address is sent as
    // %20, and 1700604800 is written as a UTC time, seven days after the clock's start.
    EXPECT_EQ(attachments[0].toObject(), (QJsonObject{{"name", "angebot.pdf"},
                                                      {"size", 1234},
                                                      {"type", "application/pdf"},
                                                      {"url", "https://dl.example/a?sig=x%20y"},
                                                      {"expiresAt", "2023-11-21T22:13:20Z"}}));
    // A failed upload is still listed, with its problem. Type, address and expiry are left out
    // instead of sent empty, while the size stays even at 0.
    EXPECT_EQ(attachments[1].toObject(),
              (QJsonObject{{"name", "weg.pdf"}, {"size", 0}, {"problem", "Hochladen fehlgeschlagen"}}));
    EXPECT_EQ(withRequests[0].toObject()["signature"].toString(), QStringLiteral("valid"));

    const QJsonArray withoutRequests = requestsTo("/hook/without");
    ASSERT_EQ(withoutRequests.size(), 1);
    const QJsonObject bare =
        QJsonDocument::fromJson(withoutRequests[0].toObject()["body"].toString().toUtf8()).object()["meeting"].toObject();
    // The key itself must be missing; an empty list would also fail this check.
    EXPECT_FALSE(bare.contains("attachments"));
}

TEST_F(DeliveryCenterTest, HugeNotionNamesNeitherFillTheFileNorCostTheOtherTargets) {
    auto center = makeCenter();
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/kept");
    // Just under the answer cap (4 MiB), as the largest name an answer can bring.
    const QString huge = QString(4 * 1024 * 1024 - 4096, u'N') + QChar(0x202E) + QStringLiteral("fdp.exe");
    // Each name ends in U+202E, which turns the direction of the text so that "fdp.exe" reads as
    // "exe.pdf". The loop number becomes the last digit of each id, giving three separate
    // databases and data sources.
    for (int i = 0; i < 3; ++i) {
        const QString db = QStringLiteral("0123456789abcdef0123456789abcde%1").arg(i);
        const QString ds = QStringLiteral("fedcba98-7654-3210-fedc-ba987654321%1").arg(i);
        const QJsonObject database{{"title", QJsonArray{QJsonObject{{"plain_text", huge}}}},
                                   {"data_sources", QJsonArray{QJsonObject{{"id", ds}}}}};
        receiver.script("/v1/databases/" + NotionAPI::dashed(db),
                        QJsonArray{QJsonObject{{"status", 200}, {"body", database}}});
        const QJsonObject sourceBody{{"properties", QJsonObject{{"Name", QJsonObject{{"type", "title"}}}}}};
        receiver.script("/v1/data_sources/" + ds, QJsonArray{QJsonObject{{"status", 200}, {"body", sourceBody}}});
        std::optional<NotionDestination> destination;
        center->notionDestination(QStringLiteral("secret_abc"), db, [&](auto outcome) {
            ASSERT_TRUE(outcome.ok());
            destination = outcome.value();
        });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return destination.has_value(); }, 30000));
        // The name must be cut and cleaned before the caller gets it, since the caller stores it
        // twice per target: as the target's name and in its destination.
        EXPECT_LE(destination->name.size(), NotionAPI::maxNameLength);
        EXPECT_FALSE(destination->name.contains(QChar(0x202E)));
        DeliveryTarget notion;
        notion.id = QUuid::createUuid();
        notion.kind = DeliveryTarget::Kind::notion;
        notion.name = destination->name;
        notion.notion = destination;
        center->addNotion(notion, QStringLiteral("secret_abc"));
    }
    // Destroying the center writes anything still held back, so the size is measured on the final
    // file.
    center.reset();
    EXPECT_LE(QFileInfo(dir.file("delivery.json")).size(), DeliveryFile::maxFileBytes);

    // The next start has every target.
    center = makeCenter();
    // The webhook added first and three Notion targets. An oversized file could have cost the
    // webhook its place as well.
    ASSERT_EQ(center->targets().size(), 4);
    EXPECT_EQ(center->targets().first().kind, DeliveryTarget::Kind::webhook);

    // An error object under a success status made no page.
    receiver.script("/v1/pages", QJsonArray{QJsonObject{
                                     {"status", 200},
                                     {"body", QJsonObject{{"object", "error"}, {"code", "validation_error"}}}}});
    // The HTTP status alone does not decide for Notion: a 200 whose body is an error object must
    // end as failed.
    std::optional<Delivery> tested;
    center->sendTest(center->targets().last(), [&](Delivery d) { tested = d; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return tested.has_value(); }));
    EXPECT_EQ(tested->status, Delivery::Status::failed);
    EXPECT_EQ(tested->problem, QStringLiteral("Notion meldet einen Fehler."));
}

TEST_F(DeliveryCenterTest, AFileGrownOverItsBoundStartsWithEveryReadableTargetAndItsQueue) {
    auto center = makeCenter();
    addTarget(*center, DeliveryTarget::Kind::webhook, "/hook/kept");
    center.reset();
    // As an older build wrote it: three Notion targets with names of about 4 MiB, and a delivery
    // still waiting for the webhook.
    DeliveryFile old = DeliveryFile::load(dir.file("delivery.json"));
    // Makes sure the webhook was really saved; the entries below refer to it as the first target.
    ASSERT_EQ(old.targets.size(), 1);
    const QString huge = QString(4 * 1024 * 1024, u'N') + QChar(0x202E) + QStringLiteral("fdp.exe");
    for (int i = 0; i < 3; ++i) {
        DeliveryTarget notion;
        notion.id = QUuid::createUuid();
        notion.kind = DeliveryTarget::Kind::notion;
        notion.name = huge;
        // The long name goes into both the target and its destination, so three targets bring
        // about 24 MiB of names.
        notion.notion = NotionDestination{QStringLiteral("db%1").arg(i), true, QStringLiteral("Name"), huge};
        notion.createdAt = clock.now();
        old.targets << notion;
    }
    Delivery waiting;
    waiting.id = QUuid::createUuid();
    waiting.targetId = old.targets.first().id;
    waiting.targetName = old.targets.first().name;
    // A registered meeting, so that the source callback can answer when the restarted center sends
    // this delivery.
    waiting.meetingId = newMeeting();
    waiting.createdAt = clock.now();
    old.deliveries << waiting;
    old.save(dir.file("delivery.json"));
    // Proves the starting point: with a file inside the bound, the rest would pass without testing
    // the recovery.
    ASSERT_GT(QFileInfo(dir.file("delivery.json")).size(), DeliveryFile::maxFileBytes);

    center = makeCenter();
    ASSERT_EQ(center->targets().size(), 4);
    // The webhook must come back equal in every compared field; shortening is meant for the long
    // names.
    EXPECT_EQ(center->targets().first(), old.targets.first());
    for (const DeliveryTarget& t : center->targets().mid(1)) {
        // The cut keeps the beginning of the name, so only the letter N is left and the direction
        // mark with its ending is gone. The copy in the destination must be shortened in the same
        // way.
        EXPECT_EQ(t.name, QString(NotionAPI::maxNameLength, u'N'));
        EXPECT_EQ(t.notion->name, t.name);
    }
    EXPECT_TRUE(center->fileProblem().startsWith(
        QStringLiteral("Die Datei der Zustellungen war zu groß. Übernommen wurden 4 Ziele und 1 Zustellung.")))
        << center->fileProblem().toStdString();
    // The waiting delivery goes out as before.
    const Delivery& sent = settle(*center, 1);
    // The entry from the oversized file is sent under its old id, and the receiver sees it once.
    EXPECT_EQ(sent.id, waiting.id);
    EXPECT_EQ(sent.status, Delivery::Status::sent);
    EXPECT_EQ(requestsTo("/hook/kept").size(), 1);
    center.reset();

    // What was kept is on disk again; the next start says nothing more.
    EXPECT_LE(QFileInfo(dir.file("delivery.json")).size(), DeliveryFile::maxFileBytes);
    // A second start reads the file as the recovery left it. An empty problem text shows that the
    // smaller version was saved and the recovery does not repeat.
    center = makeCenter();
    EXPECT_EQ(center->targets().size(), 4);
    EXPECT_TRUE(center->fileProblem().isEmpty());
}
