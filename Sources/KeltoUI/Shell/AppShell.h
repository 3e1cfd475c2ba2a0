#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <functional>

class QWindow;

namespace keltoui {

Q_DECLARE_LOGGING_CATEGORY(lcShell)

// The stand-in of the platform's activation policy. `regular`: the application's windows show in
// the task bar; `accessory`: they stay out of it (the status item in the tray is the way back).
enum class ActivationPolicy { regular, accessory };

// What the shell needs of the application's desktop integration; the application's delegate
// implements it and installs itself at start-up. Main thread.
class ShellPlatform {
public:
    virtual ~ShellPlatform() = default;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // Shows or removes the status item in the tray.
    virtual void showStatusItem(bool shown) = 0;
    // Brings the application forward (its front window, when it has one).
    virtual void activate() = 0;

    // The installed platform; null before the delegate exists (nothing happens then).
    static ShellPlatform* current();
    static void install(ShellPlatform* platform);
};

// The shell's hooks and operations, the same for every program of the family. The application's
// start-up fills the hooks before launch finishes; everything else here is fixed. Static state,
// main thread only. Log lines go to the category "veskara.app".
class AppShell {
public:
    AppShell() = delete;

    using Action = std::function<void()>;
    // A hook that finishes later: it calls `done` once, from the event loop, when its work is over.
    using BeforeQuit = std::function<void(Action done)>;

    struct Hooks {
        // A window belongs to the settings window when its object name begins with this.
        QString settingsWindowID = QStringLiteral("settings");
        Action onLaunch;
        std::function<void(const QUrl&)> onOpenURL;
        // Run by quit() before the process ends: the start-up stops and saves a running recording.
        BeforeQuit beforeQuit;
        bool reopenOpensSettings = true;
        // Why the process stays alive without windows; logged at launch.
        QString keepAliveReason = QStringLiteral("wartet auf die Aufnahme-Taste");
        Action showGeneralSettings;
        // How the settings window is made when the caller of openSettings() has no way of its own:
        // the action behind the application's settings command (the desktop has no application menu
        // to search for it).
        Action settingsCommand;
        // How the application is finally asked to terminate: QCoreApplication::quit() when empty.
        Action terminate;
    };

    static Hooks& hooks();

    // The quit sequence has reached its end: the next terminate request ends the process.
    static bool isQuitting();
    // A quit sequence has started (and not ended the process yet).
    static bool isQuitRunning();
    // The process runs under a test (the environment variable "VESKARA_TEST_RUN" is set); other
    // parts skip background work then.
    static bool isTestRun();

    // The one orderly way out: logs "quit requested", then, from the event loop, waits for
    // `beforeQuit`, marks the shell as quitting, logs "terminating" and asks the application to
    // terminate. Returns at once. A second call while the sequence runs only logs the request.
    static void quit();

    // Shows the settings window: with `keepArea` false the general area is selected first. An
    // existing settings window that is visible or minimised is fronted; otherwise `open` (or the
    // settings command) makes it, and the first settings window is fronted on the next turn of the
    // event loop.
    static void openSettings(bool keepArea, Action open = {});
    // Restores a minimised window, shows it, raises it and asks for the focus.
    static void front(QWindow* window);

    // Back to the state of a fresh process: hooks as above, no quit under way. Tests only.
    static void resetForTest();
};

} // namespace keltoui
