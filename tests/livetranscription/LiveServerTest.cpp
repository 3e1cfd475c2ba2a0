#include "LiveTranscription/BeastSocketFactory.h"
#include "TranscriberFixture.h"
#include "WireServer.h"
#include "ZenthAccess/Base64URL.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QJsonDocument>
#include <QUrlQuery>

using namespace livetest;
using namespace std::chrono_literals;
using testsupport::processEventsUntil;

namespace {

const QString expectedOpening = QStringLiteral(
    R"({"audio_format":"pcm_s16le","context":{"terms":["Kelto"]},"enable_endpoint_detection":true,)"
    R"("enable_language_identification":true,"enable_speaker_diarization":true,"language_hints":["de","en"],)"
    R"("model":"stt-rt-v6","num_channels":1,"sample_rate":16000})");

// The streaming transcriber against the scriptable service on loopback.
class LiveServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    std::unique_ptr<StreamingLiveTranscriber>
    make(std::optional<SonioxProxy> proxy = std::nullopt,
         std::shared_ptr<zenthaccess::ZenthDevice> device = nullptr) {
        // The direct wire's host is fixed, so the test points a relay-shaped wire at the server
        // unless it tests the relay itself.
        if (!proxy) proxy = SonioxProxy{server.url(), QStringLiteral("Bearer key-1")};
        auto wire =
            std::make_shared<SonioxWire>(false, true, QStringList{"Kelto"}, proxy, QStringList(), device);
        auto factory = std::make_shared<BeastSocketFactory>(BeastSocketFactory::forLoopbackTests(clock));
        auto t = std::make_unique<StreamingLiveTranscriber>(
            TrackKind::system, wire, QString(), factory, StreamingLiveTranscriber::defaultBackoff, 120,
            StreamingLiveTranscriber::defaultFinishTimeout, clock);
        recorder = std::make_unique<Recorder>(*t);
        return t;
    }

    bool waitForStatus(LiveConnectionStatus::Kind kind, int count = 1) {
        return processEventsUntil([&] {
            int seen = 0;
            for (const auto& s : recorder->statuses())
                seen += s.kind == kind;
            return seen >= count;
        });
    }

    support::ManualClock clock;
    WireServer server;
    std::unique_ptr<Recorder> recorder;
};

} // namespace

TEST_F(LiveServerTest, ReconnectResendsExactlyFromTheFirstUnconfirmedSample) {
    server.setDefault({{"opening", expectedOpening}});
    auto t = make();
    t->start();
    sendCounting(*t, 0, 16'000);
    ASSERT_TRUE(server.waitForSamples(0, 16'000));
    EXPECT_TRUE(server.connection(0).value("opening_ok").toBool());
    EXPECT_EQ(server.connection(0).value("max_frame").toInt(), 3200);
    server.send(0, progress(500)); // the first 8000 samples are done with
    ASSERT_TRUE(processEventsUntil([&] { return t->confirmedSamples() == 8'000; }));
    server.drop(0);
    ASSERT_TRUE(waitForStatus(LiveConnectionStatus::Kind::reconnecting));
    sendCounting(*t, 16'000, 8'000);
    clock.advance(1s);
    ASSERT_TRUE(server.waitForSamples(1, 16'000));
    const QJsonObject second = server.connection(1);
    EXPECT_TRUE(second.value("opening_ok").toBool());
    // From sample 8000 on, each sample once, in order.
    EXPECT_EQ(runs(second), (std::vector<std::pair<int, int>>{{8'000, 16'000}}));
    EXPECT_EQ(runs(server.connection(0)), (std::vector<std::pair<int, int>>{{0, 16'000}}));

    server.send(1, finalTokens(0, 500, "wieder da"));
    ASSERT_TRUE(processEventsUntil([&] { return !recorder->finals().empty(); }));
    EXPECT_EQ(recorder->finals()[0].startMs, 500);
    EXPECT_EQ(recorder->finals()[0].endMs, 1'000);
    EXPECT_EQ(recorder->finals()[0].text, "wieder da");

    t->finish(8s);
    ASSERT_TRUE(processEventsUntil([&] { return recorder->ended; }));
    EXPECT_TRUE(server.connection(1).value("end_of_audio").toBool());
    EXPECT_EQ(recorder->gaps(), (std::vector<TranscriptGap>{{1'000, 1'500}}));
    EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::finished());
}

TEST_F(LiveServerTest, RefusalIsFatalOnTheFirstAttemptAndRetriedLater) {
    server.queue({{"refuse", QJsonObject{{"status", 429}}}});
    auto first = make();
    first->start();
    ASSERT_TRUE(waitForStatus(LiveConnectionStatus::Kind::failed));
    EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::failed("Soniox: HTTP 429 fair_use_limit"));

    auto later = make();
    later->start();
    ASSERT_TRUE(server.waitForConnections(2));
    sendCounting(*later, 0, 1'600);
    ASSERT_TRUE(server.waitForSamples(1, 1'600));
    server.queue(
        {{"refuse", QJsonObject{{"status", 429},
                                {"headers", QJsonObject{{"x-fair-use-reset", "2025-06-01T12:00:00Z"}}}}}});
    server.drop(1);
    ASSERT_TRUE(waitForStatus(LiveConnectionStatus::Kind::reconnecting));
    clock.advance(1s);
    ASSERT_TRUE(waitForStatus(LiveConnectionStatus::Kind::reconnecting, 2));
    EXPECT_EQ(recorder->statuses().back(),
              LiveConnectionStatus::reconnecting(2, "HTTP 429 fair_use_limit reset=2025-06-01T12:00:00Z"));
    clock.advance(2s);
    ASSERT_TRUE(server.waitForSamples(3, 1'600)) << "another attempt, with the held audio";
}

TEST_F(LiveServerTest, KeepAlivesFollowTheClock) {
    auto t = make();
    t->start();
    ASSERT_TRUE(server.waitForConnections(1));
    sendCounting(*t, 0, 1'600); // announces the open connection once the frame is sent
    ASSERT_TRUE(waitForStatus(LiveConnectionStatus::Kind::connected));
    clock.advance(7'999ms);
    clock.advance(1ms);
    clock.advance(8s);
    ASSERT_TRUE(processEventsUntil([&] { return server.connection(0).value("keepalives").toInt() == 2; }));
}

TEST_F(LiveServerTest, RelayConnectionsCarryTheDeviceSignature) {
    // A credential the device already has an id for, so nothing registers.
    const QString credential =
        zenthaccess::Base64URL::encode(
            QJsonDocument(QJsonObject{{"t", "tok"}, {"lid", "l1"}}).toJson(QJsonDocument::Compact)) +
        QStringLiteral(".c2lnbmF0dXJl");
    auto store = std::make_shared<zenthaccess::MemoryZenthDeviceStore>();
    auto device = std::make_shared<zenthaccess::ZenthDevice>(
        store,
        [](const zenthaccess::HttpRequest&, zenthaccess::TransportCallback) {
            ADD_FAILURE() << "no registration";
        },
        clock, true);
    device->remember(QStringLiteral("dev-1"), credential);
    server.command({{"cmd", "key"}, {"signPub", device->identity().signPub()}});

    auto t =
        make(SonioxProxy{server.url(QStringLiteral("/v1/stt/live")), QStringLiteral("Token ") + credential},
             device);
    t->start();
    ASSERT_TRUE(server.waitForConnections(1));
    const QJsonObject seen = server.connection(0);
    EXPECT_EQ(seen.value("sig").toString(), "valid");
    const QJsonObject headers = seen.value("headers").toObject();
    EXPECT_EQ(headers.value("x-device").toString(), "dev-1");
    EXPECT_EQ(headers.value("authorization").toString(), QStringLiteral("Token ") + credential);
    EXPECT_EQ(QUrlQuery(QUrl(seen.value("path").toString()).query()).queryItemValue("feature"), "live");
}
