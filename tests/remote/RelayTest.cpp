#include "App/Sources/Remote/MCPRelay.h"
#include "LiveTranscription/BeastSocketFactory.h"
#include "RelayService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using app::MCPRelay;
using State = app::MCPRelay::State;

namespace relaytest {

// Answers every message with a result naming its method; a message without "id" gets nothing.
std::optional<QByteArray> echo(const QByteArray& message) {
    // Input that is not a JSON object gives an empty object here, has no "id" and so gets no
    // answer.
    const QJsonObject object = QJsonDocument::fromJson(message).object();
    if (!object.contains("id")) return std::nullopt;
    // The key "z/ä" is there for the canonical form: the expected responses contain the slash and
    // the umlaut unescaped, and the keys in sorted order.
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                     {"id", object.value("id")},
                                     {"result", QJsonObject{{"method", object.value("method")}, {"z/ä", 1}}}})
        .toJson(QJsonDocument::Compact);
}

TEST(RelayAnswer, FramesAndTheirResponses) {
    // A missing frame id means no answer, while an id of null is an id and is sent back. A body
    // that is absent, a string or a number is answered with a parse error and never reaches the
    // handler, yet the client is noted all the same. A message without its own id does reach the
    // handler; its response has a null body so that the frame is still answered.
    const struct {
        const char* frame;
        const char* response; // empty: no answer
        bool handled;
        const char* client; // "-": note not called, "": called without a name
    } cases[] = {
        {R"({"type":"request","id":7,"client":{"name":"Gemini"},"body":{"jsonrpc":"2.0","id":1,"method":"ping"}})",
         R"({"body":{"id":1,"jsonrpc":"2.0","result":{"method":"ping","z/ä":1}},"id":7,"type":"response"})", true,
         "Gemini"},
        {R"({"type":"request","id":null,"body":{"jsonrpc":"2.0","id":"a","method":"x"}})",
         R"({"body":{"id":"a","jsonrpc":"2.0","result":{"method":"x","z/ä":1}},"id":null,"type":"response"})", true, ""},
        {R"({"type":"request","client":{"name":"G"},"body":{"jsonrpc":"2.0","id":1,"method":"ping"}})", "", false, "-"},
        {R"({"type":"request","id":"r","client":{"name":5},"body":{"jsonrpc":"2.0","method":"note"}})",
         R"({"body":null,"id":"r","type":"response"})", true, ""},
        {R"({"type":"request","id":[1],"client":"Gemini"})",
         R"({"body":{"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"},"id":[1],"type":"response"})",
         false, ""},
        {R"({"type":"request","id":2,"body":"{\"jsonrpc\":\"2.0\"}"})",
         R"({"body":{"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"},"id":2,"type":"response"})",
         false, ""},
        {R"({"type":"request","id":3,"body":12})",
         R"({"body":{"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"},"id":3,"type":"response"})",
         false, ""},
        {R"({"type":"ping","id":4,"body":{}})", "", false, "-"},
        {R"([{"type":"request","id":5,"body":{}}])", "", false, "-"},
        {R"(not json)", "", false, "-"},
    };
    for (const auto& c : cases) {
        int handled = 0;
        // The outer optional tells whether the callback ran, the inner one whether it was given a
        // name. A client name of 5 is no string, so the callback runs with an empty inner value.
        std::optional<std::optional<QString>> noted;
        const auto response = MCPRelay::answer(
            c.frame,
            [&](const QByteArray& message) {
                ++handled;
                return echo(message);
            },
            [&](const std::optional<QString>& client) { noted = client; });
        // No response and an empty one compare equal here, which is what "" in the table stands
        // for.
        EXPECT_EQ(response.value_or(QByteArray()), QByteArray(c.response)) << c.frame;
        EXPECT_EQ(handled, c.handled ? 1 : 0) << c.frame;
        if (QByteArray(c.client) == "-")
            EXPECT_FALSE(noted) << c.frame;
        else
            EXPECT_EQ(noted, std::optional<std::optional<QString>>(
                                 QByteArray(c.client).isEmpty() ? std::nullopt : std::optional(QString(c.client))))
                << c.frame;
    }
}

TEST(RelayAnswer, AClientNameIsBoundedAndWithoutDirectionMarks) {
    // U+202E reverses the direction of the text after it, which could make a name look like
    // another. The million letters behind it go far beyond the length limit.
    const QString name = QStringLiteral("Claude \u202Eexe.") + QString(1 << 20, u'x');
    const QByteArray frame = QJsonDocument(QJsonObject{{"type", "request"},
                                                       {"id", 1},
                                                       {"client", QJsonObject{{"name", name}}},
                                                       {"body", QJsonObject{}}})
                                 .toJson(QJsonDocument::Compact);
    std::optional<QString> noted;
    MCPRelay::answer(frame, {}, [&](const std::optional<QString>& client) { noted = client; });
    ASSERT_TRUE(noted);
    // The limit is used in full: the result is cut to exactly the maximum, with the mark already
    // gone from its start.
    EXPECT_EQ(noted->size(), MCPRelay::maxClientNameLength);
    EXPECT_TRUE(noted->startsWith(QStringLiteral("Claude exe.x")));
}

TEST(RelayAnswer, Addresses) {
    // The relay address changes the scheme: http becomes ws, and the others in the table become
    // wss, even ftp. The remote address keeps the scheme as it is. Slashes at the end of the base
    // are dropped before the path is added, so "/v2//" gives "/v2/mcp".
    const struct {
        const char* base;
        const char* relay;
        const char* remote;
    } cases[] = {
        {"http://127.0.0.1:8080/api", "ws://127.0.0.1:8080/api/mcp/relay", "http://127.0.0.1:8080/api/mcp"},
        {"https://relay.example/", "wss://relay.example/mcp/relay", "https://relay.example/mcp"},
        {"https://relay.example", "wss://relay.example/mcp/relay", "https://relay.example/mcp"},
        {"ftp://relay.example/v2//", "wss://relay.example/v2/mcp/relay", "ftp://relay.example/v2/mcp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MCPRelay::relayURL(QUrl(c.base)).toString(), c.relay);
        EXPECT_EQ(MCPRelay::remoteURL(QUrl(c.base)).toString(), c.remote);
    }
}

// The relay against the stand-in; its waits on a hand-driven clock.
class RelayLive : public ::testing::Test {
protected:
    // The account needs a running service, since its constructor sends the key and the credential
    // there.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        account = std::make_unique<remotetest::SignedAccount>(service);
    }
    // Without an argument the relay signs with the fixture's account. A test passes its own
    // preparation to see what happens when there is none to be had.
    std::unique_ptr<MCPRelay> make(app::RequestPreparation prepare = {}) {
        if (!prepare) prepare = account->prepare();
        // The sockets run on the system clock and the relay on the manual one. Advancing the
        // manual clock therefore moves the relay's retry, ping and silence waits without touching
        // the timing of the sockets.
        auto sockets = std::make_shared<livetranscription::BeastSocketFactory>(
            livetranscription::BeastSocketFactory::forLoopbackTests(support::Clock::system()));
        return std::make_unique<MCPRelay>(MCPRelay::relayURL(service.base()), sockets, prepare, echo, clock);
    }
    // Polls while events are processed, and returns false if the state does not come in time.
    bool waitFor(MCPRelay& relay, const std::function<bool(const State&)>& done) {
        return testsupport::processEventsUntil([&] { return done(relay.state()); });
    }
    static bool isProblem(const State& s) { return s.kind == State::Kind::problem; }
    // A new connection appears only once the delay has passed in full.
    void expectDelay(int connections, int seconds) {
        // For a delay of 2 seconds the clock first moves 1.9 seconds, when there must be no new
        // connection, and then the last 0.1.
        clock.advance(std::chrono::milliseconds(seconds * 1000 - 100));
        // The condition is never true, so this spends the full 300 ms of real time handling
        // events. A connection made too early gets the chance to show up before the count is
        // checked.
        testsupport::processEventsUntil([] { return false; }, 300);
        EXPECT_EQ(service.connections().size(), connections) << seconds;
        clock.advance(std::chrono::milliseconds(100));
        EXPECT_TRUE(service.waitForConnections(connections + 1)) << seconds;
    }
    // The text goes out as given, so a test can also send frames that are not requests.
    void send(int connection, const QString& text) {
        service.command({{"cmd", "send"}, {"conn", connection}, {"text", text}});
    }

    // A relay made in a test body is a local variable there and is gone before these members are
    // destroyed.
    remotetest::RelayService service;
    std::unique_ptr<remotetest::SignedAccount> account;
    support::ManualClock clock;
};

TEST_F(RelayLive, SignedSocketAnswersManyRequestsOnceEachInOrderInCanonicalForm) {
    auto relay = make();
    relay->start();
    ASSERT_TRUE(service.waitForConnections(1));
    QJsonObject seen = service.connection(0);
    // The service has a record of the connection even if it turned it down, so being listed is not
    // enough; refused must be null.
    EXPECT_TRUE(seen.value("refused").isNull());
    EXPECT_EQ(seen.value("headers").toObject().value("authorization").toString(),
              QStringLiteral("Token ") + account->credential);
    // An open socket does not yet count as connected. The first frame from the service makes the
    // difference.
    EXPECT_EQ(relay->state().kind, State::Kind::connecting); // nothing received yet

    service.command({{"cmd", "requests"}, {"conn", 0}, {"count", 200}});
    ASSERT_TRUE(service.waitForResponses(0, 200));
    seen = service.connection(0);
    const QJsonArray responses = seen.value("responses").toArray();
    ASSERT_EQ(responses.size(), 200);
    // With exactly 200 responses, the ids 1000 to 1199 in sequence show that none is lost, doubled
    // or out of order.
    for (int n = 0; n < 200; ++n)
        EXPECT_EQ(responses.at(n).toObject().value("id").toInt(), 1000 + n);
    EXPECT_TRUE(seen.value("canonical").toBool());
    EXPECT_EQ(relay->state().kind, State::Kind::connected);
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return relay->lastClient() == QStringLiteral("Last"); }));
    // Equality holds because the manual clock has not moved since the fixture was built.
    EXPECT_EQ(relay->lastRequestAt(), clock.now());

    // One keep-alive is due after 30 seconds. The clock stands still afterwards, so the count
    // stays at 1.
    clock.advance(std::chrono::seconds(30));
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return service.connection(0).value("pings").toInt() == 1; }));

    relay->stop();
    // The state is back to its initial value as soon as stop returns, while the closing of the
    // socket is awaited below. Code 1001 is the WebSocket code for an endpoint that is going away.
    EXPECT_EQ(relay->state(), State{});
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return service.connection(0).value("close_code").toInt() == 1001; }));
}

TEST_F(RelayLive, HowAConnectionEnds) {
    const QString replaced = MCPRelay::replacedProblem();
    // The cases separate final problems from those that lead to another try. A refusal with 401 or
    // 403 and close code 4002 are final; a 500, close code 4001 and a broken connection are not.
    // For a break the text depends on whether a frame had arrived: "unterbrochen" after one,
    // "nicht erreichbar" before.
    const struct {
        QJsonObject config;
        bool frameFirst;
        const char* end; // "drop" or a close code; unused for refusals
        QString text;
        bool final;
    } cases[] = {
        {{{"refuse", 401}}, false, "", MCPRelay::refusedProblem(), true},
        {{{"refuse", 403}}, false, "", MCPRelay::refusedProblem(), true},
        {{{"refuse", 500}}, false, "", QStringLiteral("Server nicht erreichbar, neuer Versuch …"), false},
        {{}, true, "4002", replaced, true},
        {{}, false, "4001", QStringLiteral("Vom Server getrennt, neuer Versuch …"), false},
        {{}, true, "drop", QStringLiteral("Verbindung unterbrochen, neuer Versuch …"), false},
        {{}, false, "drop", QStringLiteral("Server nicht erreichbar, neuer Versuch …"), false},
    };
    // Position of the current case's connection in the service's list, which keeps growing because
    // all cases share one service.
    int index = 0;
    for (const auto& c : cases) {
        // Queued before the relay starts, since the service has to know how to treat the
        // connection when it comes in.
        service.command({{"cmd", "queue"}, {"config", c.config}});
        auto relay = make();
        relay->start();
        ASSERT_TRUE(service.waitForConnections(index + 1));
        // A refused connection never opens, so there is nothing to wait for, send on or close.
        if (!c.config.contains("refuse")) {
            ASSERT_TRUE(testsupport::processEventsUntil(
                [&] { return service.connection(index).value("open").toBool(); }));
            if (c.frameFirst) {
                // Any frame will do to become connected; this one is not a request and asks for no
                // answer.
                send(index, QStringLiteral("{\"type\":\"hello\"}"));
                ASSERT_TRUE(waitFor(*relay, [](const State& s) { return s.kind == State::Kind::connected; }));
            }
            if (QByteArray(c.end) == "drop")
                service.command({{"cmd", "drop"}, {"conn", index}});
            else
                service.command({{"cmd", "close"}, {"conn", index}, {"code", QByteArray(c.end).toInt()}});
        }
        ASSERT_TRUE(waitFor(*relay, isProblem)) << c.text.toStdString();
        EXPECT_EQ(relay->state().text, c.text);
        EXPECT_EQ(relay->state().final, c.final) << c.text.toStdString();
        // Ends this relay before the next case, or its later tries could add connections and shift
        // the index.
        relay->stop();
        ++index;
        while (service.connections().size() > index) // a refused socket may have tried again meanwhile
            ++index;
    }
}

TEST_F(RelayLive, DelaysGrowAndAnAnsweringSocketStartsThemAgain) {
    // One refusal for each of the first five connections. The queue is then used up and the sixth
    // is accepted.
    for (int n = 0; n < 5; ++n)
        service.command({{"cmd", "queue"}, {"config", QJsonObject{{"refuse", 500}}}});
    auto relay = make();
    relay->start();
    ASSERT_TRUE(service.waitForConnections(1));
    // The waits in seconds after the first to the fifth failure. The last value repeats, so the
    // delay stops growing at 60.
    const int delays[] = {2, 5, 15, 60, 60};
    for (int n = 0; n < 5; ++n) {
        ASSERT_TRUE(waitFor(*relay, isProblem));
        // In round n there are n + 1 connections before the wait and n + 2 after it, so the loop
        // ends with six, the last at index 5.
        expectDelay(n + 1, delays[n]);
    }
    // The sixth socket delivers a frame and then breaks: the next wait is 2 s again.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service.connection(5).value("open").toBool(); }));
    send(5, QStringLiteral("{\"type\":\"hello\"}"));
    ASSERT_TRUE(waitFor(*relay, [](const State& s) { return s.kind == State::Kind::connected; }));
    service.command({{"cmd", "drop"}, {"conn", 5}});
    ASSERT_TRUE(waitFor(*relay, isProblem));
    // Had the frame not started the delays again, the wait here would still be 60 seconds and no
    // seventh connection would appear.
    expectDelay(6, 2);
    relay->stop();
}

TEST_F(RelayLive, AFrameOverTheCapEndsTheSocketSaysSoAndTheRelayComesBack) {
    // Before and after a first frame the cause is the same: the frame was too large.
    for (const bool helloFirst : {true, false}) {
        SCOPED_TRACE(helloFirst);
        // The second pass finds the connections of the first still listed, so positions are
        // counted from here.
        const int first = service.connections().size();
        auto relay = make();
        relay->start();
        ASSERT_TRUE(service.waitForConnections(first + 1));
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return service.connection(first).value("open").toBool(); }));
        if (helloFirst) {
            send(first, QStringLiteral("{\"type\":\"hello\"}"));
            ASSERT_TRUE(waitFor(*relay, [](const State& s) { return s.kind == State::Kind::connected; }));
        }
        // 17 MiB, or 17,825,792 bytes, in a single message.
        service.command({{"cmd", "send_big"}, {"conn", first}, {"size", 17 * 1024 * 1024}});
        ASSERT_TRUE(waitFor(*relay, isProblem));
        // Not final, and with its own text instead of the one for a broken connection, although
        // the socket ends here too.
        EXPECT_EQ(relay->state(), State::problem(MCPRelay::tooLargeProblem(), false));
        clock.advance(std::chrono::seconds(2));
        ASSERT_TRUE(service.waitForConnections(first + 2));
        // The new socket has to do real work: three answered requests show that the oversized
        // frame left nothing behind that blocks the relay.
        service.command({{"cmd", "requests"}, {"conn", first + 1}, {"count", 3}});
        EXPECT_TRUE(service.waitForResponses(first + 1, 3));
        relay->stop();
    }
}

TEST_F(RelayLive, ASocketOnWhichTheServiceStaysSilentIsGivenUpAtItsDeadlineAndTriedAgain) {
    // The service accepts this socket and then sends nothing on it, so from the relay's side it
    // opens normally.
    service.command({{"cmd", "queue"}, {"config", QJsonObject{{"silent", true}}}});
    auto relay = make();
    relay->start();
    ASSERT_TRUE(service.waitForConnections(1));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service.connection(0).value("open").toBool(); }));
    // Keep-alives go out meanwhile; they are no answer.
    clock.advance(std::chrono::milliseconds(qint64(relay->firstFrameTimeout * 1000) - 100));
    // Gives an early timeout real time to show itself, 100 ms of manual time before the deadline.
    testsupport::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(relay->state().kind, State::Kind::connecting);
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(waitFor(*relay, isProblem));
    // Silence has its own text and is not final.
    EXPECT_EQ(relay->state(), State::problem(MCPRelay::silentProblem(), false));
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return service.connection(0).value("close_code").toInt() == 1001; }));
    // Tried again like any other failure, and a service that answers is used at once.
    expectDelay(1, 2);
    // Index 1 is the second socket. The silent setting was queued once and used up by the first.
    service.command({{"cmd", "requests"}, {"conn", 1}, {"count", 2}});
    EXPECT_TRUE(service.waitForResponses(1, 2));
    EXPECT_EQ(relay->state().kind, State::Kind::connected);
    // An answering socket has no deadline of its own.
    clock.advance(std::chrono::seconds(600));
    // Ten minutes of manual time have passed without a request; a deadline that still ran would
    // have turned the state into a problem by now.
    testsupport::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(relay->state().kind, State::Kind::connected);
    relay->stop();
}

TEST_F(RelayLive, AKilledServiceIsReachedAgainWhenItComesBack) {
    auto relay = make();
    relay->start();
    ASSERT_TRUE(service.waitForConnections(1));
    send(0, QStringLiteral("{\"type\":\"hello\"}"));
    ASSERT_TRUE(waitFor(*relay, [](const State& s) { return s.kind == State::Kind::connected; }));
    // The relay's address was fixed when it was made, so the new service must listen on the same
    // port to be found.
    const int port = service.port();
    service.kill();
    ASSERT_TRUE(waitFor(*relay, isProblem));

    remotetest::RelayService again;
    QString error;
    ASSERT_TRUE(again.start(&error, port)) << error.toStdString();
    // The new process knows nothing of the old one's key and credential. Both are given to it
    // before the clock moves, because the relay signs its next try with them as soon as the 2
    // seconds are over.
    again.command({{"cmd", "key"}, {"signPub", account->device->identity().signPub()}});
    again.command({{"cmd", "credential"}, {"value", account->credential}});
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(again.waitForConnections(1));
    // The new service counts its connections from 0 again, although this is the relay's second
    // one.
    again.command({{"cmd", "requests"}, {"conn", 0}, {"count", 5}});
    EXPECT_TRUE(again.waitForResponses(0, 5));
    EXPECT_TRUE(again.connection(0).value("canonical").toBool());
    relay->stop();
}

TEST_F(RelayLive, WithoutAnAccountNothingIsOpened) {
    // The preparation finds no credential, so the relay fails before it has anything to open a
    // socket with.
    auto relay = make(app::RemoteMCP::prepare([] { return std::optional<QString>(); }, account->device));
    relay->start();
    ASSERT_TRUE(waitFor(*relay, isProblem));
    EXPECT_EQ(relay->state(), State::problem(MCPRelay::preparationProblem(), true));
    // 120 seconds is twice the longest retry delay of 60, so a relay that still meant to try again
    // would have done so. The problem is final and the list stays empty.
    clock.advance(std::chrono::seconds(120));
    testsupport::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(service.connections().size(), 0);
}

} // namespace relaytest
