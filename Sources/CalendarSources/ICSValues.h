#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <optional>

// Readers of single iCalendar property values. Lenient and pure (apart from reading the system's
// time zone): what they cannot read gives no result.
namespace calendarsources::ICSCalendar {

// One content line: name upper-cased, parameters by upper-cased name with their quotes removed,
// the value exactly as written.
struct Property {
    QString name;
    QHash<QString, QString> parameters;
    QString value;
};

struct DateValue {
    QDateTime instant;
    bool isDateOnly = false;
    QTimeZone timeZone;
};

QString unescape(const QString& text);
std::optional<DateValue> date(const Property& property);
// An IANA identifier, also quoted or behind a slash, or a Windows zone name.
std::optional<QTimeZone> timeZone(const QString& text);
std::optional<QDateTime> components(const QString& text, bool time, const QTimeZone& zone);
std::optional<double> duration(const QString& text);

// The instant of a wall-clock time in a zone. A time skipped by a daylight-saving change becomes
// the first instant after the gap; a time that occurs twice takes its first occurrence.
std::optional<QDateTime> instantOf(QDate day, QTime timeOfDay, const QTimeZone& zone);

} // namespace calendarsources::ICSCalendar
