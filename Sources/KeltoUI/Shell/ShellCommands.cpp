#include "ShellCommands.h"

#include "KeltoUI/Settings/SettingsArea.h"
#include "KeltoUI/Shell/AppShell.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

namespace keltoui {

void ShellCommands::quit() {
    AppShell::quit();
}

void ShellCommands::openSettings() {
    AppShell::openSettings(false);
}

void ShellCommands::openSettingsArea(const QString& area) {
    const bool known = fromString(area, std::type_identity<SettingsArea>{}).has_value();
    QSettings().setValue(QLatin1String(settingsPaneStorageKey), known ? area : toString(SettingsArea::general));
    AppShell::openSettings(true);
}

bool ShellCommands::openExternal(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace keltoui
