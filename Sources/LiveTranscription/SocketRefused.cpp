/*
 * Words a refused connection as one line of text and reads the reset time back out of such a line:
 * errorDescription writes "reset=" plus a UTC time, and reset finds that mark and passes what
 * follows to readTime.
 */
#include "TranscriptionSocket.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace livetranscription {

QString SocketRefused::errorDescription() const {
    if (status == 503) return QStringLiteral("HTTP 503 stt_unavailable");
    if (status == 429) {
        QString text = QStringLiteral("HTTP 429 fair_use_limit");
        if (resetAt) text += QStringLiteral(" reset=") + resetAt->toUTC().toString(Qt::ISODate);
        return text;
    }
    return QStringLiteral("HTTP %1").arg(status);
}

std::optional<QDateTime> SocketRefused::readTime(const QString& text) {
    // An internet date-time: date, "T", time with seconds, optional fraction, "Z" or an offset.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    // The pattern comes first because Qt's ISO parsing also takes looser forms, such as a time
    // without an offset, which it would read as local time.
    if (!form.match(text).hasMatch()) return std::nullopt;
    QDateTime time = QDateTime::fromString(text.toUpper(), Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    return time.toUTC();
}

std::optional<QDateTime> SocketRefused::reset(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1String("reset="));
    if (at < 0) return std::nullopt;
    // 6 is the length of "reset="; the value runs to the next white space or the end of the text.
    qsizetype end = at + 6;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return readTime(text.mid(at + 6, end - at - 6));
}

} // namespace livetranscription
