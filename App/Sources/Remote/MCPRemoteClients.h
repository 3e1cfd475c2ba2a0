#pragma once

#include "MCPRelay.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace app {

// An AI application connected to the account through the relay.
struct MCPRemoteClient {
    QString id;
    QString name;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastUsedAt;
    bool operator==(const MCPRemoteClient&) const = default;
};

// A pair code issued by the relay service.
struct MCPPairCode {
    QString code;
    QDateTime expiresAt;
    bool operator==(const MCPPairCode&) const = default;
};

// Why a remote-client call failed.
struct MCPRemoteClientsFailure {
    enum class Kind {
        prepare,    // no account credential or no device signature: nothing was sent
        transport,  // no network, time-out, TLS
        tooLarge,   // the answer was longer than a call takes
        status,     // another HTTP status than expected (0: no HTTP answer)
        syntax,     // the answer is no JSON at all
        unreadable, // JSON of the wrong shape
    };
    Kind kind = Kind::transport;
    int status = 0;
    bool operator==(const MCPRemoteClientsFailure&) const = default;
    static MCPRemoteClientsFailure withStatus(int status) { return {Kind::status, status}; }
};

// The three calls about remote clients at the maker's service: list, pair, revoke. A value that
// keeps nothing between calls; each call is prepared (account and signature headers) and sent
// with a 15-second time-out. Call on the application thread; answers come from its event loop.
class MCPRemoteClients {
public:
    template <typename T> using Reply = std::function<void(zenthaccess::Outcome<T, MCPRemoteClientsFailure>)>;

    MCPRemoteClients(QUrl base, zenthaccess::SendFunction send, RequestPreparation prepare)
        : base_(std::move(base)), send_(std::move(send)), prepare_(std::move(prepare)) {}

    void list(Reply<QList<MCPRemoteClient>> reply) const;
    void pair(Reply<MCPPairCode> reply) const;
    // 2xx and 404 count as done: a client already gone is disconnected. The id is one path
    // component whatever it holds; an empty one, "." and ".." (dot segments) are never sent (unreadable).
    void revoke(const QString& id, Reply<zenthaccess::Done> reply) const;

    // The clients of a list answer; elements without a text "id" are left out.
    static zenthaccess::Outcome<QList<MCPRemoteClient>, MCPRemoteClientsFailure> parse(const QByteArray& data);
    // "code" text and "expiresAt" a number (seconds, or milliseconds above 1e11).
    static zenthaccess::Outcome<MCPPairCode, MCPRemoteClientsFailure> parsePair(const QByteArray& data);
    // A number of seconds or (above 1e11) milliseconds since 1970, or an ISO 8601 date and time to
    // the second with a zone; nothing for anything else.
    static std::optional<QDateTime> date(const QJsonValue& value);

    // `path` below `base`, each part one path component.
    static QUrl url(const QUrl& base, const QStringList& parts);

private:
    void call(const QByteArray& method, const QStringList& path, std::function<bool(int)> success,
              std::function<void(zenthaccess::Outcome<QByteArray, MCPRemoteClientsFailure>)> done) const;

    QUrl base_;
    zenthaccess::SendFunction send_;
    RequestPreparation prepare_;
};

} // namespace app
