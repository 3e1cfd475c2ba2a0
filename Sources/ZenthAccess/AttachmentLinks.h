#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <optional>

namespace zenthaccess {

// A meeting attachment shared as a time-limited download link, or the German text of what failed.
struct AttachmentLink {
    QString name;
    qint64 size = 0;
    std::optional<QString> contentType;
    std::optional<QUrl> url;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> problem;

    // Keys "name", "size" (required) and "contentType", "url", "expiresAt" (ISO 8601 UTC with
    // milliseconds), "problem" when present.
    QJsonObject toJson() const;
    static std::optional<AttachmentLink> fromJson(const QJsonObject& object);

    // An ISO 8601 internet date and time (with or without fractional seconds), or Unix seconds
    // (milliseconds when above 10^11); anything else gives nothing.
    static std::optional<QDateTime> date(const QJsonValue& value);

    bool operator==(const AttachmentLink&) const = default;
};

} // namespace zenthaccess
