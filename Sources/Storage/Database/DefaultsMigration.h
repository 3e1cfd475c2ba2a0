#pragma once

#include <QLatin1String>
#include <QString>

class QSettings;

namespace storage {

// Carries the user defaults that an earlier release kept under its own domain into the current
// defaults, once.
struct DefaultsMigration {
    DefaultsMigration() = delete;

    // Boolean in the target defaults: true once the copy has run, even when it copied nothing.
    static constexpr QLatin1String marker{"migratedFromLegacyDomain"};

    // Copies every key of the legacy domain that `to` does not have yet and returns how many it
    // copied; a key `to` already has keeps its value. Runs once per target: with the marker set it
    // returns 0 without reading the legacy domain. A missing, empty or unreadable legacy domain
    // copies nothing but still sets the marker. The legacy domain is only read. Call it first thing
    // at start-up with KeltoIDs::Legacy::veskara and the application's defaults.
    static int copyOnce(const QString& fromDomain, QSettings& to);

    // Where the defaults of a domain live: the INI file "<domain>.conf" in the "kelto" folder of the
    // user's configuration location (~/.config/kelto/).
    static QString domainPath(const QString& domain);
};

} // namespace storage
