#pragma once

#include <QLatin1String>
#include <QString>

namespace storage {

// The application's user defaults: the INI file that QSettings' default constructor opens,
// ~/.config/kelto/veskara.conf, beside the family's other defaults (DefaultsMigration::domainPath).
// It holds service settings, so it is owner-only like every file with personal data.
struct AppSettings {
    AppSettings() = delete;

    static constexpr QLatin1String organizationName{"kelto"};
    static constexpr QLatin1String applicationName{"veskara"};

    // Gives QCoreApplication the names that place QSettings() in that file. Both programs set them,
    // so that both read the same file; creates nothing.
    static void setNames();

    // setNames(), then prepareFile() for the file of QSettings(). The application calls it first
    // thing, before anything reads or writes settings.
    static void setUp();

    // Makes the missing folders of `path` 0700, its own folder 0700 and the file 0600 (created
    // empty when missing, tightened when wider), before QSettings writes it. QSettings saves through
    // a temporary file that takes over the mode of the file it replaces, so the mode holds after
    // every save. False (and logged) when that cannot be done; settings then still work.
    static bool prepareFile(const QString& path);
};

} // namespace storage
