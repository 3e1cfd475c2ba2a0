#pragma once

#include "DeliveryModel.h"
#include "DeliverySender.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace delivery {

// The small Notion client: resolves a pasted link into a destination and builds the request that
// creates a meeting's page. Holds a borrowed transport; build one per use.
class NotionAPI {
public:
    static inline const QString version = QStringLiteral("2026-03-11");
    static inline const QString defaultBaseText = QStringLiteral("https://api.notion.com/v1/");
    static QUrl defaultBase() { return QUrl(defaultBaseText); }

    // The cases of a Notion failure, carried in DeliveryError (kind notion, `notionCase`, `status`).
    enum class Failure { status, noID, unauthorized, notShared, unreadable, errorAnswer };

    // The longest destination name kept: it goes into the delivery file and onto the settings.
    static constexpr qsizetype maxNameLength = 200;
    // The longest title property name taken (Notion's own are far shorter).
    static constexpr qsizetype maxPropertyNameLength = 1000;
    // Whether an answer body is Notion's error object ({"object": "error", ...}), whatever its status.
    static bool isErrorAnswer(const QByteArray& body);
    static DeliveryError failure(Failure which, int status = 0);
    // The German text the settings show under the link field.
    static QString message(const DeliveryError& error);

    NotionAPI(QString token, QUrl base, DeliveryTransport& transport);

    using DestinationReply = std::function<void(zenthaccess::Outcome<NotionDestination, DeliveryError>)>;
    void destination(const QString& link, DestinationReply reply) const;
    // Throws DeliveryError when the body cannot be written.
    HttpRequest createPage(const MeetingPayload& payload, const NotionDestination& destination) const;

    // 8-4-4-4-12 lower case, or nothing.
    static std::optional<QString> id(const QString& link);
    static QString dashed(const QString& hex32);
    // 32 hexadecimal digits, bare or grouped 8-4-4-4-12.
    static bool isNotionId(const QString& text);
    static std::optional<QString> plainTitle(const QJsonValue& value);
    static QString markdown(const MeetingPayload& payload);

    HttpRequest request(const QString& path, const QByteArray& method) const;
    // Nothing when the status is 200.
    static std::optional<DeliveryError> check(const DeliveryResponse& answer);

private:
    void resolveDatabase(const QString& id, const QJsonObject& database, DestinationReply reply) const;
    void resolvePage(const QString& id, DestinationReply reply) const;

    QString token_;
    QUrl base_;
    DeliveryTransport& transport_;
};

} // namespace delivery
