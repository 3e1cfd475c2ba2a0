#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The app lock's texts and delay choices for views (QML singleton `AppLockPolicy`), read from the
// shell's AppLockPolicy so that each text exists once.
class AppLockPolicyInfo : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppLockPolicy)
    QML_SINGLETON
    Q_PROPERTY(QString unlockTitle READ unlockTitle CONSTANT)
    Q_PROPERTY(QString sectionTitle READ sectionTitle CONSTANT)
    Q_PROPERTY(QString switchTitle READ switchTitle CONSTANT)
    Q_PROPERTY(QString delayTitle READ delayTitle CONSTANT)
    Q_PROPERTY(QString promptReason READ promptReason CONSTANT)
    // The footer of this computer's check: the user's own password.
    Q_PROPERTY(QString footer READ footer CONSTANT)
    // The symbol of the unlock button: "key.fill" (no fingerprint check here).
    Q_PROPERTY(QString unlockSymbol READ unlockSymbol CONSTANT)
    // [{value: seconds, title}] in the order of the choices.
    Q_PROPERTY(QVariantList delayChoices READ delayChoices CONSTANT)
public:
    using QObject::QObject;

    static QString unlockTitle();
    static QString sectionTitle();
    static QString switchTitle();
    static QString delayTitle();
    static QString promptReason();
    static QString footer();
    static QString unlockSymbol() { return QStringLiteral("key.fill"); }
    static QVariantList delayChoices();
    // "<name> ist gesperrt".
    Q_INVOKABLE static QString lockedTitle(const QString& name);
};

} // namespace keltoui
