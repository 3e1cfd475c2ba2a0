#include "CrossProcessObserver.h"

#include <QDBusMessage>
#include <QLoggingCategory>
#include <algorithm>

namespace platform {

namespace {
Q_LOGGING_CATEGORY(lcObserve, "veskara.notify")
}

CrossProcessObserver::CrossProcessObserver(const QStringList& names, QObject* parent)
    : CrossProcessObserver(names, QDBusConnection::sessionBus(), parent) {}

CrossProcessObserver::CrossProcessObserver(const QStringList& names, const QDBusConnection& bus,
                                           QObject* parent)
    : QObject(parent), bus_(bus) {
    if (!bus_.isConnected()) {
        qCDebug(lcObserve) << "no session bus; not listening for" << names;
        return;
    }
    for (const QString& name : names) {
        const auto address = CrossProcessNotifier::address(name);
        if (!address) {
            qCWarning(lcObserve) << "no D-Bus address for notification" << name;
            continue;
        }
        const bool twice = std::any_of(registrations_.cbegin(), registrations_.cend(),
                                       [&](const Registration& r) { return r.name == name; });
        if (twice) continue;
        if (bus_.connect(QString(), address->path, address->interface, address->member, this,
                         SLOT(receive(QDBusMessage))))
            registrations_.append({name, *address});
        else
            qCWarning(lcObserve) << "cannot listen for notification" << name;
    }
}

CrossProcessObserver::~CrossProcessObserver() {
    for (const Registration& r : std::as_const(registrations_))
        bus_.disconnect(QString(), r.address.path, r.address.interface, r.address.member, this,
                        SLOT(receive(QDBusMessage)));
}

QStringList CrossProcessObserver::registeredNames() const {
    QStringList names;
    for (const Registration& r : registrations_)
        names << r.name;
    return names;
}

void CrossProcessObserver::receive(const QDBusMessage& message) {
    for (const Registration& r : std::as_const(registrations_)) {
        if (r.address.path == message.path() && r.address.interface == message.interface() &&
            r.address.member == message.member())
            Q_EMIT notified(r.name);
    }
}

} // namespace platform
