/*
 * Keeps two flags in step with the desktop settings read over D-Bus. Values come by two routes,
 * the answers to read() and the settingChanged() slot, and both end in take(), which converts the
 * value, updates the matching flag and emits changed() only when the flag really differs.
 */
#include "SystemAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace keltoui {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString reducedMotionKey = QStringLiteral("reduced-motion");

// Read() of the portal's first version wraps the value in a second variant.
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

SystemAppearance::SystemAppearance(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      watcher_(new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForRegistration, this)) {
    // The slot's argument type must be known by name before the connection is made.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the first read, so a change made while that read is under way is still
    // heard.
    bus_.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &SystemAppearance::refresh);
    refresh();
}

void SystemAppearance::refresh() {
    // Without a bus nothing is sent and no read is counted, so settled() holds at once.
    if (!bus_.isConnected()) return;
    read(colorSchemeKey);
    read(reducedMotionKey);
}

void SystemAppearance::read(const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << group << key;
    // Counted per call, so overlapping refreshes settle only after the last answer. Errors and the
    // 5000 ms timeout also finish the watcher and count down.
    ++pendingReads_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* w) {
        // Deleted later because the watcher is still emitting the signal that runs this code.
        w->deleteLater();
        --pendingReads_;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) return; // no portal, or it does not know the key: keep the default
        take(key, reply.value().variant());
    });
}

void SystemAppearance::settingChanged(const QString& changedGroup, const QString& key,
                                      const QDBusVariant& value) {
    // The signal carries settings of other groups too, where an equal key could mean something
    // else.
    if (changedGroup == group) take(key, value.variant());
}

void SystemAppearance::take(const QString& key, const QVariant& value) {
    bool ok = false;
    const uint number = unwrap(value).toUInt(&ok);
    // A value that is no number leaves the flag as it was.
    if (!ok) return;
    bool* target = nullptr;
    bool next = false;
    if (key == colorSchemeKey) {
        target = &prefersDark_;
        next = prefersDarkFrom(number);
    } else if (key == reducedMotionKey) {
        target = &reducedMotion_;
        next = number == 1;
    } else {
        return;
    }
    // Going from color-scheme 0 to 2 keeps the flag false, so nothing is emitted.
    if (*target == next) return;
    *target = next;
    emit changed();
}

} // namespace keltoui
