/*
 * Translates and shortens texts, and writes and reads the fixed text forms of times and ids. The
 * readers return nothing for a JSON value of the wrong type or shape instead of falling back to a
 * default.
 */
#include "DeliveryText.h"

#include "Support/Graphemes.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

namespace delivery {

QString deliveryText(const char* german) {
    return QCoreApplication::translate("Delivery", german);
}

QString cutGraphemes(const QString& text, qsizetype limit) {
    if (limit <= 0) return QString();
    // Cheap exit: no text of at most `limit` UTF-16 units has more clusters than units.
    if (text.size() <= limit) return text;
    const QList<qsizetype> bounds = support::graphemeBoundaries(text);
    // The boundaries include both ends, hence one more than there are clusters. "abcdef" with
    // limit 4 has 7 boundaries and 6 clusters, and becomes "abc…".
    const qsizetype count = bounds.size() - 1;
    if (count <= limit) return text;
    return text.left(bounds[limit - 1]) + QChar(0x2026);
}

QString trimmedText(const QString& text) {
    return text.trimmed();
}

QString isoSeconds(const QDateTime& date) {
    const qint64 ms = date.toMSecsSinceEpoch();
    // Rounds down before 1970 too: -1500 ms gives -2, where plain division would give -1.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> readIsoSeconds(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    // Requires a zone, since Qt would read a text without one as local time. Fractions and offsets
    // are accepted.
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    const QString text = value.toString();
    if (!shape.match(text).hasMatch()) return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The pattern lets 30 February through; this does not.
    if (!date.isValid()) return std::nullopt;
    return date.toUTC();
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> readUuid(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 36) return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString returns the null id for malformed text, so null counts only when spelled out.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return id;
}

} // namespace delivery
