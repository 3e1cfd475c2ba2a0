#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace keltoui {

// One application of the maker's family: this one or the sibling dictation application, which
// may share API keys and the dictionary with it. Everything but the identifiers is computed anew
// on every read.
struct CompanionApp {
    QString name;
    QString bundleID;
    QStringList legacyBundleIDs;

    static CompanionApp veskara();
    static CompanionApp tarnello();
    // One of the two by name; nothing for any other.
    static std::optional<CompanionApp> named(const QString& name);

    // The brand word with its mark: "veskara_", "tarnello.", else the plain name.
    QString display() const;
    // Whether the desktop knows the application: a desktop entry "<id>.desktop" for its
    // identifier, one of its legacy identifiers, or its plain name (the form this family's own
    // entries take), in that order, in the applications folders of QStandardPaths. An entry
    // marked Hidden counts as removed.
    bool isInstalled() const;
    // The one-line description, translated.
    QString pitch() const;
    // The product page: the maker's website origin, "/de/" or "/en/" by the locale's language, the
    // name and "/".
    QUrl websiteURL(const QLocale& locale = QLocale()) const;

    bool operator==(const CompanionApp&) const = default;
};

// What an API key is used for, worded for the running application (by Brand::current()).
namespace KeyPurpose {
QString soniox();
QString openRouter();
} // namespace KeyPurpose

// The companion vocabulary for views (QML singleton `Companions`), by application name.
class Companions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static bool isInstalled(const QString& name);
    Q_INVOKABLE static QString display(const QString& name);
    Q_INVOKABLE static QString pitch(const QString& name);
    Q_INVOKABLE static QUrl websiteURL(const QString& name);
    // "soniox" or "openrouter" -> the purpose text; empty for any other account.
    Q_INVOKABLE static QString purpose(const QString& account);
};

} // namespace keltoui
