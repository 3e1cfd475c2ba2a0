/*
 * Holds the requests built for Teams and Notion against the vendors' own JavaScript libraries, run
 * in Node. Each test builds a body from richPayload(), hands it to a small script in the clients
 * folder and compares what the library made of it with what was built here. For Notion a local
 * receiver plays the service: it answers our client and the official one with the same scripted
 * objects and logs the requests, so the two can be compared. Without Node the tests are skipped.
 */
#include "Delivery/NotionAPI.h"
#include "Delivery/TeamsMessage.h"
#include "Receiver.h"
#include "TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace delivery;

namespace {

const QString clientsDir = QStringLiteral(VESKARA_TEST_SOURCE_DIR "/delivery-clients");

// Node and the pinned clients; installed from the lock file when missing.
QString readyNode() {
    // An empty result means that Node is not on the path, and the callers skip their test on it.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) return {};
    // This one package stands for the whole install: if its folder exists, npm is not run.
    // Otherwise the install gets up to five minutes.
    if (!QDir(clientsDir + "/node_modules/adaptivecards").exists()) {
        QProcess npm;
        npm.setWorkingDirectory(clientsDir);
        npm.start(QStringLiteral("npm"), {"ci", "--no-audit", "--no-fund", "--loglevel=error"});
        npm.waitForFinished(300000);
    }
    return node;
}

// Fills the fields with awkward values: CRLF line ends, a joined emoji, HTML characters, notes of
// 5000 characters, one attachment with a link and one with an error text. It also turns on the
// share footer in the application's settings, which stays on after the call. Ids are random, so
// two calls give different payloads; build once and reuse the result when comparing.
MeetingPayload richPayload() {
    QSettings().setValue(QStringLiteral("shareFooterEnabled"), true);
    MeetingPayload::Meeting m;
    m.id = QUuid::createUuid();
    m.title = QStringLiteral("Planung\r\nQ3 👨‍👩‍👧 <b>&");
    m.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    m.endedAt = m.startedAt.addSecs(1800);
    m.participants = {{QStringLiteral("Ana"), {}, {}, {}, true}, {QStringLiteral("Bo"), {}, {}, {}, false}};
    m.brief = QStringLiteral("Kurz\r\ngesagt");
    m.decisions = {{QStringLiteral("Ja"), QStringLiteral("Bo")}};
    m.tasks = {{QStringLiteral("Tun"), QStringLiteral("Ana"), QStringLiteral("2026-03-14"), true}};
    m.openQuestions = {QStringLiteral("Wann?")};
    m.notes = QString(5000, u'n');
    m.attachments = QList<MeetingPayload::Attachment>{
        {QStringLiteral("a.pdf"), 245000, {}, QUrl("https://files.example/a.pdf"), {}, {}},
        {QStringLiteral("b.pdf"), 10, {}, {}, {}, QStringLiteral("zu groß")}};
    return MeetingPayload(MeetingPayload::Event::test, QUuid::createUuid(), m.startedAt, "app", m);
}

} // namespace

TEST(ClientChecks, MicrosoftsAdaptiveCardsLibraryReadsTheTeamsCard) {
    const QString node = readyNode();
    if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
    const QByteArray body = TeamsMessage::body(richPayload());
    const auto result = testsupport::run(node, {clientsDir + "/teams_card_check.mjs"}, body);
    const QJsonObject read = QJsonDocument::fromJson(result.out).object();
    // The outputs of the script are printed on failure, since a crashed script gives no JSON and
    // the later checks would say little.
    EXPECT_EQ(read["problems"].toArray(), QJsonArray()) << result.out.constData() << result.err.constData();
    EXPECT_EQ(read["version"].toString(), QStringLiteral("1.4"));
    // The texts of the card's top-level blocks, in order. The library must find the same ones in
    // the same order, so a block it dropped or changed is noticed.
    QJsonArray ours;
    for (const QJsonValue& block :
         QJsonDocument::fromJson(body).object()["attachments"].toArray()[0].toObject()["content"].toObject()["body"].toArray())
        ours.append(block.toObject()["text"]);
    EXPECT_EQ(read["texts"].toArray(), ours);
}

TEST(ClientChecks, TheOfficialNotionClientFramesPagesAsWeDoAndReadsTheStandIn) {
    const QString node = readyNode();
    if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
    deliverytest::Receiver receiver;
    QString error;
    ASSERT_TRUE(receiver.start(&error)) << error.toStdString();
    const QString database = QStringLiteral("01234567-89ab-cdef-0123-456789abcdef");
    const QString source = QStringLiteral("fedcba98-7654-3210-fedc-ba9876543210");
    const QJsonObject title{{"plain_text", "Protokolle"}};
    const QJsonObject databaseBody{{"object", "database"}, {"id", database}, {"title", QJsonArray{title}},
                                   {"data_sources", QJsonArray{QJsonObject{{"id", source}, {"name", "Protokolle"}}}}};
    // The answers have to be scripted before either client sends its first request.
    receiver.script("/v1/databases/" + database, QJsonArray{QJsonObject{{"status", 200}, {"body", databaseBody}}});
    const QJsonObject titleType{{"type", "title"}, {"id", "title"}, {"name", "Thema"}};
    const QJsonObject sourceBody{{"object", "data_source"}, {"id", source}, {"properties", QJsonObject{{"Thema", titleType}}}};
    receiver.script("/v1/data_sources/" + source, QJsonArray{QJsonObject{{"status", 200}, {"body", sourceBody}}});
    receiver.script("/v1/pages", QJsonArray{QJsonObject{{"status", 200}, {"body", QJsonObject{{"object", "page"}, {"id", "p"}}}}});

    // Our own client resolves the same database through the stand-in.
    struct Wire : DeliveryTransport {
        // Passes requests on to the real network transport, so our client talks to the receiver
        // over HTTP. It is declared before the API object that is given it, and so outlives it.
        std::unique_ptr<NetworkDeliveryTransport> real = std::make_unique<NetworkDeliveryTransport>();
        void send(const HttpRequest& r, std::function<void(DeliveryOutcome)> done) override { real->send(r, std::move(done)); }
    } wire;
    const NotionAPI api(QStringLiteral("secret_x"), QUrl(receiver.url("/v1/")), wire);
    std::optional<NotionDestination> destination;
    // A failed outcome leaves destination empty, so the wait below runs out and the ASSERT ends
    // the test before the value is used.
    api.destination(database, [&](auto outcome) {
        if (outcome.ok()) destination = outcome.value();
    });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return destination.has_value(); }));
    // The name comes from the data source, whose property of type "title" is called "Thema". It
    // shows that the lookup went from the database to its source and read the properties there.
    EXPECT_EQ(destination->titleProperty, QStringLiteral("Thema"));

    // This request is only built, never sent from here. The script gets its body, and the page
    // request in the receiver's log comes from the official client.
    const HttpRequest ours = api.createPage(richPayload(), *destination);
    const auto result = testsupport::run(node, {clientsDir + "/notion_client_check.mjs", receiver.url(""),
                                                "secret_x", database, source}, *ours.body);
    const QJsonObject read = QJsonDocument::fromJson(result.out).object();
    EXPECT_FALSE(read.contains("error")) << result.out.constData() << result.err.constData();
    EXPECT_EQ(read["database"].toObject()["id"].toString(), database);

    // Picks the page request out of the log, which also holds the lookups of both clients. If
    // there were several, the last would count.
    QJsonObject official;
    for (const QJsonValue& entry : receiver.log())
        if (entry.toObject()["path"] == "/v1/pages") official = entry.toObject();
    ASSERT_FALSE(official.isEmpty());
    EXPECT_EQ(official["method"].toString(), QStringLiteral("POST"));
    QHash<QString, QString> headers;
    const QJsonObject sent = official["headers"].toObject();
    // HTTP header names do not depend on case, and clients write them differently, so they are
    // stored in lower case for the lookups below.
    for (auto it = sent.begin(); it != sent.end(); ++it) headers.insert(it.key().toLower(), it.value().toString());
    EXPECT_EQ(headers["notion-version"], QString::fromLatin1(*ours.header("Notion-Version")));
    EXPECT_EQ(headers["authorization"], QString::fromLatin1(*ours.header("Authorization")));
    // The client passes on only the body members it knows; "markdown_version" is not yet among
    // them in this version, everything else is the same.
    QJsonObject mine = QJsonDocument::fromJson(*ours.body).object();
    // take() also removes the member, so the comparison that follows covers the rest of the body.
    EXPECT_EQ(mine.take("markdown_version").toString(), QStringLiteral("v2"));
    // Parsed objects are compared, not bytes, so key order and spacing may differ between the
    // clients.
    EXPECT_EQ(QJsonDocument::fromJson(official["body"].toString().toUtf8()).object(), mine);
    EXPECT_EQ(ours.url.toString(), receiver.url("/v1/pages"));
}
