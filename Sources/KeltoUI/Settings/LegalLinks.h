#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The maker's website, imprint, privacy and contact pages in German or English, and the list the
// About pane shows. Computed on every read. Views use the QML singleton `LegalLinks`.
class LegalLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The maker's website origin (scheme and host), fixed and valid.
    static QString websiteOrigin();

    // German when the first preferred interface language begins with "de" (de-AT, de_CH count);
    // without one, when the locale's language is German.
    static bool isGerman(const QStringList& preferredLanguages, const QLocale& locale);
    // The same for this process: the languages Qt reports for the user's interface.
    static bool isGerman();

    static QUrl website();
    static QUrl imprint();
    static QUrl privacy();
    static QUrl contact();
    // The running application's own page on the maker's website (its help), in the same language:
    // "/de/veskara/" or "/en/veskara/" for this application. The Help menu's first item and F1.
    static QUrl help();
    Q_INVOKABLE static QUrl helpPage() { return help(); }

    struct Link {
        QString title;
        QUrl url;
    };
    // "Website", "Impressum", "Datenschutz" (titles translated, independent of the pages' language).
    static QList<Link> all();
    // The same for views: [{title, url}].
    Q_INVOKABLE static QVariantList links();
};

} // namespace keltoui
