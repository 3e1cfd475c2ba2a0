#include "Storage/Reports/LocaleDates.h"

#include <cstdlib>
#include <memory>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace storage::LocaleDates {

namespace {

QString formatted(const QDateTime& date, const QLocale& locale, const char16_t* skeleton) {
    const QByteArray name = locale.name().toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(
        udatpg_open(name.constData(), &status), &udatpg_close);
    if (U_FAILURE(status)) return date.toLocalTime().toString(Qt::ISODate);
    UChar pattern[128];
    const int32_t length = udatpg_getBestPattern(generator.get(), skeleton, -1, pattern, 128, &status);
    if (U_FAILURE(status)) return date.toLocalTime().toString(Qt::ISODate);

    // The local offset at that moment as Qt computes it (as the mirror does): a TZ rule such as
    // "CET-1CEST,M3.5.0,M10.5.0/3" names no zone ICU knows, and ICU would fall back to GMT.
    const int offset = date.toLocalTime().offsetFromUtc() / 60;
    const QString zone = QStringLiteral("GMT%1%2:%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, name.constData(), reinterpret_cast<const UChar*>(zone.utf16()),
                  int32_t(zone.size()), pattern, length, &status),
        &udat_close);
    if (U_FAILURE(status)) return date.toLocalTime().toString(Qt::ISODate);
    UChar out[256];
    const int32_t written =
        udat_format(format.get(), UDate(date.toMSecsSinceEpoch()), out, 256, nullptr, &status);
    if (U_FAILURE(status)) return date.toLocalTime().toString(Qt::ISODate);
    return QString(reinterpret_cast<const QChar*>(out), written);
}

} // namespace

QString withSkeleton(const QDateTime& date, const QString& skeleton, const QLocale& locale) {
    return formatted(date, locale, reinterpret_cast<const char16_t*>(skeleton.utf16()));
}

QString numericDate(const QDateTime& date, const QLocale& locale) {
    return formatted(date, locale, u"ddMMy");
}

QString numericDateTime(const QDateTime& date, const QLocale& locale) {
    return formatted(date, locale, u"ddMMyjm");
}

} // namespace storage::LocaleDates
