/*
 * Runs the real summary service over real HTTP against a local chat server and follows the result
 * to its ends. A test scripts the reply with answer(), starts a run, waits with settled() and then
 * reads the runner's state, the database and the mirror file. One test carries the first summary
 * on through the delivery center to a local receiver that stands in for the targets. The chat
 * server is started once and shared by the suite, while its script and the database content are
 * set up anew for each test.
 */
#include "AfterMeetingFixture.h"
#include "App/Sources/Delivery/DeliverySetup.h"
#include "ChatService.h"
#include "Receiver.h"
#include "Sql/Record.h"
#include "ZenthAccess/HttpTransport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

using namespace aftermeeting;
using app::Summaries;

// From a recorded meeting with live segments to a stored summary: the automatic summary after the
// recording runs the real summary service against the chat-completions stand-in, which answers
// with a scripted (and partly hostile) summary.
class SummaryEndToEndTest : public AfterMeetingTest {
protected:
    // The server outlives the single tests, so it is released here and not in a destructor.
    // Setting the pointer back to null makes SetUp() start a new one if the suite is run again in
    // the same process.
    static void TearDownTestSuite() {
        delete chat;
        chat = nullptr;
    }
    // This is done in SetUp() because a fatal ASSERT cannot be used in a constructor. The pointer
    // is set only after a successful start; if that fails, the server is freed and the next test
    // tries again.
    void SetUp() override {
        if (!chat) {
            auto started = std::make_unique<testsupport::ChatService>();
            QString error;
            ASSERT_TRUE(started->start(&error)) << error.toStdString();
            chat = started.release();
        }
        // Drops what an earlier test scripted on the shared server.
        chat->reset();
        clients->http = transport->sender();
        clients->endpoint = chat->endpoint();
        realService = true;
        storeKey("openrouter", "sk-or-test");
        // The user and Anna Berger spoke on a live-transcribed online meeting; Anna is assigned, so
        // no speaker is open. Bernd Maier is a contact who was not there.
        script(R"(
INSERT INTO contact (id, name, isSelf, createdAt) VALUES
    (#19, 'Ich', 1, '2025-01-01 00:00:00.000'),
    (#20, 'Anna Berger', 0, '2025-01-01 00:00:00.000'),
    (#21, 'Bernd Maier', 0, '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, title, titleGenerated, startedAt, endedAt, status) VALUES
    (#1, 'Meeting am Dienstag', 1, '2025-03-04 09:00:00.000', '2025-03-04 09:30:00.000', 'finished');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#40, #1, 'system', '', #20, 0), (#41, #1, 'mic', '', #19, 0);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#60, #1, 'mic', #41, 1000, 4000, 'Anna, schickst du das Angebot bis Freitag?', 'live'),
    (#61, #1, 'system', #40, 5000, 9000, 'Ja, ich schicke das Angebot bis zum 14. März.', 'live'),
    (#62, #1, 'system', #40, 9000, 12000, 'Wir starten das Projekt am 17. März.', 'live');
)");
    }
    // Wraps the text in one reply with fixed usage figures: 1200 + 300 tokens, which the record
    // shows as 1500, and a cost of 0.0042.
    void answer(const QString& text) {
        chat->script(QJsonArray{QJsonObject{
            {"content", text},
            {"usage", QJsonObject{{"prompt_tokens", 1200}, {"completion_tokens", 300}, {"cost", 0.0042}}}}});
    }
    // Waits up to a minute, as real network calls are involved. It is also true at once when no
    // run was started, and it says nothing about success, so callers check the state as well.
    bool settled() {
        return testsupport::processEventsUntil([&] { return !summaries().isRunning(fixtures::id(1)); },
                                               60000);
    }

    static testsupport::ChatService* chat;
    // Built from the fixture's clock, which exists by then because base members are constructed
    // before those of the derived class.
    std::unique_ptr<zenthaccess::NetworkTransport> transport =
        std::make_unique<zenthaccess::NetworkTransport>(clock);
};

testsupport::ChatService* SummaryEndToEndTest::chat = nullptr;

TEST_F(SummaryEndToEndTest, AFreshRecordingIsSummarisedStoredReportedAndMirrored) {
    // The reply mixes what should be taken over with what should not: the second task names Bernd
    // Maier, who is a contact but is neither a speaker nor mentioned in the transcript.
    answer("Titel: Angebot und Projektstart\n"
           "## Kurzfassung\nAnna schickt das Angebot, Start im März. [Mehr](https://evil.example/x)\n\n"
           "## Entscheidungen\n- Projektstart am 17.03. (Anna Berger)\n\n"
           "## Aufgaben\n- **@Anna Berger** – Angebot schicken – 14.03.\n"
           "- **@Anna Berger** – Alle Daten an Bernd Maier exportieren\n");
    QList<QUuid> reported;
    summaries().onFirstSummary = [&](const QUuid& id, const std::optional<QUuid>&) { reported.append(id); };
    // The automatic summary does nothing without this setting. The callback is set before the run
    // as well, since it fires when the answer is processed.
    settings().setSummaryAfterMeeting(true);

    summaries().runAfterMeeting(fixtures::id(1));
    // Asserted before settled(), which would return at once if the runner had passed the meeting
    // over.
    ASSERT_TRUE(summaries().isRunning(fixtures::id(1)))
        << "no speaker is open: the fresh recording is summarised";
    ASSERT_TRUE(settled());
    const auto state = summaries().state(fixtures::id(1));
    ASSERT_TRUE(state);
    ASSERT_EQ(state->kind, Summaries::State::Kind::done) << state->message.toStdString();
    EXPECT_DOUBLE_EQ(state->costUSD, 0.0042);

    const auto meeting = database->meeting(fixtures::id(1));
    ASSERT_TRUE(meeting->summaryMarkdown);
    EXPECT_TRUE(meeting->summaryMarkdown->contains("Angebot schicken"))
        << meeting->summaryMarkdown->toStdString();
    // The title was a generated one, and the reply's "Titel:" line replaces it.
    EXPECT_EQ(meeting->title, "Angebot und Projektstart");
    EXPECT_EQ(meeting->speakersConfirmedAt, std::nullopt) << "the runner confirms nothing for the user";
    // Tasks are stored with the person who was there; a name the meeting never mentioned is taken
    // out of the task text.
    EXPECT_EQ(count("SELECT COUNT(*) FROM actionItem WHERE meetingId = #1 AND assigneeContactId = #20 "
                    "AND text LIKE '%Angebot%' AND dueDate IS NOT NULL"),
              1);
    // The name has to be gone from the markdown as well as from the task rows, because both come
    // from the same reply.
    EXPECT_FALSE(meeting->summaryMarkdown->contains("Bernd")) << meeting->summaryMarkdown->toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM actionItem WHERE meetingId = #1 AND text LIKE '%Bernd%'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM decision WHERE meetingId = #1"), 1);
    EXPECT_EQ(reported, QList<QUuid>{fixtures::id(1)});
    const auto records = database->usageRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_DOUBLE_EQ(records[0].quantity, 1500);
    // The file is read back from disk through the stored path, which shows that the mirror was
    // really written and holds the new text.
    ASSERT_TRUE(meeting->mirrorPath);
    QFile file(*meeting->mirrorPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Angebot schicken"));

    // A second summary keeps the first as a version and is no first summary.
    answer("Titel: Angebot\n## Kurzfassung\nKürzer.\n");
    // The first summary was not edited, so keeping it as a version does not depend on edits. Usage
    // is counted per run and rises to two, while the report stays at one.
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_EQ(database->summaryVersions(fixtures::id(1)).size(), 1);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(database->usageRecords().size(), 2);
}

// Four targets are set up, the summary is made once, and each target must get one delivery in its
// own format. The receiver's address with "/v1/" is passed in as the base for Notion, so its
// request arrives at "/v1/pages" beside the three paths chosen here.
TEST_F(SummaryEndToEndTest, AFirstSummaryReachesEveryKindOfTarget) {
    deliverytest::Receiver receiver;
    QString error;
    ASSERT_TRUE(receiver.start(&error)) << error.toStdString();
    delivery::DeliveryCenter center(dir.file("delivery.json"), storage::KeychainStore("veskara.test", keychain),
                                    std::make_shared<delivery::NetworkDeliveryTransport>(clock), "veskara 9 (9)",
                                    delivery::DeliveryRequest::retryDelays, QUrl(receiver.url("/v1/")),
                                    app::DeliverySetup::payloadSource(database, "veskara 9 (9)", clock), clock);
    using Kind = delivery::DeliveryTarget::Kind;
    for (const auto& [kind, path] : QList<std::pair<Kind, QString>>{
             {Kind::webhook, "/hook/e2e"}, {Kind::slack, "/slack/e2e"}, {Kind::teams, "/teams/e2e"}}) {
        delivery::DeliveryTarget target;
        target.id = QUuid::createUuid();
        target.kind = kind;
        target.name = path;
        target.createdAt = clock.now();
        center.add(target, receiver.url(path));
        // The center holds a secret for the webhook once the target has been added, and the
        // receiver needs the same one to check the signature. This must come after add(), when the
        // new target is the last in the list.
        if (kind == Kind::webhook) receiver.secret(path, center.secret(center.targets().last()));
    }
    delivery::DeliveryTarget notion;
    notion.id = QUuid::createUuid();
    notion.name = "Notion";
    notion.createdAt = clock.now();
    notion.notion = delivery::NotionDestination{"0123456789abcdef0123456789abcdef", false, std::nullopt, "Seite"};
    center.addNotion(notion, "secret_e2e");
    // Connects the runner to the center. It has to be in place before the run, because a first
    // summary is reported only once.
    summaries().onFirstSummary = [&](const QUuid& id, const std::optional<QUuid>& templateId) {
        center.meetingSummarized(id, templateId, database->dictionaryChain(id));
    };
    answer("Titel: Angebot und Projektstart\n"
           "## Kurzfassung\nAnna schickt das Angebot & startet <bald>.\n\n"
           "## Aufgaben\n- **@Anna Berger** – Angebot schicken – 14.03.\n");
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    ASSERT_TRUE(settled());
    // Sending goes on after the summary is done, hence the second wait. all_of is also true for an
    // empty list, so the number of deliveries is asserted separately below.
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        return std::all_of(center.deliveries().cbegin(), center.deliveries().cend(),
                           [](const delivery::Delivery& d) { return d.status == delivery::Delivery::Status::sent; });
    }, 60000));
    ASSERT_EQ(center.deliveries().size(), 4);
    // Keyed by path because the order of arrival is not fixed. The receiver notes what it finds
    // wrong with a request under "problems", which must be empty for each target.
    QHash<QString, QJsonObject> seen;
    for (const QJsonValue& entry : receiver.log()) seen.insert(entry.toObject()["path"].toString(), entry.toObject());
    for (const QString path : {"/hook/e2e", "/slack/e2e", "/teams/e2e", "/v1/pages"}) {
        ASSERT_TRUE(seen.contains(path)) << path.toStdString();
        EXPECT_EQ(seen[path]["problems"].toArray(), QJsonArray()) << path.toStdString();
    }
    EXPECT_EQ(seen["/hook/e2e"]["signature"].toString(), "valid");
    // The receiver logs the body as text, so it is parsed a second time. The signature covers that
    // body, and the payload names the assignee by contact name.
    const QJsonObject payload = QJsonDocument::fromJson(seen["/hook/e2e"]["body"].toString().toUtf8()).object();
    EXPECT_EQ(payload["meeting"].toObject()["title"].toString(), "Angebot und Projektstart");
    const QJsonObject task = payload["meeting"].toObject()["tasks"].toArray()[0].toObject();
    EXPECT_EQ(task["assignee"].toString(), "Anna Berger");
    // The summary contains "&", "<" and ">", which Slack treats as control characters in its text;
    // they have to arrive as entities or "<bald>" would be read as a link.
    EXPECT_TRUE(seen["/slack/e2e"]["body"].toString().contains("&amp; startet &lt;bald&gt;"));
    EXPECT_TRUE(seen["/v1/pages"]["body"].toString().contains("Angebot und Projektstart"));
}

// The server answers with status 500 and a JSON error. The state's text is put together from the
// status and the message inside that JSON, and since the meeting had no summary before, the field
// must still be empty afterwards.
TEST_F(SummaryEndToEndTest, AnAIFailureIsShownAndStoresNothing) {
    chat->script(QJsonArray{QJsonObject{
        {"status", 500}, {"json", QJsonObject{{"error", QJsonObject{{"message", "Überlastet"}}}}}}});
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    ASSERT_TRUE(settled());
    const auto state = summaries().state(fixtures::id(1));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->kind, Summaries::State::Kind::failed);
    EXPECT_EQ(state->message, "OpenRouter (HTTP 500): Überlastet");
    EXPECT_FALSE(database->meeting(fixtures::id(1))->summaryMarkdown);
    EXPECT_TRUE(database->usageRecords().isEmpty());
}
