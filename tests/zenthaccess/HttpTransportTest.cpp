#include "ZenthAccess/HttpTransport.h"

#include "FakeService.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using namespace zenthaccess;
using testsupport::processEventsUntil;

// Records what the transport reports as moved, to step the clock only once it has seen the data.
class HttpTransportTest : public testsupport::FakeServiceTest {
protected:
    void SetUp() override {
        FakeServiceTest::SetUp();
        QObject::connect(transport.get(), &NetworkTransport::dataMoved, [this](qint64 up, qint64 down) {
            sent = up;
            received = down;
        });
    }

    void TearDown() override { service->release(); }

    qint64 sent = 0;
    qint64 received = 0;
    std::optional<TransportOutcome> result;
};

TEST_F(HttpTransportTest, TimeOutCountsFromTheLastDataThatMoved) {
    service->script("GET", "slow",
                    {QJsonObject{{"status", 200}, {"parts", QJsonArray{"aaaa", "bbbb", "cccc"}}}});
    HttpRequest request;
    request.url = QUrl(service->root().toString() + "/slow");
    request.timeout = 10s;
    transport->send(request, [&](TransportOutcome outcome) { result = outcome; });

    ASSERT_TRUE(processEventsUntil([&] { return received == 4 && service->held() == 1; }));
    clock.advance(6s);
    service->release();
    ASSERT_TRUE(processEventsUntil([&] { return received == 8 && service->held() == 1; }));
    // 16 s after sending, 10 s less 1 ms after the last part: still waiting.
    clock.advance(9'999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(result);
    clock.advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_TRUE(result->problem().timedOut);
    EXPECT_EQ(result->problem().code, QNetworkReply::TimeoutError);
}

TEST_F(HttpTransportTest, UploadRestartsTheTimeOutWhileItSends) {
    // Larger than what the sockets buffer: most of it goes out only once the service reads, which
    // on a busy machine takes a while.
    testsupport::TempDir dir;
    const QString path = dir.file("gross.bin");
    const qint64 size = 64 * 1024 * 1024;
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.resize(size));
    }
    service->script("PUT", "upload/big", {testsupport::heldAnswer(200)});
    HttpRequest request;
    request.url = QUrl(service->root().toString() + "/upload/big");
    request.method = "PUT";
    request.timeout = 10s;
    request.setHeader("x-fake-hold-body", "1");
    transport->upload(request, path, [&](TransportOutcome outcome) { result = outcome; });

    ASSERT_TRUE(processEventsUntil([&] { return sent > 0 && service->held() == 1; }));
    clock.advance(6s);
    service->release();
    // Qt always reports the last bytes sent; then the service holds its answer.
    ASSERT_TRUE(processEventsUntil([&] { return sent == size && service->held() == 1; }, 60000));
    clock.advance(9'999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(result);
    clock.advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_TRUE(result->problem().timedOut);
}

TEST_F(HttpTransportTest, TotalTimeOutEndsATransferThatKeepsMoving) {
    service->script("GET", "slow",
                    {QJsonObject{{"status", 200}, {"parts", QJsonArray{"aaaa", "bbbb", "cccc"}}}});
    HttpRequest request;
    request.url = QUrl(service->root().toString() + "/slow");
    request.timeout = 10s;
    request.totalTimeout = 15s;
    transport->send(request, [&](TransportOutcome outcome) { result = outcome; });

    ASSERT_TRUE(processEventsUntil([&] { return received == 4 && service->held() == 1; }));
    clock.advance(8s);
    service->release();
    ASSERT_TRUE(processEventsUntil([&] { return received == 8 && service->held() == 1; }));
    // 7 s after the last part, well within the idle time-out, but 15 s after sending.
    clock.advance(6'999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(result);
    clock.advance(1ms);
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_TRUE(result->problem().timedOut);
    EXPECT_EQ(result->problem().code, QNetworkReply::TimeoutError);
}

TEST_F(HttpTransportTest, CancelEndsTheRequestInFlightAndEveryLaterOne) {
    service->script("GET", "held", {testsupport::heldAnswer(200)});
    HttpRequest request;
    request.url = QUrl(service->root().toString() + "/held");
    request.cancel = std::make_shared<RequestCancel>();
    transport->send(request, [&](TransportOutcome outcome) { result = outcome; });
    ASSERT_TRUE(processEventsUntil([&] { return service->held() == 1; }));

    request.cancel->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }, 60000));
    ASSERT_FALSE(result->ok());
    EXPECT_FALSE(result->problem().timedOut);
    EXPECT_EQ(result->problem().code, QNetworkReply::OperationCanceledError);

    // A request sent with the cancelled token never leaves, an upload included.
    service->release();
    const int logged = service->log().size();
    result.reset();
    std::optional<TransportOutcome> uploaded;
    transport->send(request, [&](TransportOutcome outcome) { result = outcome; });
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("body.bin"), "body");
    transport->upload(request, dir.file("body.bin"), [&](TransportOutcome outcome) { uploaded = outcome; });
    EXPECT_FALSE(result) << "answered inside the call";
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value() && uploaded.has_value(); }));
    EXPECT_EQ(result->problem().code, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(uploaded->problem().code, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(service->log().size(), logged);
}


// Resident memory at its peak so far, in MiB.
long peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST_F(HttpTransportTest, AnAnswerIsTakenOnlyAsFarAsItsRequestAllows) {
    constexpr qint64 limit = 1 << 20;
    enum class Result { answer, tooLarge, failed };
    struct Case {
        const char* name;
        QJsonObject answer;
        Result result;
    };
    const Case cases[] = {
        {"exactly the limit", {{"status", 200}, {"bytes", limit}}, Result::answer},
        {"one byte more", {{"status", 200}, {"bytes", limit + 1}}, Result::tooLarge},
        {"an error page too", {{"status", 500}, {"bytes", 4 * limit}}, Result::tooLarge},
        {"endless, without a length", {{"status", 200}, {"endless", true}}, Result::tooLarge},
        {"small when packed, 8 MiB unpacked", {{"status", 200}, {"gzip", 8 * limit}}, Result::tooLarge},
        // Qt's own guard against packed bombs may end it first: in any case no answer.
        {"small when packed, 1 GiB unpacked", {{"status", 200}, {"gzip", 1024 * limit}}, Result::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->script("GET", "answer", {c.answer});
        HttpRequest request;
        request.url = QUrl(service->root().toString() + "/answer");
        request.maxAnswerBytes = limit;
        result.reset();
        const long before = peakMiB();
        transport->send(request, [&](TransportOutcome outcome) { result = outcome; });
        // Unpacking a GiB on a machine busy with other tests takes its time: wait for the answer,
        // the bound here is only against a hang.
        ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }, 120000));
        EXPECT_LT(peakMiB() - before, 24 * testsupport::sanitizerScale) << "no more than the limit is held";
        if (c.result == Result::answer) {
            ASSERT_TRUE(result->ok());
            EXPECT_EQ(result->value().data.size(), limit);
        } else {
            ASSERT_FALSE(result->ok()) << result->value().status << " " << result->value().data.size();
            if (c.result == Result::tooLarge) {
                EXPECT_TRUE(result->problem().tooLarge);
            }
            EXPECT_FALSE(result->problem().timedOut);
        }
    }
}

TEST_F(HttpTransportTest, AHeaderValueWithAControlCharacterIsNeverSent) {
    service->script("GET", "answer", {QJsonObject{{"status", 200}, {"json", QJsonObject{}}}});
    const QByteArray values[] = {"Bearer tok\r\nX-Injected: yes", "Bearer tok\nX-Injected: yes",
                                 "Bearer tok\rX", QByteArray("Bearer tok\0x", 12), "Bearer tok\x7f"};
    for (const QByteArray& value : values) {
        SCOPED_TRACE(value.toStdString());
        HttpRequest request;
        request.url = QUrl(service->root().toString() + "/answer");
        request.setHeader("Authorization", value);
        result.reset();
        transport->send(request, [&](TransportOutcome outcome) { result = outcome; });
        ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }, 60000));
        EXPECT_FALSE(result->ok());
    }
    EXPECT_EQ(service->log().size(), 0);
    // A tab is allowed inside a value.
    HttpRequest request;
    request.url = QUrl(service->root().toString() + "/answer");
    request.setHeader("X-Note", "a\tb");
    result.reset();
    transport->send(request, [&](TransportOutcome outcome) { result = outcome; });
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }, 60000));
    EXPECT_TRUE(result->ok());
}

TEST_F(HttpTransportTest, WithoutItsOwnLimitARequestTakesOneMebibyte) {
    EXPECT_EQ(HttpRequest().maxAnswerBytes, 1 << 20);
    service->script("GET", "answer", {QJsonObject{{"status", 200}, {"bytes", (1 << 20) + 1}}});
    HttpRequest request;
    request.url = QUrl(service->root().toString() + "/answer");
    transport->send(request, [&](TransportOutcome outcome) { result = outcome; });
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }, 60000));
    ASSERT_FALSE(result->ok());
    EXPECT_TRUE(result->problem().tooLarge);
}

// Redirects are followed by the transport itself: the method and body as the status asks, a
// loop ended after a bounded number of hops, and the transport still answering afterwards (Qt
// 6.4's own following could leave its network thread spinning, stalling every later request).
TEST_F(HttpTransportTest, RedirectsAreFollowedHopByHopAsTheirStatusAsks) {
    struct Case {
        const char* name;
        QByteArray method;
        int status;
        QByteArray sentMethod;
        bool bodyKept;
    };
    const Case cases[] = {
        {"303 after a POST", "POST", 303, "GET", false},
        {"302 after a POST", "POST", 302, "GET", false},
        {"307 keeps the POST", "POST", 307, "POST", true},
        {"308 keeps the PUT", "PUT", 308, "PUT", true},
        {"301 of a GET", "GET", 301, "GET", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->reset();
        service->script(QString::fromLatin1(c.method), "from",
                        {QJsonObject{{"status", c.status}, {"location", "/landing?x=1"}}});
        service->script(QString::fromLatin1(c.sentMethod), "landing", {testsupport::answer(200, {{"landed", true}})});
        HttpRequest request;
        request.url = QUrl(service->root().toString() + "/from");
        request.method = c.method;
        if (c.method != "GET") {
            request.body = QByteArray(R"({"n":1})");
            request.setHeader("Content-Type", "application/json");
        }
        result.reset();
        transport->send(request, [&](TransportOutcome outcome) { result = outcome; });
        ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }, 60000));
        ASSERT_TRUE(result->ok());
        EXPECT_EQ(result->value().status, 200);
        const QJsonArray log = service->log();
        ASSERT_EQ(log.size(), 2);
        const QJsonObject landed = log.at(1).toObject();
        EXPECT_EQ(landed.value("path").toString(), u"/landing?x=1"_qs);
        EXPECT_EQ(landed.value("method").toString().toLatin1(), c.sentMethod);
        EXPECT_EQ(landed.value("body").toString(), c.bodyKept ? u"{\"n\":1}"_qs : QString());
    }
}

TEST_F(HttpTransportTest, ALoopEndsAfterItsHopsAndTheTransportGoesOnAnswering) {
    service->script("GET", "loop", {QJsonObject{{"status", 302}, {"location", "/loop"}}});
    service->script("GET", "after", {testsupport::answer(200, {{"ok", true}})});
    // The stall came in some runs only: several rounds, each bounded only against a hang (the
    // transport's own time-outs run on the test's clock and never fire here).
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        HttpRequest loop;
        loop.url = QUrl(service->root().toString() + "/loop");
        result.reset();
        transport->send(loop, [&](TransportOutcome outcome) { result = outcome; });
        ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }, 60000));
        ASSERT_FALSE(result->ok());
        EXPECT_EQ(result->problem().code, QNetworkReply::TooManyRedirectsError);
        HttpRequest after;
        after.url = QUrl(service->root().toString() + "/after");
        result.reset();
        transport->send(after, [&](TransportOutcome outcome) { result = outcome; });
        ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }, 60000));
        EXPECT_TRUE(result->ok());
    }
    int loops = 0;
    for (const auto& entry : service->log())
        loops += entry.toObject().value("route").toString() == u"loop"_qs;
    EXPECT_EQ(loops, 6 * (NetworkTransport::maxRedirects + 1));
}

} // namespace
