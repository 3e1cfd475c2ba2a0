#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace storage {

// Dates in share texts, as the locale writes them (ICU's best pattern for a field skeleton), in
// the current time zone. Pure; any thread.
namespace LocaleDates {

// Day and month two digits, year in full: "14.03.2025" in German, "03/14/2025" in US English.
QString numericDate(const QDateTime& date, const QLocale& locale = QLocale());

// The fields of an ICU skeleton ("ddMM", "EEEdMMMyHHmm") as the locale orders and punctuates them.
QString withSkeleton(const QDateTime& date, const QString& skeleton, const QLocale& locale = QLocale());

// The same with the hour in the locale's own clock (am/pm marker where it has one) and minutes:
// "14.03.2025, 09:05" in German.
QString numericDateTime(const QDateTime& date, const QLocale& locale = QLocale());

} // namespace LocaleDates
} // namespace storage
