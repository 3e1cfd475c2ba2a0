/*
 * Checks how answers about connected clients and pair codes become values or failures, first on
 * fixed JSON bodies, then through real requests to a local RelayService. The parse tests hand a
 * body straight to the static parsers and need no event loop. The live tests script the service
 * with command(), start a call, and let await() run the event loop until the reply is there. What
 * was really sent is then read from the service's own HTTP log through state().
 */
#include "App/Sources/Remote/MCPRemoteClients.h"
#include "App/Sources/Remote/MCPRelay.h"
#include "RelayService.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using app::MCPPairCode;
using app::MCPRemoteClient;
using app::MCPRemoteClients;
using app::MCPRelay;
using Failure = app::MCPRemoteClientsFailure;

namespace remoteclientstest {

} // namespace remoteclientstest

namespace app {
// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// MCPRemoteClient. Qt::ISODate leaves out milliseconds: two clients that differ only there print
// alike.
void PrintTo(const MCPRemoteClient& c, std::ostream* os) {
    *os << c.id.toStdString() << "/" << c.name.toStdString() << "/"
        << (c.createdAt ? c.createdAt->toString(Qt::ISODate).toStdString() : "-") << "/"
        << (c.lastUsedAt ? c.lastUsedAt->toString(Qt::ISODate).toStdString() : "-");
}
} // namespace app

namespace remoteclientstest {

QDateTime at(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The unit of a numeric date follows from its size: 1700000000 and 1700000000000 give the same
// instant, 100000000000 still counts as seconds, and 1700000000001 keeps its last millisecond. A
// text date needs an offset: 10:00:00+02:00 is 08:00 UTC, or 1709280000, while the rows without a
// zone or with a fraction yield no date. A bad date never costs the client itself.
TEST(RemoteClientsParse, ListAnswers) {
    // An object without a text id is skipped, but an array element that is no object, like the 3,
    // fails the whole list. A missing or non-text name falls back to "KI-App". JSON of the wrong
    // shape is unreadable; text that is no JSON is a syntax failure.
    const struct {
        const char* body;
        std::optional<QList<MCPRemoteClient>> clients; // none: fails
        // Read only in rows without clients; the others leave it value-initialised.
        Failure::Kind failure;
    } cases[] = {
        {R"({"clients":[{"id":"a","name":"Gemini","createdAt":1700000000,"lastUsedAt":1700000000000}]})",
         QList<MCPRemoteClient>{{"a", "Gemini", at(1700000000), at(1700000000)}}, {}},
        {R"({"clients":[{"id":"a","createdAt":100000000000},{"id":"b","createdAt":1700000000001}]})",
         QList<MCPRemoteClient>{{"a", "KI-App", at(100000000000), {}},
                                {"b", "KI-App", QDateTime::fromMSecsSinceEpoch(1700000000001, Qt::UTC), {}}},
         {}},
        {R"({"clients":[{"id":"a","createdAt":"2024-03-01T10:00:00+02:00","lastUsedAt":"gestern"}]})",
         QList<MCPRemoteClient>{{"a", "KI-App", at(1709280000), {}}}, {}},
        {R"({"clients":[{"id":"a","createdAt":"2024-03-01T10:00:00"},{"id":"b","createdAt":"2024-03-01T10:00:00.5Z"}]})",
         QList<MCPRemoteClient>{{"a", "KI-App", {}, {}}, {"b", "KI-App", {}, {}}}, {}},
        {R"({"clients":[{"name":"no id"},{"id":5},{"id":"x","name":7,"createdAt":null,"lastUsedAt":true}]})",
         QList<MCPRemoteClient>{{"x", "KI-App", {}, {}}}, {}},
        // Numbers no clock reaches are no date.
        {R"({"clients":[{"id":"a","createdAt":1e300,"lastUsedAt":-5},{"id":"b","createdAt":253402300800000,"lastUsedAt":253402300799999}]})",
         QList<MCPRemoteClient>{{"a", "KI-App", {}, {}},
                                {"b", "KI-App", {}, QDateTime::fromMSecsSinceEpoch(253402300799999, Qt::UTC)}},
         {}},
        {R"({"clients":[]})", QList<MCPRemoteClient>{}, {}},
        {R"({"list":[]})", std::nullopt, Failure::Kind::unreadable},
        {R"({"clients":[{"id":"a"},3]})", std::nullopt, Failure::Kind::unreadable},
        {R"([{"id":"a"}])", std::nullopt, Failure::Kind::unreadable},
        {R"(<html>)", std::nullopt, Failure::Kind::syntax},
    };
    for (const auto& c : cases) {
        const auto outcome = MCPRemoteClients::parse(c.body);
        // Fatal on purpose: value() and problem() below each fit only one kind of outcome, so a
        // mismatch must not reach them.
        ASSERT_EQ(outcome.ok(), c.clients.has_value()) << c.body;
        if (c.clients)
            EXPECT_EQ(outcome.value(), *c.clients) << c.body;
        else
            EXPECT_EQ(outcome.problem().kind, c.failure) << c.body;
    }
}

// Only the direction marks go, the space between them stays, hence "Gemini App". The second name
// has 300 letters and must come back cut to maxClientNameLength.
TEST(RemoteClientsParse, AClientNameIsBoundedAndWithoutDirectionMarks) {
    const QList<std::pair<QByteArray, QString>> cases = {
        {R"(Gem\u202eini\u2066 \u2069App)", QStringLiteral("Gemini App")},
        {QByteArray(300, 'x') + R"(\u202e)", QString(MCPRelay::maxClientNameLength, u'x')},
    };
    for (const auto& [name, shown] : cases) {
        const auto outcome = MCPRemoteClients::parse(R"({"clients":[{"id":"a","name":")" + name + R"("}]})");
        ASSERT_TRUE(outcome.ok()) << name.toStdString();
        ASSERT_EQ(outcome.value().size(), 1);
        EXPECT_EQ(outcome.value().first().name, shown);
    }
}

// Seconds and milliseconds are both accepted as in the client list, but here the date is required:
// a text date or one out of range fails the whole answer instead of being left out.
TEST(RemoteClientsParse, PairAnswers) {
    EXPECT_EQ(MCPRemoteClients::parsePair(R"({"code":"AB12","expiresAt":1700000300})").value(),
              (MCPPairCode{"AB12", at(1700000300)}));
    EXPECT_EQ(MCPRemoteClients::parsePair(R"({"code":"AB12","expiresAt":1700000300000})").value(),
              (MCPPairCode{"AB12", at(1700000300)}));
    EXPECT_EQ(MCPRemoteClients::parsePair(R"({"code":"AB12","expiresAt":"2024-03-01T10:00:00Z"})").problem().kind,
              Failure::Kind::unreadable);
    EXPECT_EQ(MCPRemoteClients::parsePair(R"({"code":1,"expiresAt":1})").problem().kind, Failure::Kind::unreadable);
    EXPECT_EQ(MCPRemoteClients::parsePair(R"({"code":"AB12","expiresAt":9e300})").problem().kind,
              Failure::Kind::unreadable);
    EXPECT_EQ(MCPRemoteClients::parsePair("nope").problem().kind, Failure::Kind::syntax);
}

class RemoteClientsLive : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // A fatal failure in SetUp makes gtest skip the test body, so clients() is not reached
        // with account still null.
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        account = std::make_unique<remotetest::SignedAccount>(service);
    }
    MCPRemoteClients clients() {
        return MCPRemoteClients(service.base(), zenthaccess::NetworkTransport::shared().sender(), account->prepare());
    }
    // Turns a call with a callback into a plain result by running the event loop until the reply
    // comes; the result stays empty if the wait ends without one. T must be named by the caller,
    // as it cannot be deduced from a lambda.
    template <typename T> std::optional<zenthaccess::Outcome<T, Failure>> await(
        const std::function<void(MCPRemoteClients::Reply<T>)>& call) {
        std::optional<zenthaccess::Outcome<T, Failure>> result;
        call([&](zenthaccess::Outcome<T, Failure> outcome) { result.emplace(std::move(outcome)); });
        testsupport::processEventsUntil([&] { return result.has_value(); });
        return result;
    }

    // Declared before account, which is built on it, so that account is destroyed first.
    remotetest::RelayService service;
    std::unique_ptr<remotetest::SignedAccount> account;
};

TEST_F(RemoteClientsLive, StatusesOfTheThreeCalls) {
    const auto c = clients();
    service.command({{"cmd", "clients"}, {"status", 401}, {"body", QJsonObject{}}});
    EXPECT_EQ(await<QList<MCPRemoteClient>>([&](auto r) { c.list(r); })->problem(), Failure::withStatus(401));
    // Success for the list needs a body to read: 204 is reported as a failure with its status,
    // just like 401.
    service.command({{"cmd", "clients"}, {"status", 204}, {"body", QJsonValue::Null}});
    EXPECT_EQ(await<QList<MCPRemoteClient>>([&](auto r) { c.list(r); })->problem(), Failure::withStatus(204));
    service.command({{"cmd", "clients"}});
    EXPECT_EQ(await<QList<MCPRemoteClient>>([&](auto r) { c.list(r); })->value(), QList<MCPRemoteClient>{});

    const auto code = await<MCPPairCode>([&](auto r) { c.pair(r); });
    ASSERT_TRUE(code->ok());
    EXPECT_EQ(code->value().code.size(), 8);
    EXPECT_GT(code->value().expiresAt, QDateTime::currentDateTimeUtc().addSecs(290));

    // The service does not know this id. For a revoke that counts as success, since the client is
    // gone either way.
    EXPECT_TRUE(await<zenthaccess::Done>([&](auto r) { c.revoke(QStringLiteral("gone"), r); })->ok()); // 404
    // The log still holds the list, pair and revoke requests from above; the unsigned call comes
    // later and so is not part of this check.
    for (const QJsonValue& entry : service.state().value("http").toArray())
        EXPECT_TRUE(entry.toObject().value("authorized").toBool()) << entry.toObject().value("path").toString().toStdString();

    // The credential function yields nothing, so the call must end with the failure kind prepare.
    const auto unsigned_ = MCPRemoteClients(service.base(), zenthaccess::NetworkTransport::shared().sender(),
                                            app::RemoteMCP::prepare([] { return std::optional<QString>(); },
                                                                    account->device));
    EXPECT_EQ(await<QList<MCPRemoteClient>>([&](auto r) { unsigned_.list(r); })->problem().kind,
              Failure::Kind::prepare);
}

TEST_F(RemoteClientsLive, AClientIdIsOnePathComponentWhateverItHolds) {
    const auto c = clients();
    // Each id would bend a URL if pasted in as it is: slashes and parent segments, query and
    // fragment signs, a space, a letter outside ASCII. The text %2F must arrive as three
    // characters, not as a slash, and three dots are an ordinary name.
    const QString ids[] = {QStringLiteral("../../account"), QStringLiteral("a/b?c#d"), QStringLiteral("ä %2F"),
                           QStringLiteral("...")};
    for (const QString& id : ids) {
        // Empties the log so that the size check counts this one revoke.
        service.command({{"cmd", "reset_http"}});
        await<zenthaccess::Done>([&](auto r) { c.revoke(id, r); });
        const QJsonArray log = service.state().value("http").toArray();
        ASSERT_EQ(log.size(), 1) << id.toStdString();
        const QJsonObject entry = log.at(0).toObject();
        EXPECT_EQ(entry.value("method").toString(), "DELETE");
        // The service reports the id it read from the path, so equality proves the whole way of
        // encoding and decoding.
        EXPECT_EQ(entry.value("id").toString(), id) << entry.value("path").toString().toStdString();
    }
    // A dot segment is removed from any URL, encoded or not: such an id is never sent.
    for (const QString& id : {QStringLiteral("."), QStringLiteral(".."), QString()}) {
        service.command({{"cmd", "reset_http"}});
        // The callback must still be called although no request goes out, otherwise await() would
        // have no outcome to return.
        const auto outcome = await<zenthaccess::Done>([&](auto r) { c.revoke(id, r); });
        EXPECT_EQ(outcome->problem().kind, Failure::Kind::unreadable) << id.toStdString();
        EXPECT_TRUE(service.state().value("http").toArray().isEmpty()) << id.toStdString();
    }
}

} // namespace remoteclientstest
