#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace platform {

// Notifications between processes of the user's session, without payload (what Darwin
// notifications are on macOS). A full name "<prefix>.<event>" travels as a D-Bus signal without
// arguments on the session bus: object path "/" + prefix with "." turned into "/", interface
// the prefix, member the event. Characters that D-Bus forbids at their place become "_".
class CrossProcessNotifier {
public:
    CrossProcessNotifier() = delete;

    struct Address {
        QString path;
        QString interface;
        QString member;

        bool operator==(const Address&) const = default;
    };

    // The signal a full name travels as; absent when the name has no event or its prefix has fewer
    // than two elements (D-Bus wants at least two in an interface name), or is too long.
    static std::optional<Address> address(const QString& name);

    // Sends the notification on the session bus (or `bus`), to every listener including this
    // process. Without a bus, or for a name without an address, it does nothing; it never fails.
    static void post(const QString& name);
    static void post(const QString& name, const QDBusConnection& bus);
};

} // namespace platform
