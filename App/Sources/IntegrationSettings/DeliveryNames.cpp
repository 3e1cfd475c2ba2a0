/*
 * Turns delivery kinds, services, lists and times into the display text of the delivery panes.
 * Names go from enumerator to string here, while ids are parsed by DeliveryTarget itself and come
 * back as an empty optional when unknown. Lists and times go through ICU, and each of these paths
 * has a plain Qt result to fall back on when ICU gives no formatter. Nothing is kept between
 * calls, but results follow the installed translations and the default QLocale of the moment.
 */
#include "App/Sources/IntegrationSettings/DeliveryNames.h"

#include <QCoreApplication>
#include <QLocale>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>

namespace integrationsettings {

// The German source text is itself the lookup key, within the context "DeliverySettings". Changing
// a text at a call site therefore loses its translation, and Qt then returns the German text
// unchanged.
QString settingsText(const char* german) {
    return QCoreApplication::translate("DeliverySettings", german);
}

namespace DeliveryNames {

namespace {
using Kind = delivery::DeliveryTarget::Kind;
using Service = delivery::DeliveryTarget::Service;
} // namespace

namespace {


// QChar and ICU's code unit are both 16 bits of UTF-16, so the buffer is reinterpreted, not
// converted. QString copies it, so the result outlives the ICU string.
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString formatted(icu::DateFormat* format, const QDateTime& date) {
    // ICU's factories return null when they cannot build a format; Qt's short local format then
    // stands in.
    if (!format) return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
    icu::UnicodeString out;
    // UDate counts milliseconds since the epoch as a double, the same unit QDateTime delivers.
    format->format(UDate(date.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

icu::Locale currentLocale() {
    return icu::Locale(QLocale().name().toLatin1().constData());
}

} // namespace

QString kind(Kind value) {
    switch (value) {
    case Kind::webhook: return QStringLiteral("Webhook");
    case Kind::slack: return QStringLiteral("Slack");
    case Kind::notion: return QStringLiteral("Notion");
    case Kind::teams: return QStringLiteral("Teams");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString service(Service value) {
    switch (value) {
    case Service::zapier: return QStringLiteral("Zapier");
    case Service::make: return QStringLiteral("Make");
    case Service::n8n: return QStringLiteral("n8n");
    case Service::custom: return settingsText("Eigene Adresse");
    }
    return {};
}

std::optional<Kind> kindFromId(const QString& id) {
    return delivery::DeliveryTarget::kindFromText(id);
}

std::optional<Service> serviceFromId(const QString& id) {
    return delivery::DeliveryTarget::serviceFromText(id);
}

QString andList(const QStringList& items) {
    // ICU calls do nothing when handed a failed status, so it must start as U_ZERO_ERROR; the same
    // variable then runs through both calls.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(icu::Locale("de"), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !formatter) return items.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> parts;
    // ICU takes a contiguous array of its own strings with 32-bit lengths, hence the copies.
    for (const QString& item : items)
        parts.emplace_back(reinterpret_cast<const UChar*>(item.constData()), int32_t(item.size()));
    icu::UnicodeString joined;
    formatter->format(parts.data(), int32_t(parts.size()), joined, status);
    if (U_FAILURE(status)) return items.join(QStringLiteral(", "));
    return fromIcu(joined);
}

QString shortTime(const QDateTime& date) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, currentLocale()));
    return formatted(format.get(), date);
}

QString dateAndTime(const QDateTime& date) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, currentLocale()));
    return formatted(format.get(), date);
}

} // namespace DeliveryNames
} // namespace integrationsettings
