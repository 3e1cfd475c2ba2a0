#include "ShellCommands.h"

#include "KeltoUI/Shell/AppShell.h"

#include <QDesktopServices>
#include <QUrl>

namespace keltoui {

void ShellCommands::quit() {
    AppShell::quit();
}

void ShellCommands::openSettings() {
    AppShell::openSettings(false);
}

bool ShellCommands::openExternal(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace keltoui
