#include "App/Sources/DesktopEntry.h"
#include "App/Sources/KeltoAppDelegate.h"
#include "App/Sources/LinkChannel.h"
#include "App/Sources/MainWindow/FileImport.h"
#include "App/Sources/MainWindow/HotKey.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MirrorWriter.h"
#include "App/Sources/RecorderController.h"
#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/VeskaraApp.h"
#include "App/Sources/TranscriptionSettings.h"
#include "App/Views/AppWindows.h"
#include "App/Views/Services.h"
#include "App/Views/SidebarModel.h"
#include "KeltoUI/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Settings/APIKeyFieldState.h"
#include "KeltoUI/Settings/TextInputGuard.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/AppLock.h"
#include "KeltoUI/Shell/AppShell.h"
#include "Storage/Database/AppSettings.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QQmlExtensionPlugin>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QThread>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

namespace {

constexpr auto relaunchedArgument = "--relaunched";

// Another instance runs: it comes forward, this one ends. A relaunched instance waits for the one
// before it to leave the name.
bool claimOrHandOver(app::LinkChannel& channel, bool relaunched) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return true; // no session bus: nothing to share the name with
    for (int attempt = 0; attempt < (relaunched ? 100 : 1); ++attempt) {
        if (channel.claim()) return true;
        if (relaunched) QThread::msleep(100);
    }
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QString(app::LinkChannel::serviceName), QString(app::LinkChannel::objectPath),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    bus.call(activate, QDBus::Block, 2000);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    storage::AppSettings::setUp();
    QTextStream err(stderr);
    // The desktop starts this program with the links of its scheme (sign-in links among them).
    app::DesktopEntry::install(QCoreApplication::applicationFilePath());
    const QStringList arguments = app.arguments().mid(1);
    const QList<QUrl> links = app::LinkChannel::links(arguments);
    if (!links.isEmpty()) {
        if (app::LinkChannel::forward(QDBusConnection::sessionBus(), links)) return 0;
        err << "Der Link kann nur an ein laufendes veskara übergeben werden." << Qt::endl;
        return 1;
    }
    app::LinkChannel channel(QDBusConnection::sessionBus());
    if (!claimOrHandOver(channel, arguments.contains(QLatin1String(relaunchedArgument)))) return 0;

    // Views first: brand, language, fonts and appearance, and the guard of every text input.
    keltoui::startUp(keltoui::Brand::veskara());
    keltoui::TextInputGuard::install();
    app::KeltoAppDelegate::Options options;
    options.lock = &keltoui::AppLock::shared();
    app::KeltoAppDelegate delegate(app, options);
    delegate.follow(&channel);

    // Every long-lived object, in its order.
    app::VeskaraApp veskara;
    keltoui::APIKeyFieldState::useKeys(veskara.settings().keys());
    veskara.model().relaunch = [] {
        keltoui::relaunchApplication({}, {QString::fromLatin1(relaunchedArgument)});
    };
    veskara.model().quitApplication = [] { keltoui::AppShell::quit(); };

    app::SidebarModel sidebar(veskara.library(), veskara.recorder());
    app::AppWindows windows(veskara);
    app::Services& services = app::Services::shared();
    services.model = &veskara.model();
    services.library = &veskara.library();
    services.recorder = &veskara.recorder();
    services.settings = &veskara.settings();
    services.mirror = &veskara.mirror();
    services.fileImport = &veskara.fileImport();
    services.hotKey = &app::HotKeyController::shared();
    services.sidebar = &sidebar;
    services.lock = &keltoui::AppLock::shared();
    services.windows = &windows;

    QObject::connect(&windows, &app::AppWindows::firstFrameShown, &veskara,
                     &app::VeskaraApp::startHousekeeping);
    QObject::connect(&delegate, &app::KeltoAppDelegate::reopenRequested, &windows,
                     &app::AppWindows::showMain);
    QObject::connect(&delegate, &app::KeltoAppDelegate::statusItemClicked, &windows,
                     &app::AppWindows::showMain);
    delegate.applicationWillFinishLaunching();
    windows.showMain();
    delegate.applicationDidFinishLaunching();
    // The status item names a running recording.
    QObject::connect(&veskara.recorder(), &app::RecorderController::phaseChanged, &delegate, [&] {
        if (QSystemTrayIcon* item = delegate.statusItem())
            item->setToolTip(veskara.recorder().phaseKind() == app::RecorderController::PhaseKind::recording
                                 ? QStringLiteral("veskara, Aufnahme läuft")
                                 : QStringLiteral("veskara"));
    });
    return app.exec();
}
