#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace app {

// The short dates and times of the meeting lists, in the current locale and time zone. The
// locale's own order comes from ICU's best pattern for a field skeleton, looked up once per
// locale and skeleton. Main thread (the cache is not locked).
namespace MeetingFormat {

// Abbreviated weekday, day and two-digit month: "Do., 17.12." in German.
QString day(const QDateTime& date, const QLocale& locale = QLocale());
// Day and two-digit month: "17.12." in German, "12/17" in US English.
QString dayMonth(const QDateTime& date, const QLocale& locale = QLocale());
// The full month name with the year in plain digits: "März 2026" in German, "March 2026" in
// English; the year has no grouping and no padding ("1", "9999").
QString monthYear(const QDateTime& date, const QLocale& locale = QLocale());
// The short time of day: "09:05" in German.
QString time(const QDateTime& date, const QLocale& locale = QLocale());
// Whole seconds as "%02d:%02d", from an hour on "%d:%02d:%02d"; a negative value counts as 0.
QString clock(qint64 seconds);

} // namespace MeetingFormat
} // namespace app
