#include "AppShell.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace keltoui {

Q_LOGGING_CATEGORY(lcShell, "veskara.app")

namespace {

ShellPlatform* installedPlatform = nullptr;

struct State {
    AppShell::Hooks hooks;
    bool quitRunning = false;
    bool quitting = false;
};

State& state() {
    static State s;
    return s;
}

QWindow* firstSettingsWindow() {
    const QString prefix = AppShell::hooks().settingsWindowID;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName().startsWith(prefix)) return window;
    return nullptr;
}

} // namespace

ShellPlatform* ShellPlatform::current() {
    return installedPlatform;
}

void ShellPlatform::install(ShellPlatform* platform) {
    installedPlatform = platform;
}

AppShell::Hooks& AppShell::hooks() {
    return state().hooks;
}

bool AppShell::isQuitting() {
    return state().quitting;
}

bool AppShell::isQuitRunning() {
    return state().quitRunning;
}

bool AppShell::isTestRun() {
    return qEnvironmentVariableIsSet("VESKARA_TEST_RUN");
}

void AppShell::quit() {
    qCInfo(lcShell, "quit requested");
    if (state().quitRunning) return;
    state().quitRunning = true;
    // From the event loop, so that the hook can wait for work that finishes later.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        auto finished = std::make_shared<bool>(false);
        const Action finish = [finished] {
            if (std::exchange(*finished, true)) return; // the hook said "done" twice
            state().quitting = true;
            qCInfo(lcShell, "terminating");
            if (const Action& terminate = state().hooks.terminate)
                terminate();
            else
                QCoreApplication::quit();
        };
        if (const BeforeQuit& beforeQuit = state().hooks.beforeQuit)
            beforeQuit(finish);
        else
            finish();
    });
}

void AppShell::openSettings(bool keepArea, Action open) {
    if (!keepArea && state().hooks.showGeneralSettings) state().hooks.showGeneralSettings();
    if (QWindow* window = firstSettingsWindow()) {
        if (window->isVisible() || (window->windowStates() & Qt::WindowMinimized)) {
            front(window);
            return;
        }
    }
    if (open) {
        open();
    } else if (const Action& command = state().hooks.settingsCommand) {
        command();
    } else {
        qCCritical(lcShell, "settings: no way to open the window");
    }
    if (ShellPlatform* platform = ShellPlatform::current()) platform->activate();
    // A window the open action makes exists by the next turn of the event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (QWindow* window = firstSettingsWindow()) front(window);
    });
}

void AppShell::front(QWindow* window) {
    if (!window) return;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

void AppShell::resetForTest() {
    state() = State{};
}

} // namespace keltoui
