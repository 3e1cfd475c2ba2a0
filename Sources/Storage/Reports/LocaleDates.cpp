#include "Storage/Reports/LocaleDates.h"

#include <QHash>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace storage::LocaleDates {

namespace {

// The best pattern of `skeleton` in the locale, or none. Kept per locale and skeleton, with one
// pattern generator per locale: making a generator takes milliseconds, and a list formats a date
// on every row.
std::optional<QString> bestPattern(const QByteArray& name, const char16_t* skeleton) {
    using Generator = std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)>;
    static std::mutex mutex;
    static QHash<QString, std::optional<QString>> patterns;
    static std::unordered_map<std::string, Generator> generators;
    const QString key = QString::fromLatin1(name) + QLatin1Char('\n') + QString::fromUtf16(skeleton);
    std::lock_guard lock(mutex);
    if (const auto found = patterns.constFind(key); found != patterns.constEnd()) return *found;
    UErrorCode status = U_ZERO_ERROR;
    auto generator = generators.find(name.toStdString());
    if (generator == generators.end()) {
        Generator made(udatpg_open(name.constData(), &status), &udatpg_close);
        if (U_FAILURE(status)) return std::nullopt;
        generator = generators.emplace(name.toStdString(), std::move(made)).first;
    }
    std::optional<QString> pattern;
    UChar best[128];
    const int32_t length = udatpg_getBestPattern(generator->second.get(), skeleton, -1, best, 128, &status);
    if (U_SUCCESS(status)) pattern = QString(reinterpret_cast<const QChar*>(best), length);
    patterns.insert(key, pattern);
    return pattern;
}

// The formatter of `pattern` in the locale and zone, kept per thread (a formatter is not to be
// shared between threads): opening one costs more than the date it formats, and a list formats
// one on every row.
UDateFormat* formatter(const QByteArray& name, const QString& zone, const QString& pattern, UErrorCode& status) {
    using Format = std::unique_ptr<UDateFormat, decltype(&udat_close)>;
    thread_local std::unordered_map<std::string, Format> formats;
    const std::string key = name.toStdString() + '\n' + zone.toStdString() + '\n' + pattern.toStdString();
    if (const auto found = formats.find(key); found != formats.end()) return found->second.get();
    Format format(udat_open(UDAT_PATTERN, UDAT_PATTERN, name.constData(), reinterpret_cast<const UChar*>(zone.utf16()),
                            int32_t(zone.size()), reinterpret_cast<const UChar*>(pattern.utf16()),
                            int32_t(pattern.size()), &status),
                  &udat_close);
    if (U_FAILURE(status)) return nullptr;
    // A few locales, zones and skeletons in practice; a bound all the same.
    if (formats.size() >= 64) formats.clear();
    return formats.emplace(key, std::move(format)).first->second.get();
}

QString formatted(const QDateTime& date, const QLocale& locale, const char16_t* skeleton) {
    const QByteArray name = locale.name().toLatin1();
    const std::optional<QString> pattern = bestPattern(name, skeleton);
    if (!pattern) return date.toLocalTime().toString(Qt::ISODate);
    UErrorCode status = U_ZERO_ERROR;

    // The local offset at that moment as Qt computes it (as the mirror does): a TZ rule such as
    // "CET-1CEST,M3.5.0,M10.5.0/3" names no zone ICU knows, and ICU would fall back to GMT.
    const int offset = date.toLocalTime().offsetFromUtc() / 60;
    const QString zone = QStringLiteral("GMT%1%2:%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    UDateFormat* format = formatter(name, zone, *pattern, status);
    if (U_FAILURE(status)) return date.toLocalTime().toString(Qt::ISODate);
    UChar out[256];
    const int32_t written =
        udat_format(format, UDate(date.toMSecsSinceEpoch()), out, 256, nullptr, &status);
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
