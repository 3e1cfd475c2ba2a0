/*
 * Writes and strictly reads the application's meeting links; both directions must keep to one
 * format, as parse() accepts no more than an id and a moment of up to 12 digits.
 */
#include "MeetingLink.h"

#include "Support/Regex.h"

namespace intelligence {

QString MeetingLink::toString() const {
    QString text = QStringLiteral("veskara://meeting/") + meetingId.toString(QUuid::WithoutBraces).toUpper();
    if (timeMs) text += QStringLiteral("?t=") + QString::number(*timeMs);
    return text;
}

std::optional<MeetingLink> MeetingLink::parse(const QString& text) {
    static const auto pattern = support::Regex::make(
        QStringLiteral("^veskara://meeting/([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-"
                       "[0-9A-Fa-f]{12})(?:\\?t=([0-9]{1,12}))?$"));
    // "$" would also match before a final line break.
    if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) return std::nullopt;
    const auto match = pattern->firstMatch(text);
    if (!match) return std::nullopt;
    MeetingLink link;
    link.meetingId = QUuid::fromString(match->captured(1));
    // The pattern also admits a UUID of zeros only, which QUuid counts as null.
    if (link.meetingId.isNull()) return std::nullopt;
    // "?t=0" stays a moment, distinct from no query.
    if (!match->captured(2).isNull()) link.timeMs = match->captured(2).toLongLong();
    return link;
}

} // namespace intelligence
