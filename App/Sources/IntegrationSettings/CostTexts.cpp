/*
 * Supplies the German labels and explanations for kinds of usage and formats dollar amounts for
 * the current locale. A group's label joins the purpose with the provider's display name, so
 * providers that share a display name also share a label. Amounts go through ICU formatters cached
 * per thread, with Qt's own currency formatting as the fallback when ICU reports an error.
 */
#include "App/Sources/IntegrationSettings/CostTexts.h"

#include "App/Sources/IntegrationSettings/DeliveryNames.h"

#include <QLocale>
#include <optional>
#include <unicode/numberformatter.h>

namespace integrationsettings::CostTexts {

using Kind = storage::UsageRecord::Kind;

// Several raw ids map to one name on purpose of display. An unknown id is shown with its first
// letter raised, "acme" as "Acme"; the empty one returns early because at(0) needs a character.
QString providerName(const QString& provider) {
    if (provider == u"openRouter") return QStringLiteral("OpenRouter");
    if (provider == u"soniox") return QStringLiteral("Soniox");
    if (provider == u"deepgram" || provider == u"openRouterDeepgram") return QStringLiteral("Deepgram");
    if (provider == u"assemblyAI" || provider == u"openRouterAssemblyAI") return QStringLiteral("AssemblyAI");
    if (provider.isEmpty()) return provider;
    // The first user-perceived letter, also outside the basic plane.
    const qsizetype first = provider.at(0).isHighSurrogate() && provider.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the text, "ß" becomes "SS"; the rest is cut by the original
    // length, so nothing is lost or doubled.
    return provider.left(first).toUpper() + provider.mid(first);
}

// The result serves as the group name, so its wording decides which records are added up together:
// a summary by "openRouter" gives "Zusammenfassung (OpenRouter)".
QString purpose(const storage::UsageRecord& record) {
    QString label;
    switch (record.kind) {
    case Kind::live: label = settingsText("Live-Transkription"); break;
    case Kind::batch: label = settingsText("Sprechertrennung"); break;
    case Kind::summary: label = settingsText("Zusammenfassung"); break;
    case Kind::chat: label = settingsText("Fragen"); break;
    case Kind::comparison: label = settingsText("Vergleich"); break;
    }
    return label + QStringLiteral(" (") + providerName(record.provider) + QStringLiteral(")");
}

// Only the kind of the record matters here. The estimate flag is passed separately because it
// speaks for the whole group, not for this one record.
QString info(const storage::UsageRecord& record, bool estimates) {
    QString text;
    switch (record.kind) {
    case Kind::live:
        text = settingsText("Während des Meetings: Audiodauer × Listenpreis des Anbieters, für beide Spuren (Mikrofon "
                            "und Meeting-Ton). Ohne Steuern.");
        break;
    case Kind::batch:
        text = settingsText("Nach dem Meeting: die Spur der Gegenseite einmal hochgeladen, Audiodauer × Listenpreis. "
                            "Ohne Steuern.");
        break;
    case Kind::summary:
        text = settingsText("Zusammenfassungen und Titel: genau der Betrag, den OpenRouter für jede Anfrage meldet.");
        break;
    case Kind::chat:
        text = settingsText("Fragen an deine Meetings: genau der Betrag, den OpenRouter für jede Antwort meldet.");
        break;
    case Kind::comparison: break;
    }
    if (estimates)
        text += QStringLiteral(" ") + settingsText("Meetings von vor dem 10.11.2026 sind nachträglich geschätzt.");
    return text;
}

QString money(double amount, bool shortForm) {
    // Amounts between zero and one cent get up to four decimals, since 0.004 would otherwise round
    // to 0.00. Zero, negative amounts and 0.01 itself use the usual forms.
    const bool tiny = amount > 0 && amount < 0.01;
    // Index into the skeletons: 12.5 in long form is 0 and shows two decimals, 12.5 in short form
    // is 1 and drops the trailing zero, 0.004 in short form is 3.
    const int form = (tiny ? 2 : 0) + (shortForm ? 1 : 0);
    static const char16_t* const skeletons[] = {u"currency/USD .00", u"currency/USD .##", u"currency/USD .00##",
                                                u"currency/USD .####"};
    // Making a formatter from a skeleton costs far more than formatting: one per form and locale.
    struct Cache {
        QString locale;
        std::optional<icu::number::LocalizedNumberFormatter> formatters[4];
    };
    static thread_local Cache cache;
    const QString localeName = QLocale().name();
    // A change of locale drops all four formatters at once; each is made again when its form is
    // next needed.
    if (cache.locale != localeName) cache = Cache{localeName, {}};
    auto& formatter = cache.formatters[form];
    UErrorCode status = U_ZERO_ERROR;
    if (!formatter) {
        formatter = icu::number::NumberFormatter::forSkeleton(skeletons[form], status)
                        .locale(icu::Locale(localeName.toLatin1().constData()));
        if (U_FAILURE(status)) {
            // Emptied so that the broken formatter is not reused; the next call with this form
            // tries again.
            formatter.reset();
            return QLocale().toCurrencyString(amount, QStringLiteral("$"));
        }
    }
    const icu::UnicodeString text = formatter->formatDouble(amount, status).toString(status);
    if (U_FAILURE(status)) return QLocale().toCurrencyString(amount, QStringLiteral("$"));
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace integrationsettings::CostTexts
