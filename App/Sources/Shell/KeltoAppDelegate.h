#pragma once

#include "App/Sources/Shell/AutostartLoginItem.h"
#include "KeltoUI/Shell/AppShell.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

class QApplication;
class QMenu;
class QSystemTrayIcon;
class QWindow;

namespace keltoui {
class AppLock;
}
namespace support {
class Clock;
}

namespace app {

class LinkChannel;
class SignalPipe;

// The application's delegate: how the process lives and ends on the desktop, by the shell's rules.
// The process keeps running without windows (it detects meetings in the background), so an ordinary
// terminate request (Ctrl+Q, the last window closed, QCoreApplication::quit() from anywhere) only
// closes the windows; the process ends through AppShell::quit(), which first waits for the
// before-quit hook. SIGTERM and SIGINT take that same way, and so does the end of the desktop
// session. Every window checks the app lock as it is shown.
//
// The start-up makes it right after the QApplication (the status item needs the widgets
// application), fills AppShell's hooks, calls applicationWillFinishLaunching(), builds its objects
// and then calls applicationDidFinishLaunching(). It installs itself as the shell's platform and
// its autostart entry as the login-item service (the settings' "Bei der Anmeldung starten").
// Main thread.
class KeltoAppDelegate : public QObject, public keltoui::ShellPlatform {
    Q_OBJECT
public:
    struct Options {
        // The brand text of the status item's quit command ("veskara_ beenden").
        QString brandText = QStringLiteral("veskara_");
        // The lock every shown window checks; none: no check.
        keltoui::AppLock* lock = nullptr;
        // The clock the lock's checks read; the system clock when none is given.
        support::Clock* clock = nullptr;
        // Takes SIGTERM and SIGINT into the event loop.
        bool handleSignals = true;
    };

    KeltoAppDelegate(QApplication& app, Options options);
    explicit KeltoAppDelegate(QApplication& app);
    ~KeltoAppDelegate() override;

    // Before the windows: the task bar presence that the stored presence asks for, and the watch
    // over every window that is shown.
    void applicationWillFinishLaunching();
    // Once the objects exist: no quitting with the last window, the launch hook, the status item,
    // the signals and the session's end.
    void applicationDidFinishLaunching();

    // A terminate request: true when the process may end now (the quit sequence has reached its
    // end, or the session ended). Otherwise the visible windows are closed, the windows leave the
    // task bar unless the presence is `dock`, and the request is cancelled.
    bool applicationShouldTerminate();
    // The application was started again while it runs: with reopenOpensSettings the settings
    // window opens and the answer is false; otherwise true (the caller shows its main window).
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Links handed to the running application, each to the onOpenURL hook in the order given.
    void openURLs(const QList<QUrl>& urls);
    // Takes the reopen requests (the default one as reopenRequested) and links a link channel
    // receives.
    void follow(LinkChannel* channel);
    // The desktop session ends: runs the before-quit hook to its end before it returns (the session
    // manager waits), and lets the following terminate request end the process.
    void sessionEnding();

    // keltoui::ShellPlatform
    keltoui::ActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(keltoui::ActivationPolicy policy) override;
    void showStatusItem(bool shown) override;
    void activate() override;

    QSystemTrayIcon* statusItem() const { return statusItem_; }
    QMenu* statusMenu() const { return statusMenu_; }

signals:
    // The status item was clicked (the menu-bar panel opens then).
    void statusItemClicked();
    // A second start asked for the default reopen: the start-up shows its main window.
    void reopenRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowShown(QWindow* window);
    void minimised(QWindow* window);
    void focusWindowChanged(QWindow* window);
    void signalReceived(int number);
    void aboutToQuit();
    void runBeforeQuitNow();

    QApplication& app_;
    Options options_;
    AutostartLoginItem loginItem_;
    keltoui::ActivationPolicy policy_ = keltoui::ActivationPolicy::regular;
    QSystemTrayIcon* statusItem_ = nullptr;
    QMenu* statusMenu_ = nullptr;
    SignalPipe* signals_ = nullptr;
    QSet<QWindow*> watchedWindows_;
    bool sessionEnded_ = false;
    bool launched_ = false;
};

} // namespace app
