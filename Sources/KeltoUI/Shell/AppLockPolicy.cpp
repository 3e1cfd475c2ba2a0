#include "AppLockPolicy.h"

#include <QCoreApplication>
#include <QSettings>

namespace keltoui {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("KeltoUI", text);
}

} // namespace

std::optional<AppLockPolicy::Delay> AppLockPolicy::delayFromSeconds(qint64 seconds) {
    for (const Delay d : allDelays)
        if (static_cast<qint64>(d) == seconds) return d;
    return std::nullopt;
}

QString AppLockPolicy::title(Delay delay) {
    switch (delay) {
    case Delay::immediately:
        return tr("Sofort");
    case Delay::oneMinute:
        return tr("1 Minute");
    case Delay::fiveMinutes:
        return tr("5 Minuten");
    case Delay::fifteenMinutes:
        return tr("15 Minuten");
    case Delay::oneHour:
        return tr("1 Stunde");
    }
    return {};
}

QString AppLockPolicy::unavailableText() {
    return tr("Dieses Gerät kann die Identität gerade nicht prüfen.");
}

QString AppLockPolicy::promptReason() {
    return tr("deine Inhalte anzuzeigen");
}

QString AppLockPolicy::failedText() {
    return tr("Entsperren hat nicht geklappt. Versuch es noch einmal.");
}

QString AppLockPolicy::lockedTitle(const QString& name) {
    return tr("%1 ist gesperrt").arg(name);
}

QString AppLockPolicy::unlockTitle() {
    return tr("Entsperren");
}

QString AppLockPolicy::sectionTitle() {
    return tr("App-Sperre");
}

QString AppLockPolicy::switchTitle() {
    return tr("App sperren");
}

QString AppLockPolicy::delayTitle() {
    return tr("Sperren nach");
}

QString AppLockPolicy::footer(Unlock kind) {
    switch (kind) {
    case Unlock::macTouchID:
        return tr(
            "Fragt nach Touch ID oder dem Mac-Passwort, bevor Inhalte erscheinen. Sperrt auch, wenn der "
            "Bildschirm gesperrt wird. Aufnahme und Diktat laufen weiter.");
    case Unlock::macPassword:
        return tr("Fragt nach dem Mac-Passwort, bevor Inhalte erscheinen. Sperrt auch, wenn der Bildschirm "
                  "gesperrt wird. Aufnahme und Diktat laufen weiter.");
    case Unlock::faceID:
        return tr(
            "Fragt nach Face ID oder dem Gerätecode, bevor Inhalte erscheinen. Aufnahme und Diktat laufen "
            "weiter.");
    case Unlock::phoneTouchID:
        return tr(
            "Fragt nach Touch ID oder dem Gerätecode, bevor Inhalte erscheinen. Aufnahme und Diktat laufen "
            "weiter.");
    case Unlock::passcode:
        return tr("Fragt nach dem Gerätecode, bevor Inhalte erscheinen. Aufnahme und Diktat laufen weiter.");
    case Unlock::computerPassword:
        return tr("Fragt nach deinem Passwort, bevor Inhalte erscheinen. Sperrt auch, wenn der Bildschirm "
                  "gesperrt wird. Aufnahme und Diktat laufen weiter.");
    }
    return {};
}

bool AppLockPolicy::isEnabled(const QSettings& settings) {
    return settings.value(enabledKey, false).toBool();
}

AppLockPolicy::Delay AppLockPolicy::delay(const QSettings& settings) {
    const QVariant stored = settings.value(delayKey);
    if (!stored.isValid()) return standardDelay;
    bool ok = false;
    const qint64 seconds = stored.toLongLong(&ok);
    if (!ok) return standardDelay;
    return delayFromSeconds(seconds).value_or(standardDelay);
}

bool AppLockPolicy::shouldLock(const std::optional<QDateTime>& inactiveSince, const QDateTime& now,
                               Delay delay) {
    if (!inactiveSince) return false;
    return inactiveSince->msecsTo(now) >= static_cast<qint64>(delay) * 1000;
}

} // namespace keltoui
