#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace support {

// The one text form of a point in time in the library database:
// "yyyy-MM-dd HH:mm:ss.SSS", UTC, Gregorian, POSIX digits, milliseconds always present.
//
// Precision rule shared by every function here: a point in time that falls between two
// milliseconds becomes the earlier one (truncation toward the past, also before 1970), so
// "1969-12-31 23:59:59.9995" and -0.0005 seconds both read as 1969-12-31 23:59:59.999.
// Results are always QDateTime values in UTC (Qt::UTC).
namespace StorageDate {

// Encodes `date` in UTC with millisecond precision (sub-millisecond parts are dropped).
// The form has a four-digit year, so only years 0001 to 9999 (UTC) have one: an invalid date or
// one outside that range gives an empty string. Thread-safe; never depends on the locale.
QString encode(const QDateTime& date);

// Decodes the read forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss",
// "yyyy-MM-dd HH:mm:ss.SSS" (fraction of 1 to 9 digits, kept to milliseconds), each also with
// "T" instead of the blank and with a zone suffix ("Z", "+hh:mm", "+hhmm", "+hh"); without a
// suffix the text is UTC. Returns nothing for any other text or an impossible date.
// Exactly these forms: ASCII digits with the given widths, upper-case "T" and "Z", a "+" or "-"
// sign, no surrounding blanks, no leap second (ss <= 59), zone hours up to 23; a zone suffix
// needs a time ("yyyy-MM-ddZ" is rejected). A bare date is midnight UTC.
std::optional<QDateTime> decode(const QString& text);

// Seconds since 1970-01-01 00:00:00 UTC (INTEGER or REAL column values), to milliseconds.
// The double is read as the shortest decimal that converts back to it (the number as it was
// written: 1741079107.12 is .120, not .119) and then truncated toward the past. NaN, infinities
// and magnitudes of 1e15 seconds or more give an invalid QDateTime.
QDateTime fromUnixSeconds(double seconds);

} // namespace StorageDate
} // namespace support
