/*
 * Starts the fake service as a child process and steers it over HTTP through paths below /_fake/.
 * The control functions all go through one blocking request helper, while the free functions only
 * build the JSON for scripted answers and tokens. The fixture keeps one process for the whole
 * suite and resets it before each test, then builds a new transport, store and device on top.
 */
#include "FakeService.h"

#include "TestSupport.h"
#include "ZenthAccess/Base64URL.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace testsupport {

FakeService* FakeServiceTest::service = nullptr;

bool FakeService::start(QString* error) {
    port_ = startStandIn(process_, {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/zenthaccess/fake_service.py")}, QStringLiteral("fake service"), error);
    // Port 0 stands for a failed start. The URLs are built from this port, so they are of use only
    // after a successful start.
    return port_ != 0;
}

FakeService::~FakeService() {
    endStandIn(process_);
}

QUrl FakeService::root() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

QUrl FakeService::base() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port_));
}

QJsonObject FakeService::control(const QByteArray& method, const QString& path, const QJsonObject& body) {
    QNetworkRequest request(QUrl(root().toString() + QStringLiteral("/_fake/") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager_.sendCustomRequest(request, method, QJsonDocument(body).toJson());
    // Runs the event loop until the reply is finished, so callers can treat control as an ordinary
    // synchronous call. The network manager needs that loop to make progress.
    processEventsUntil([reply] { return reply->isFinished(); });
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Callers always get an object: a top-level array is wrapped under "array", which is where
    // log() looks for it. A reply that is not JSON ends up as an empty array.
    return document.isObject() ? document.object() : QJsonObject{{"array", document.array()}};
}

void FakeService::reset() {
    control("POST", QStringLiteral("reset"));
}

void FakeService::script(const QString& method, const QString& route, const QJsonArray& responses) {
    control("POST", QStringLiteral("script"),
            {{"method", method}, {"path", route}, {"responses", responses}});
}

void FakeService::setKey(const QString& signPub) {
    control("POST", QStringLiteral("key"), {{"signPub", signPub}});
}

QJsonArray FakeService::log() {
    return control("GET", QStringLiteral("log")).value(QLatin1String("array")).toArray();
}

void FakeService::enableAccounts(const QJsonObject& options) {
    control("POST", QStringLiteral("accounts"), options);
}

QJsonObject FakeService::mail(const QString& email) {
    const QJsonObject found = control("POST", QStringLiteral("mail"), {{"email", email}});
    // The presence of "code" decides whether a mail was found. Anything else is turned into an
    // empty object, so a test can simply ask isEmpty().
    return found.contains(QLatin1String("code")) ? found : QJsonObject();
}

int FakeService::held() {
    return control("GET", QStringLiteral("held")).value(QLatin1String("held")).toInt();
}

void FakeService::release() {
    control("POST", QStringLiteral("release"));
}

QJsonObject answer(int status, const QJsonObject& json) {
    return {{"status", status}, {"json", json}};
}

QJsonObject rawAnswer(int status, const QString& text) {
    return {{"status", status}, {"raw", text}};
}

QJsonObject heldAnswer(int status, const QJsonObject& json) {
    return {{"status", status}, {"json", json}, {"hold", true}};
}

QJsonObject delayedAnswer(int status, const QJsonObject& json, double seconds) {
    return {{"status", status}, {"json", json}, {"delay", seconds}};
}

// QJsonObject keeps its keys sorted and the output is compact, so the same ID always gives the
// same token: "acct-1" encodes {"lid":"acct-1","t":"tok"}. The part after the dot is a constant
// and does not depend on the payload.
QString token(const QString& lid) {
    QJsonObject payload{{"t", "tok"}};
    if (!lid.isEmpty()) payload.insert(QStringLiteral("lid"), lid);
    return zenthaccess::Base64URL::encode(QJsonDocument(payload).toJson(QJsonDocument::Compact)) +
           QStringLiteral(".c2lnbmF0dXJl");
}

void FakeServiceTest::SetUpTestSuite() {}

// Deleting the service ends its process. The pointer is static and shared by all suites derived
// from this fixture, so it must be cleared for the next suite to start its own.
void FakeServiceTest::TearDownTestSuite() {
    delete service;
    service = nullptr;
}

void FakeServiceTest::SetUp() {
    // Started here rather than per suite, so that a service that does not start fails the test
    // instead of skipping it.
    if (!service) {
        auto started = std::make_unique<FakeService>();
        QString error;
        ASSERT_TRUE(started->start(&error)) << error.toStdString();
        // Ownership passes to the static pointer only after a successful start. When the assertion
        // fails, the unique_ptr cleans up, the pointer stays null, and the next test tries again.
        service = started.release();
    }
    // The process outlives the single test, so what an earlier test set up there has to be cleared
    // first. The device comes last because it takes the store and the transport's sender.
    service->reset();
    transport = std::make_unique<zenthaccess::NetworkTransport>(clock);
    store = std::make_shared<zenthaccess::MemoryZenthDeviceStore>();
    device = std::make_shared<zenthaccess::ZenthDevice>(store, transport->sender(), clock, true);
}

} // namespace testsupport
