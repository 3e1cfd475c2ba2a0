#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace storage {

// The one place naming the identifiers that veskara shares with its sibling dictation application
// tarnello: the current ones under the maker's domain "app.kelto", the legacy ones of earlier
// releases under the former domain "de.kelto". Both applications must use the same values.
struct KeltoIDs {
    KeltoIDs() = delete;

    // Bundle identifier of this application; also its log subsystem and the keychain service of
    // the keys only this application uses.
    static constexpr QLatin1String veskara{"app.kelto.veskara"};
    // Bundle identifier of the sibling dictation application.
    static constexpr QLatin1String tarnello{"app.kelto.tarnello"};
    // The family identifier: keychain service of shared items, prefix of notification names.
    static constexpr QLatin1String shared{"app.kelto.shared"};
    // "group." + shared: the defaults suite both applications share.
    static constexpr QLatin1String appGroup{"group.app.kelto.shared"};
    // The maker's team identifier + "." + shared: the keychain access group of the family.
    static constexpr QLatin1String keychainGroup{"K7ELTO4TQ2.app.kelto.shared"};

    struct Legacy {
        Legacy() = delete;
        // This application's identifier in earlier releases: the defaults domain copied once.
        static constexpr QLatin1String veskara{"de.kelto.veskara"};
        static constexpr QLatin1String tarnello{"de.kelto.tarnello"};
        // Second prefix of the notification names, so that older siblings still hear them.
        static constexpr QLatin1String shared{"de.kelto.shared"};
    };

    // The two full names of a notification: shared + "." + name, then Legacy::shared + "." + name.
    // Observers listen for both.
    static QStringList notificationNames(const QString& name);

    // Posts the notification under both full names, the current one first, on the session bus
    // (see platform::CrossProcessNotifier). Never fails; without a session bus it does nothing.
    static void post(const QString& name);
};

} // namespace storage
