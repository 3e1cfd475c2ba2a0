#pragma once

#include <QString>
#include <QStringList>
#include <thread>

namespace app {

// Opens the plugins of Qt Quick modules (by import name, "QtQuick.Layouts") on a thread of its own.
// The engine's loader thread opens a plugin only when a view first imports its module, one after
// another while the window waits for them; opened ahead, each is found loaded. A module that is not
// installed or has no plugin is passed over. The libraries stay open, as the engine keeps them.
// Joined when destroyed.
class ModulePreload {
public:
    explicit ModulePreload(const QStringList& modules);
    ~ModulePreload();
    ModulePreload(const ModulePreload&) = delete;
    ModulePreload& operator=(const ModulePreload&) = delete;

    // The plugin files of `modules` in the installed Qt's import folder, as their qmldir names them.
    static QStringList pluginFiles(const QStringList& modules);
    // The Qt modules the first screen's views import whose plugins the engine opens: those the
    // program does not link.
    static QStringList firstScreen();

private:
    std::thread thread_;
};

} // namespace app
