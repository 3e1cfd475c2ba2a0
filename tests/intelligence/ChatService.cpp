#include "ChatService.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace testsupport {

bool ChatService::start(QString* error) {
    process_.setProgram(python());
    process_.setArguments({QStringLiteral(VESKARA_TEST_SOURCE_DIR "/intelligence/chat_service.py")});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(10000)) {
        *error = QStringLiteral("chat service does not start");
        return false;
    }
    while (process_.canReadLine() || process_.waitForReadyRead(20000)) {
        if (!process_.canReadLine()) continue;
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            port_ = line.mid(5).toInt();
            return true;
        }
    }
    *error = QStringLiteral("chat service gave no port");
    return false;
}

ChatService::~ChatService() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QUrl ChatService::endpoint() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/chat/completions").arg(port_));
}

QJsonValue ChatService::control(const QByteArray& method, const QString& path, const QJsonObject& body) {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/_fake/").arg(port_) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager_.sendCustomRequest(request, method, QJsonDocument(body).toJson());
    processEventsUntil([reply] { return reply->isFinished(); });
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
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
    processEventsUntil([&] { return result.has_value(); }, 20000);
    return replies <= 1 ? result : std::nullopt;
}

} // namespace testsupport
