#pragma once

#include <QLatin1String>
#include <QString>

namespace app {

// The desktop entry through which the desktop hands the application its links: the file
// "veskara.desktop" in the user's applications folder, registered for the MIME type
// x-scheme-handler/veskara, whose Exec line starts this program with the link (%u). The
// application writes it at every start (only when it changed), so that the registration follows
// the program wherever it was installed or built.
struct DesktopEntry {
    DesktopEntry() = delete;

    static constexpr QLatin1String fileName{"veskara.desktop"};
    static constexpr QLatin1String schemeType{"x-scheme-handler/veskara"};

    // The entry for the program at the absolute path `program`.
    static QString text(const QString& program);
    // One argument of an Exec line as a desktop entry reader reads it back: quoted when it
    // holds a reserved character, with its string escapes; "%" doubled.
    static QString execArgument(const QString& argument);

    // "~/.local/share/applications" (the data location's "applications" folder).
    static QString defaultFolder();
    // Writes the entry for `program` into `folder` (created when missing), through a temporary file
    // moved into place, unless the file there already holds the same text; then has
    // update-desktop-database refresh the folder's MIME cache when that tool is installed. False
    // (and logged) when the program path cannot stand in an Exec line that every desktop reads (a
    // control character or "%") or the file cannot be written.
    static bool install(const QString& program, const QString& folder = defaultFolder());

    // The entry through which the desktop starts the application when the user logs in (XDG
    // autostart): "veskara.desktop" in the user's autostart folder, starting this program without
    // arguments.
    static QString autostartText(const QString& program);
    // "~/.config/autostart" (the config location's "autostart" folder).
    static QString autostartFolder();
    // Writes the autostart entry for `program` into `folder` like install() (no MIME cache). False
    // with the reason in `error` when the program path cannot stand in an Exec line or the file
    // cannot be written.
    static bool installAutostart(const QString& program, const QString& folder = autostartFolder(),
                                 QString* error = nullptr);
    // Removes the autostart entry; true when none is left.
    static bool removeAutostart(const QString& folder = autostartFolder(), QString* error = nullptr);
    // Whether `folder` holds an autostart entry the desktop starts: present, not hidden
    // ("Hidden=true") and not switched off ("X-GNOME-Autostart-enabled=false", which desktops'
    // own settings write).
    static bool autostartEnabled(const QString& folder = autostartFolder());

private:
    static bool write(const QString& path, const QByteArray& content, QString* error);
};

} // namespace app
