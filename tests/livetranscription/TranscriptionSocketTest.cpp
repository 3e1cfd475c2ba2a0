#include "LiveTranscription/BeastSocketFactory.h"
#include "WireServer.h"

#include <QTcpServer>
#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace livetranscription;
using testsupport::processEventsUntil;

namespace {

class TranscriptionSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    std::shared_ptr<TranscriptionSocket> open(const QUrl& url, const BeastSocketFactory& factory) {
        zenthaccess::HttpRequest request;
        request.url = url;
        request.setHeader("Authorization", "Bearer key-1");
        return factory.connect(request, &context);
    }

    std::optional<SocketError> sendAndWait(TranscriptionSocket& socket, const SocketMessage& message) {
        bool answered = false;
        std::optional<SocketError> result;
        socket.send(message, [&](std::optional<SocketError> error) {
            answered = true;
            result = error;
        });
        EXPECT_TRUE(processEventsUntil([&] { return answered; }));
        return result;
    }

    std::optional<SocketReceived> receiveAndWait(TranscriptionSocket& socket) {
        std::optional<SocketReceived> result;
        socket.receive([&](SocketReceived received) { result = received; });
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        return result;
    }

    support::ManualClock clock;
    QObject context;
    livetest::WireServer server;
    BeastSocketFactory factory = BeastSocketFactory::forLoopbackTests(clock);
};

QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

} // namespace

TEST_F(TranscriptionSocketTest, CarriesTextAndBinaryFramesBothWays) {
    auto socket = open(server.url(QStringLiteral("/transcribe-websocket?x=1")), factory);
    EXPECT_EQ(sendAndWait(*socket, SocketMessage::fromText(QStringLiteral("{\"a\":\"ü\"}"))), std::nullopt);
    const auto samples = livetest::countingSamples(100, 1600);
    EXPECT_EQ(sendAndWait(*socket, SocketMessage::fromData(
                                       QByteArray(reinterpret_cast<const char*>(samples.data()), 3200))),
              std::nullopt);
    ASSERT_TRUE(server.waitForSamples(0, 1600));
    const QJsonObject seen = server.connection(0);
    EXPECT_EQ(seen.value("path").toString(), "/transcribe-websocket?x=1");
    EXPECT_EQ(seen.value("headers").toObject().value("authorization").toString(), "Bearer key-1");
    EXPECT_EQ(seen.value("opening").toString(), "{\"a\":\"ü\"}");
    EXPECT_EQ(livetest::runs(seen), (std::vector<std::pair<int, int>>{{100, 1600}}));

    server.send(0, QStringLiteral("hallo"));
    const auto text = receiveAndWait(*socket);
    ASSERT_TRUE(text && std::holds_alternative<SocketMessage>(*text));
    EXPECT_EQ(std::get<SocketMessage>(*text), SocketMessage::fromText(QStringLiteral("hallo")));
    server.command({{"cmd", "send_binary"}, {"conn", 0}, {"hex", "00ff10"}});
    const auto data = receiveAndWait(*socket);
    ASSERT_TRUE(data && std::holds_alternative<SocketMessage>(*data));
    EXPECT_EQ(std::get<SocketMessage>(*data), SocketMessage::fromData(QByteArray("\x00\xff\x10", 3)));
    EXPECT_NE(SocketMessage::fromText(QString()), SocketMessage::fromData(QByteArray()));
}

TEST_F(TranscriptionSocketTest, RefusedHandshakeGivesItsStatusAndResetTime) {
    struct Case {
        int status;
        QJsonObject headers;
        QString text;
        std::optional<QDateTime> reset;
    };
    const Case cases[] = {
        {429,
         {{"X-Fair-Use-Reset", "2025-06-01T12:00:00.250Z"}},
         "HTTP 429 fair_use_limit reset=2025-06-01T12:00:00Z",
         utc("2025-06-01T12:00:00.250Z")},
        {429,
         {{"x-fair-use-reset", "2025-06-01T14:00:00+02:00"}},
         "HTTP 429 fair_use_limit reset=2025-06-01T12:00:00Z",
         utc("2025-06-01T12:00:00Z")},
        {429, {}, "HTTP 429 fair_use_limit", std::nullopt},
        {429, {{"x-fair-use-reset", "tomorrow"}}, "HTTP 429 fair_use_limit", std::nullopt},
        {503,
         {{"x-fair-use-reset", "2025-06-01T12:00:00Z"}},
         "HTTP 503 stt_unavailable",
         utc("2025-06-01T12:00:00Z")},
        {401, {}, "HTTP 401", std::nullopt},
    };
    for (const Case& c : cases) {
        server.queue({{"refuse", QJsonObject{{"status", c.status}, {"headers", c.headers}}}});
        auto socket = open(server.url(), factory);
        const auto error = sendAndWait(*socket, SocketMessage::fromText(QStringLiteral("{}")));
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->kind, SocketError::Kind::refused);
        ASSERT_TRUE(error->refusal);
        EXPECT_EQ(error->refusal->status, c.status);
        EXPECT_EQ(error->refusal->resetAt, c.reset) << c.text.toStdString();
        EXPECT_EQ(error->description, c.text);
        // A receive fails the same way.
        const auto received = receiveAndWait(*socket);
        ASSERT_TRUE(received && std::holds_alternative<SocketError>(*received));
        EXPECT_EQ(std::get<SocketError>(*received), *error);
    }
}

TEST(SocketRefusedTest, ResetTimeIsReadBackOutOfAFailureText) {
    struct Case {
        QString text;
        std::optional<QDateTime> reset;
    };
    const Case cases[] = {
        {"Soniox: HTTP 429 fair_use_limit reset=2025-06-01T12:00:00Z", utc("2025-06-01T12:00:00Z")},
        {"Soniox: HTTP 429 fair_use_limit reset=2025-06-01T12:00:00Z und mehr", utc("2025-06-01T12:00:00Z")},
        {"HTTP 429 fair_use_limit reset=2025-06-01T12:00:00.5Z", utc("2025-06-01T12:00:00.500Z")},
        {"Soniox: HTTP 429 fair_use_limit", std::nullopt},
        {"reset=bald", std::nullopt},
        {"reset=", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SocketRefused::reset(c.text), c.reset) << c.text.toStdString();
}

TEST_F(TranscriptionSocketTest, CloseCancelsAWaitingReceiveWithoutLookingLikeARefusal) {
    auto socket = open(server.url(), factory);
    EXPECT_EQ(sendAndWait(*socket, SocketMessage::fromText(QStringLiteral("{}"))), std::nullopt);
    std::optional<SocketReceived> result;
    socket->receive([&](SocketReceived received) { result = received; });
    socket->close();
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<SocketError>(*result));
    EXPECT_EQ(std::get<SocketError>(*result).kind, SocketError::Kind::cancelled);
    // The peer saw a normal closure.
    EXPECT_TRUE(processEventsUntil([&] { return !server.connection(0).value("open").toBool(); }));
    // Later operations are answered too, as cancelled.
    const auto later = sendAndWait(*socket, SocketMessage::fromText(QStringLiteral("{}")));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->kind, SocketError::Kind::cancelled);
}

TEST_F(TranscriptionSocketTest, PeerDropFailsTheWaitingReceiveWithItsOwnError) {
    auto socket = open(server.url(), factory);
    EXPECT_EQ(sendAndWait(*socket, SocketMessage::fromText(QStringLiteral("{}"))), std::nullopt);
    std::optional<SocketReceived> result;
    socket->receive([&](SocketReceived received) { result = received; });
    server.drop(0);
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<SocketError>(*result));
    EXPECT_EQ(std::get<SocketError>(*result).kind, SocketError::Kind::failed);
    EXPECT_FALSE(std::get<SocketError>(*result).description.isEmpty());
}

TEST_F(TranscriptionSocketTest, PlainConnectionsOnlyToLoopbackAndOnlyWithTheTestSwitch) {
    const BeastSocketFactory production(clock);
    auto refused = open(server.url(), production);
    const auto error = sendAndWait(*refused, SocketMessage::fromText(QStringLiteral("{}")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, SocketError::Kind::failed);
    auto remote = open(QUrl(QStringLiteral("ws://example.invalid/x")), factory);
    EXPECT_TRUE(sendAndWait(*remote, SocketMessage::fromText(QStringLiteral("{}"))));
    EXPECT_TRUE(server.connections().isEmpty());
}

TEST_F(TranscriptionSocketTest, OpeningThatDoesNotEndInTimeFailsOnTheClock) {
    // A listener that accepts and never answers the handshake.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    zenthaccess::HttpRequest request;
    request.url = QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(silent.serverPort()));
    request.timeout = std::chrono::seconds(60);
    auto socket = factory.connect(request, &context);
    std::optional<std::optional<SocketError>> result;
    socket->send(SocketMessage::fromText(QStringLiteral("{}")),
                 [&](std::optional<SocketError> e) { result = e; });
    ASSERT_TRUE(processEventsUntil([&] { return silent.hasPendingConnections(); }));
    clock.advance(std::chrono::milliseconds(59'999));
    processEventsUntil([] { return false; }, 200);
    EXPECT_FALSE(result.has_value());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->kind, SocketError::Kind::failed);
    EXPECT_EQ((*result)->description, "Der Server antwortet nicht (Zeitüberschreitung).");
}

// What the live page shows as the reason a connection does not come: the system's English words
// ("Host not found (authoritative)") become German ones, by the error, not by its text.
TEST(SocketErrorTextTest, NetworkFailuresAreSaidInGerman) {
    namespace error = boost::asio::error;
    const QString notFound = "Server nicht gefunden. Ist dieser Computer mit dem Internet verbunden?";
    const QString dropped = "Die Verbindung zum Server ist abgebrochen.";
    const std::vector<std::pair<boost::system::error_code, QString>> cases{
        {error::host_not_found, notFound},
        {error::host_not_found_try_again, notFound},
        {error::service_not_found, notFound},
        {error::connection_refused, "Der Server hat die Verbindung abgelehnt."},
        {error::timed_out, "Der Server antwortet nicht (Zeitüberschreitung)."},
        {boost::beast::error::timeout, "Der Server antwortet nicht (Zeitüberschreitung)."},
        {error::network_unreachable, "Kein Netz: Der Server ist nicht erreichbar."},
        {error::connection_reset, dropped},
        {error::eof, dropped},
        {boost::asio::ssl::error::stream_truncated, dropped},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(BeastSocketFactory::describe(code), text) << code.message();
    const boost::system::error_code other = error::no_buffer_space;
    EXPECT_EQ(BeastSocketFactory::describe(other),
              "Netzwerkfehler (" + QString::fromStdString(other.message()) + ").");
}

// A port nobody listens on: the opening fails at once with the refusal in German.
TEST_F(TranscriptionSocketTest, ARefusedConnectionIsSaidInGerman) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    auto socket = open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)), factory);
    const auto error = sendAndWait(*socket, SocketMessage::fromText(QStringLiteral("{}")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, SocketError::Kind::failed);
    EXPECT_EQ(error->description, "Der Server hat die Verbindung abgelehnt.");
}
