// The settings window switching areas on the 10 000-meeting library that library_bench generates
// (a private copy): the time from choosing an area to the first frame that shows its pane
// (offscreen, software renderer), per area. Aim: 100 ms.
#include "App/Sources/Calendar/CalendarLookup.h"
#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/LivePage/LiveContext.h"
#include "App/Sources/MainWindow/HotKey.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingWatcher/MeetingWatcher.h"
#include "App/Sources/Permissions/PermissionCheck.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Remote/RemoteMCP.h"
#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/VeskaraApp.h"
#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "App/Sources/Startup/Services.h"
#include "App/Sources/Settings/SettingsView.h"
#include "GeneratedLibrary.h"
#include "KeltoUI/Account/ZenthState.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Settings/SettingsPanes.h"
#include "KeltoUI/Shell/AppLock.h"
#include "Storage/Database/AppSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LivePagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_IntegrationSettingsPlugin)

namespace {

// The benchmark argument is an index into this list, and BM_SwitchToArea relies on 11 being
// "about". A new area also needs the DenseRange widened.
const char* const areas[] = {"account", "general", "design", "setup", "transcription", "ai",
                             "content", "dictionary", "library", "integrations", "costs", "about"};

// The application and its settings window, built once for all benchmarks. Members are destroyed in
// reverse order, so the window goes before the engine and the engine before the application.
struct Window {
    QTemporaryDir home;
    std::unique_ptr<app::VeskaraApp> veskara;
    app::PermissionCheck permissions;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QObject* frameState = nullptr;

    Window() {
        const QDir dir(home.path());
        // QFile::copy does not create folders, so the target folder has to exist first.
        QDir().mkpath(dir.filePath("data/veskara"));
        const QString library = dir.filePath("data/veskara/veskara.sqlite");
        QFile::copy(bench::generatedLibrary(10'000), library);
        veskara = std::make_unique<app::VeskaraApp>(app::VeskaraApp::Options{library, &support::Clock::system()});
        // The shared services keep bare pointers into veskara and permissions, so this object has
        // to live as long as anything uses them.
        app::Services& services = app::Services::shared();
        services.model = &veskara->model();
        services.library = &veskara->library();
        services.recorder = &veskara->recorder();
        services.settings = &veskara->settings();
        services.hotKey = &app::HotKeyController::shared();
        services.lock = &keltoui::AppLock::shared();
        services.zenth = &veskara->zenth();
        services.voices = &veskara->voices();
        services.calendar = &veskara->calendar();
        services.remote = &veskara->remote();
        services.watcher = &veskara->watcher();
        services.permissions = &permissions;
        integrationsettings::IntegrationServices::install({&veskara->delivery(), &veskara->library()});
        app::SettingsView::registerSections(keltoui::SettingsPanes::shared());

        keltoui::setUpEngine(engine);
        QQmlComponent component(&engine);
        // The alias lifts the frame's state to the root object, where C++ can reach it by property
        // name.
        component.setData("import QtQuick\nimport QtQuick.Window\nimport KeltoUI\n"
                          "Window { width: 880; height: 640; visible: true; color: Tokens.paper\n"
                          "  property alias frameState: frame.frameState\n"
                          "  SettingsFrame { id: frame; anchors.fill: parent } }",
                          QUrl());
        // The cast gives null both when creation failed and when the root is not a window.
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) throw std::runtime_error(component.errorString().toStdString());
        frameState = window->property("frameState").value<QObject*>();
        show("about");
    }

    // Chooses the area; returns the milliseconds until the next frame that shows it.
    double show(const char* area) {
        bool framed = false;
        // Connected before the selection changes, so no frame is missed. The lambda refers to a
        // local variable, which is why it is disconnected before returning.
        const auto connection = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { framed = true; });
        QElapsedTimer timer;
        timer.start();
        frameState->setProperty("selection", QString::fromLatin1(area));
        while (!framed && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

// Never deleted on purpose: a static object would be torn down after main's QGuiApplication is
// gone, and windows must not outlive it.
Window& shared() {
    static Window* window = new Window;
    return *window;
}

void BM_SwitchToArea(benchmark::State& state) {
    Window& window = shared();
    const char* area = areas[state.range(0)];
    state.SetLabel(area);
    for (auto _ : state) {
        const double ms = window.show(area);
        // Manual time is given in seconds, so 80 ms is passed as 0.08.
        state.SetIterationTime(ms / 1000);
        // Leaves the area again without counting the time, so that the next iteration has a switch
        // to make. "about" itself, index 11, goes to "general" instead.
        window.show(state.range(0) == 11 ? "general" : "about");
    }
}
BENCHMARK(BM_SwitchToArea)->DenseRange(0, 11)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One section of the integrations pane alone, made and drawn in the window: where the pane's time goes.
const char* const integrationSections[] = {"IntegrationSettings/DeliverySection.qml", "ShareFooterSection.qml",
                                           "CalendarSection.qml", "LocalAIAppsSection.qml", "RemoteMCPSection.qml"};

void BM_IntegrationSection(benchmark::State& state) {
    Window& window = shared();
    // Moves the window off the integrations area, so the section measured is not also on show in
    // its own pane.
    window.show("content");
    const QString file = QString::fromLatin1(integrationSections[state.range(0)]);
    state.SetLabel(file.toStdString());
    // Loaded once before the loop, so the iterations time creating and drawing the section, not
    // loading its file.
    QQmlComponent component(&window.engine, QUrl(QStringLiteral("qrc:/qt/qml/Veskara/") + file));
    for (auto _ : state) {
        bool framed = false;
        const auto connection =
            QObject::connect(window.window.get(), &QQuickWindow::frameSwapped, [&] { framed = true; });
        QElapsedTimer timer;
        timer.start();
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) throw std::runtime_error(component.errorString().toStdString());
        // An item without a visual parent is not drawn, so no frame would show it.
        item->setParentItem(window.window->contentItem());
        item->setWidth(660);
        while (!framed && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(connection);
        delete item;
        // Handles what the deletion left in the event queue now, so that it does not count towards
        // the next iteration.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_IntegrationSection)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen when QGuiApplication is constructed, so this must come before
    // it. A value already set wins, which lets the benchmark run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // A home of its own: the settings and the application's folders never touch the user's.
    static QTemporaryDir home;
    // Set before the application and its settings are created, since paths looked up earlier would
    // still point to the user's folders. The folder is removed when the static object is destroyed
    // at exit.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("VESKARA_TEST_RUN", "1");
    qputenv("GSETTINGS_BACKEND", "memory");
    // No socket exists at this path, so connecting to the session bus fails instead of reaching
    // the desktop's services.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veskara-bench-has-no-bus");
    QGuiApplication app(argc, argv);
    storage::AppSettings::setUp();
    keltoui::startUp(keltoui::Brand::veskara());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
