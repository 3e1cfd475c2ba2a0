#include "BatchService.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace batchtest {

bool BatchService::start(QString* error) {
    port_ = testsupport::startStandIn(process_, {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/batchtranscription/batch_service.py")}, QStringLiteral("batch service"), error);
    return port_ != 0;
}

BatchService::~BatchService() {
    // Answers still held are let go before the process is ended. Without a port the service never
    // started and there is nobody to ask.
    if (port_) release();
    testsupport::endStandIn(process_);
}

QUrl BatchService::root() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

QString BatchService::direct() const {
    return root().toString() + QStringLiteral("/v1");
}

QUrl BatchService::relay() const {
    return QUrl(root().toString() + QStringLiteral("/v1/soniox"));
}

QJsonObject BatchService::control(const QString& path, const QJsonObject& body) {
    QNetworkRequest request(QUrl(root().toString() + QStringLiteral("/_fake/") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager_.post(request, QJsonDocument(body).toJson());
    // Other replies and timers of the test's thread go on while this waits.
    testsupport::processEventsUntil([reply] { return reply->isFinished(); });
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    // An answer that is no JSON object becomes an empty one, so held() then gives 0 and log() an
    // empty array.
    return QJsonDocument::fromJson(data).object();
}

void BatchService::configure(const QJsonObject& config) {
    control(QStringLiteral("config"), config);
}

void BatchService::script(const QString& method, const QString& route, const QJsonArray& responses) {
    control(QStringLiteral("script"), {{"method", method}, {"route", route}, {"responses", responses}});
}

void BatchService::forgetDevices() {
    control(QStringLiteral("forget_devices"));
}

int BatchService::held() {
    return control(QStringLiteral("held")).value(QLatin1String("held")).toInt();
}

void BatchService::release() {
    control(QStringLiteral("release"));
}

QJsonArray BatchService::log() {
    return control(QStringLiteral("log")).value(QLatin1String("log")).toArray();
}

QJsonObject BatchService::state() {
    return control(QStringLiteral("state"));
}

} // namespace batchtest
