#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QSettings;

namespace keltoui {

// The texts of the account entry at the foot of the sidebar: the button's face and the header of
// its panel. Derived from the session, the user's own name and the account's e-mail each time.
struct AccountEntryModel {
    QString title;
    QString initials; // empty: no letters, a person symbol instead
    std::optional<QString> subtitle;
    std::optional<QString> email;

    static AccountEntryModel make(bool signedIn, const std::optional<QString>& name,
                                  const std::optional<QString>& email);
    // The first grapheme of each of the first two space-separated pieces of the name, upper-cased
    // by the root rules; else the e-mail's first grapheme; else "?".
    static QString initialsFor(const QString& name, const std::optional<QString>& email);
    // The name without the Unicode space separators and tabs at its ends (line breaks stay).
    static QString trimmedName(const QString& name);

    // {title, initials, subtitle, email} for QML; absent texts are empty.
    QVariantMap toMap() const;
    bool operator==(const AccountEntryModel&) const = default;
};

// The entry model for QML (singleton `AccountEntries`).
class AccountEntries : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Where "Hilfe & Feedback" leads: the setting "feedbackURL", else the maker's feedback page.
    Q_PROPERTY(QUrl defaultHelpAddress READ defaultHelpAddress CONSTANT)
public:
    using QObject::QObject;
    static QUrl defaultHelpAddress();
    // From these settings: only an https or mailto address is taken.
    static QUrl defaultHelpAddress(const QSettings& settings);
    // An empty name or e-mail counts as absent: the account state keeps no empty address.
    Q_INVOKABLE static QVariantMap make(bool signedIn, const QString& name, const QString& email);
};

} // namespace keltoui
