/*
 * Runs a Python chat service as a child process on the local machine and steers it over HTTP.
 * start() must succeed first, because every address is built from the port it stores. Clients
 * under test use endpoint(), while the other calls go through control() to paths under /_fake/.
 */
#include "ChatService.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace testsupport {

bool ChatService::start(QString* error) {
    port_ = startStandIn(process_, {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/intelligence/chat_service.py")}, QStringLiteral("chat service"), error);
    // Port 0 means the service did not start.
    return port_ != 0;
}

ChatService::~ChatService() {
    endStandIn(process_);
}

QUrl ChatService::endpoint() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/chat/completions").arg(port_));
}

QJsonValue ChatService::control(const QByteArray& method, const QString& path, const QJsonObject& body) {
    // The path is appended directly after the slash, so callers pass it without a leading one.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/_fake/").arg(port_) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager_.sendCustomRequest(request, method, QJsonDocument(body).toJson());
    // Runs the event loop until the reply is there, which makes control() synchronous for its
    // callers.
    processEventsUntil([reply] { return reply->isFinished(); });
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    // A body that is not JSON yields an empty object, which log() turns into an empty array and
    // held() into 0.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

void ChatService::setModels(const QJsonObject& list) {
    control("POST", QStringLiteral("models"), list);
}

QUrl ChatService::base() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

void ChatService::reset() {
    control("POST", QStringLiteral("reset"));
}

void ChatService::script(const QJsonArray& responses) {
    control("POST", QStringLiteral("script"), {{"responses", responses}});
}

QJsonArray ChatService::log() {
    return control("GET", QStringLiteral("log")).toArray();
}

int ChatService::held() {
    return control("GET", QStringLiteral("held")).toObject().value(QLatin1String("held")).toInt();
}

void ChatService::release() {
    control("POST", QStringLiteral("release"));
}

std::optional<intelligence::AIOutcome<intelligence::OpenRouterClient::Answer>>
completeNow(const intelligence::OpenRouterClient& client, const QString& model, const QString& system,
            const QString& user, std::optional<zenthaccess::ProxyUsage::Feature> feature) {
    std::optional<intelligence::AIOutcome<intelligence::OpenRouterClient::Answer>> result;
    int replies = 0;
    client.complete(model, system, user, feature, [&](auto outcome) {
        ++replies;
        result.emplace(std::move(outcome));
    });
    processEventsUntil([&] { return result.has_value(); }, 60000);
    // Gives nullopt if no outcome arrived in time, or if the callback had run more than once by
    // then, so a doubled reply does not pass as a normal one.
    return replies <= 1 ? result : std::nullopt;
}

} // namespace testsupport
