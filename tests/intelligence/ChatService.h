#pragma once

#include "Intelligence/AIFailure.h"
#include "Intelligence/OpenRouterClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrl>
#include <optional>

namespace testsupport {

// The chat-completions stand-in (chat_service.py) on 127.0.0.1, private to this test process. Its
// key is "sk-or-test"; every request is logged with "accepted" (whether it passed the service's
// checks), its headers and its parsed body.
class ChatService {
public:
    bool start(QString* error);
    ~ChatService();

    QUrl endpoint() const; // http://127.0.0.1:<port>/api/v1/chat/completions

    void reset();
    // The body of GET /api/v1/models from now on.
    void setModels(const QJsonObject& list);
    // http://127.0.0.1:<port>
    QUrl base() const;
    // Answers used in turn (see chat_service.py); afterwards the echo again.
    void script(const QJsonArray& responses);
    QJsonArray log();
    int held();
    void release();

private:
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    QProcess process_;
    int port_ = 0;
    QNetworkAccessManager manager_;
};

// Runs a completion and waits on the event loop for its one reply.
std::optional<intelligence::AIOutcome<intelligence::OpenRouterClient::Answer>>
completeNow(const intelligence::OpenRouterClient& client, const QString& model, const QString& system,
            const QString& user, std::optional<zenthaccess::ProxyUsage::Feature> feature = {});

} // namespace testsupport
