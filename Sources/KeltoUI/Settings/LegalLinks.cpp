#include "LegalLinks.h"

#include "KeltoUI/Design/Brand.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace keltoui {

namespace {
QUrl page(const char* german, const char* english) {
    return QUrl(LegalLinks::websiteOrigin() + QLatin1String(LegalLinks::isGerman() ? german : english));
}
} // namespace

QString LegalLinks::websiteOrigin() {
    return QStringLiteral("https://kelto.app");
}

bool LegalLinks::isGerman(const QStringList& preferredLanguages, const QLocale& locale) {
    QString language;
    if (!preferredLanguages.isEmpty()) {
        language = preferredLanguages.front();
    } else {
        language = locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage
                       ? QStringLiteral("en")
                       : QLocale::languageToCode(locale.language());
    }
    return language.startsWith(QLatin1String("de"));
}

bool LegalLinks::isGerman() {
    const QLocale locale;
    QStringList preferred = locale.uiLanguages();
    // The C locale reports "C" as its language: no preference at all.
    preferred.removeAll(QStringLiteral("C"));
    return isGerman(preferred, locale);
}

QUrl LegalLinks::website() {
    return page("/de/", "/en/");
}

QUrl LegalLinks::imprint() {
    return page("/de/impressum/", "/en/imprint/");
}

QUrl LegalLinks::privacy() {
    return page("/de/datenschutz/", "/en/privacy/");
}

QUrl LegalLinks::contact() {
    return page("/de/kontakt/", "/en/contact/");
}

QUrl LegalLinks::help() {
    return QUrl(websiteOrigin() + (isGerman() ? QStringLiteral("/de/") : QStringLiteral("/en/")) +
                Brand::current().name + u'/');
}

QList<LegalLinks::Link> LegalLinks::all() {
    return {{QCoreApplication::translate("KeltoUI", "Website"), website()},
            {QCoreApplication::translate("KeltoUI", "Impressum"), imprint()},
            {QCoreApplication::translate("KeltoUI", "Datenschutz"), privacy()}};
}

QVariantList LegalLinks::links() {
    QVariantList list;
    for (const Link& link : all())
        list << QVariantMap{{QStringLiteral("title"), link.title}, {QStringLiteral("url"), link.url}};
    return list;
}

} // namespace keltoui
