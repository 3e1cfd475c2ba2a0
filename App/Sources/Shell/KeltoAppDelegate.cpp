#include "App/Sources/Shell/KeltoAppDelegate.h"

#include "App/Sources/Shell/LinkChannel.h"
#include "App/Sources/Shell/SignalPipe.h"
#include "App/Sources/Shell/TaskbarPresence.h"
#include "KeltoUI/Shell/AppLock.h"
#include "KeltoUI/Shell/AppPresence.h"
#include "KeltoUI/Shell/TitleBarDoubleClick.h"
#include "Support/Clock.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <memory>

namespace app {

using keltoui::ActivationPolicy;
using keltoui::AppShell;
using keltoui::lcShell;

namespace {

// The windows the shell looks after: the application's own top-level windows, not its menus,
// tool tips or pop-ups.
bool isShellWindow(const QWindow* window) {
    if (!window || window->parent()) return false;
    const Qt::WindowType type = window->type();
    return type == Qt::Window || type == Qt::Dialog;
}

// The status item's picture: the brand's first letter and mark on an ink square.
QIcon statusIcon(const QString& brandText) {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x1f, 0x1f));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(pixmap.rect().adjusted(2, 2, -2, -2), 12, 12);
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xfa, 0xf8, 0xf3));
    const QString text = brandText.left(1) + brandText.right(1);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

KeltoAppDelegate::KeltoAppDelegate(QApplication& app) : KeltoAppDelegate(app, Options{}) {}

KeltoAppDelegate::KeltoAppDelegate(QApplication& app, Options options)
    : QObject(&app), app_(app), options_(std::move(options)) {
    if (!options_.clock) options_.clock = &support::Clock::system();
    keltoui::ShellPlatform::install(this);
    keltoui::LoginItemService::setShared(&loginItem_);
}

KeltoAppDelegate::~KeltoAppDelegate() {
    if (keltoui::ShellPlatform::current() == this) keltoui::ShellPlatform::install(nullptr);
    if (keltoui::LoginItemService::shared() == &loginItem_) keltoui::LoginItemService::setShared(nullptr);
    app_.removeEventFilter(this);
    delete statusItem_;
    delete statusMenu_;
}

void KeltoAppDelegate::applicationWillFinishLaunching() {
    policy_ = keltoui::activationPolicy(keltoui::currentPresence());
    // Terminate requests, shown windows and minimised windows all pass here.
    app_.installEventFilter(this);
}

void KeltoAppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    // The process outlives its windows.
    app_.setQuitOnLastWindowClosed(false);
    qCInfo(lcShell, "keeping alive: %s", qUtf8Printable(AppShell::hooks().keepAliveReason));
    if (const auto& onLaunch = AppShell::hooks().onLaunch) onLaunch();
    keltoui::TitleBarDoubleClick::install();

    statusMenu_ = new QMenu; // a menu has no parent: the destructor deletes it
    QAction* settings = statusMenu_->addAction(tr("Einstellungen …"));
    connect(settings, &QAction::triggered, this, [] { AppShell::openSettings(false); });
    statusMenu_->addSeparator();
    QAction* quit = statusMenu_->addAction(tr("%1 beenden").arg(options_.brandText));
    connect(quit, &QAction::triggered, this, [] { AppShell::quit(); });
    statusItem_ = new QSystemTrayIcon(statusIcon(options_.brandText), this);
    statusItem_->setToolTip(options_.brandText);
    statusItem_->setContextMenu(statusMenu_);
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) emit statusItemClicked();
    });
    showStatusItem(keltoui::showsMenuBar(keltoui::currentPresence()));

    // A window that takes the focus brings the windows back into the task bar.
    connect(&app_, &QGuiApplication::focusWindowChanged, this, &KeltoAppDelegate::focusWindowChanged);
    if (options_.handleSignals) {
        signals_ = new SignalPipe(this);
        connect(signals_, &SignalPipe::received, this, &KeltoAppDelegate::signalReceived);
    }
    connect(&app_, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { sessionEnding(); });
    connect(&app_, &QCoreApplication::aboutToQuit, this, &KeltoAppDelegate::aboutToQuit);
}

bool KeltoAppDelegate::applicationShouldTerminate() {
    if (AppShell::isQuitting() || sessionEnded_) {
        qCInfo(lcShell, "terminating: %s", AppShell::isQuitting() ? "own quit" : "quit event from session");
        return true;
    }
    // Not a way out: the windows close and the process stays.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (isShellWindow(window) && window->isVisible()) window->close();
    if (keltoui::currentPresence() != keltoui::AppPresence::dock)
        setActivationPolicy(ActivationPolicy::accessory);
    return false;
}

bool KeltoAppDelegate::applicationShouldHandleReopen(bool) {
    if (!AppShell::hooks().reopenOpensSettings) return true;
    AppShell::openSettings(false);
    return false;
}

void KeltoAppDelegate::openURLs(const QList<QUrl>& urls) {
    for (const QUrl& url : urls)
        if (const auto& onOpenURL = AppShell::hooks().onOpenURL) onOpenURL(url);
}

void KeltoAppDelegate::follow(LinkChannel* channel) {
    connect(channel, &LinkChannel::activated, this, [this] {
        bool visible = false;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            visible = visible || (isShellWindow(window) && window->isVisible());
        if (applicationShouldHandleReopen(visible)) {
            emit reopenRequested();
            activate();
        }
    });
    connect(channel, &LinkChannel::linksOpened, this, &KeltoAppDelegate::openURLs);
}

void KeltoAppDelegate::sessionEnding() {
    if (sessionEnded_) return;
    qCInfo(lcShell, "the session ends");
    if (!AppShell::isQuitting() && !AppShell::isQuitRunning()) runBeforeQuitNow();
    sessionEnded_ = true;
}

void KeltoAppDelegate::setActivationPolicy(ActivationPolicy policy) {
    policy_ = policy;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (isShellWindow(window) && window->isVisible())
            TaskbarPresence::setSkipTaskbar(window, policy == ActivationPolicy::accessory, true);
}

void KeltoAppDelegate::showStatusItem(bool shown) {
    if (statusItem_) statusItem_->setVisible(shown);
}

void KeltoAppDelegate::activate() {
    QWindow* front = QGuiApplication::focusWindow();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (!front && isShellWindow(window) && window->isVisible()) front = window;
    if (front) AppShell::front(front);
}

bool KeltoAppDelegate::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Quit:
        if (watched == &app_ && !applicationShouldTerminate()) return true;
        break;
    case QEvent::Show:
        if (auto* window = qobject_cast<QWindow*>(watched); isShellWindow(window)) windowShown(window);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeltoAppDelegate::windowShown(QWindow* window) {
    // Before the window is mapped: content must never appear while the lock should be closed.
    if (options_.lock) options_.lock->windowShown(options_.clock->now());
    if (policy_ == ActivationPolicy::accessory) TaskbarPresence::setSkipTaskbar(window, true, false);
    // Minimising is reported by the window (asked for by the program or done by the window manager).
    if (!watchedWindows_.contains(window)) {
        watchedWindows_.insert(window);
        connect(window, &QObject::destroyed, this, [this, window] { watchedWindows_.remove(window); });
        connect(window, &QWindow::windowStateChanged, this, [this, window](Qt::WindowState state) {
            if (state == Qt::WindowMinimized) minimised(window);
        });
    }
}

void KeltoAppDelegate::minimised(QWindow* window) {
    // Without a task bar entry a minimised window could not be found again: it is put away instead.
    if (policy_ == ActivationPolicy::regular) return;
    // After the call that minimised it, which may show it again (QWindow::showMinimized).
    QTimer::singleShot(0, window, [window] {
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->hide();
    });
}

void KeltoAppDelegate::focusWindowChanged(QWindow* window) {
    if (!isShellWindow(window)) return;
    if (keltoui::currentPresence() != keltoui::AppPresence::menuBar && policy_ != ActivationPolicy::regular)
        setActivationPolicy(ActivationPolicy::regular);
}

void KeltoAppDelegate::signalReceived(int number) {
    qCInfo(lcShell, "quit event from signal %s",
           number == SIGTERM  ? "SIGTERM"
           : number == SIGINT ? "SIGINT"
                              : "?");
    AppShell::quit();
}

void KeltoAppDelegate::aboutToQuit() {
    if (AppShell::isQuitting() || sessionEnded_) return;
    // Someone ended the event loop directly: the hook still runs before the process goes.
    qCWarning(lcShell, "the event loop ends without the quit sequence");
    runBeforeQuitNow();
}

void KeltoAppDelegate::runBeforeQuitNow() {
    const auto& beforeQuit = AppShell::hooks().beforeQuit;
    if (!beforeQuit) return;
    struct Wait {
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    auto wait = std::make_shared<Wait>();
    beforeQuit([wait] {
        wait->done = true;
        if (wait->loop) wait->loop->quit();
    });
    if (wait->done) return;
    QEventLoop loop;
    wait->loop = &loop;
    loop.exec();
    wait->loop = nullptr;
}

} // namespace app
