#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The shell's operations that views trigger (QML singleton `ShellCommands`).
class ShellCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The orderly way out: AppShell::quit(), which waits for the before-quit hook.
    Q_INVOKABLE static void quit();
    // Shows the settings window on its general area (AppShell::openSettings).
    Q_INVOKABLE static void openSettings();
    // Shows the settings window on `area` (a settings area's raw value, stored under
    // "settingsPane"); an unknown value opens the general area.
    Q_INVOKABLE static void openSettingsArea(const QString& area);
    // Opens an outside address in the desktop's browser.
    Q_INVOKABLE static bool openExternal(const QUrl& url);
};

} // namespace keltoui
