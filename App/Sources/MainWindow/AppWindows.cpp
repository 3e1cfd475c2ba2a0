#include "AppWindows.h"

#include "App/Sources/MainWindow/HotKey.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Startup/VeskaraApp.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Shell/AppShell.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <cstdio>
#include <utility>

Q_LOGGING_CATEGORY(lcWindows, "veskara.app")

namespace app {

namespace {

QUrl viewUrl(const QString& file) { return QUrl(QStringLiteral("qrc:/qt/qml/Veskara/") + file); }

} // namespace

WindowEngine::WindowEngine() : engine_(std::make_unique<QQmlApplicationEngine>()) { keltoui::setUpEngine(*engine_); }

// The handles before the engine.
WindowEngine::~WindowEngine() { prepared_.clear(); }

QString WindowEngine::importModules(const QStringList& modules) {
    QByteArray text;
    for (const QString& module : modules) text += "import " + module.toUtf8() + '\n';
    text += "import QtQml\nQtObject {}\n";
    QQmlComponent imports(engine_.get());
    imports.setData(text, viewUrl(QStringLiteral("FirstScreenModules.qml")));
    if (!imports.isError()) return {};
    qCWarning(lcWindows, "%s", qUtf8Printable(imports.errorString()));
    return imports.errorString();
}

void WindowEngine::prepare(const QStringList& files) {
    for (const QString& file : files)
        prepared_.push_back(std::make_unique<QQmlComponent>(engine_.get(), viewUrl(file), QQmlComponent::Asynchronous));
}

void WindowEngine::release() { prepared_.clear(); }

AppWindows::AppWindows(VeskaraApp& veskara, std::unique_ptr<WindowEngine> engine, QObject* parent)
    : QObject(parent), veskara_(veskara), engine_(engine ? std::move(engine) : std::make_unique<WindowEngine>()) {
    RecorderController& recorder = veskara_.recorder();
    LibraryModel& library = veskara_.library();
    // The window follows the recorder: a recording that starts shows the live page, a meeting the
    // recorder has stored shows that meeting.
    connect(&recorder, &RecorderController::phaseChanged, this, [&recorder, &library] {
        if (recorder.phaseKind() == RecorderController::PhaseKind::recording)
            library.setSelection(LibraryModel::Selection{LibraryModel::Page::current, {}});
    });
    connect(&recorder, &RecorderController::lastFinishedMeetingChanged, this, [&recorder, &library] {
        if (const auto& id = recorder.lastFinishedMeetingID())
            library.setSelection(LibraryModel::Selection{LibraryModel::Page::meeting, *id});
    });
    recorder.showMainWindow = [this] { showMain(); };
    recorder.mainWindowIsKey = [this] {
        QWindow* focus = QGuiApplication::focusWindow();
        return QGuiApplication::applicationState() == Qt::ApplicationActive && focus &&
               focus->objectName().startsWith(QLatin1String("main"));
    };
    keltoui::AppShell::hooks().settingsCommand = [this] { openSettings(); };
}

AppWindows::~AppWindows() = default;

QQuickWindow* AppWindows::load(const QString& file) {
    QQmlApplicationEngine& engine = engine_->engine();
    const int before = int(engine.rootObjects().size());
    engine.load(viewUrl(file));
    if (engine.rootObjects().size() <= before) {
        qCWarning(lcWindows, "%s could not be loaded", qUtf8Printable(file));
        return nullptr;
    }
    return qobject_cast<QQuickWindow*>(engine.rootObjects().constLast());
}

void AppWindows::showMain() {
    if (!main_) {
        main_ = load(QStringLiteral("MainWindow.qml"));
        engine_->release();
        if (!main_) return;
        hookUpHotKey();
        // The first frame of the main window: the start-up's background work may begin (and the
        // start-up benchmark reads the moment).
        // The first frame that shows the meeting list (the list arrives from a worker, mostly
        // after the first frame) is reported too: the reads that wait for the first screen begin.
        const bool reporting = qEnvironmentVariableIsSet("VESKARA_REPORT_FIRST_FRAME");
        LibraryModel& library = veskara_.library();
        // A frame is asked for: when the rows land out of sight (below open areas), nothing
        // would be drawn anew, and the moment would go unreported.
        const auto loaded = [this, &library] {
            if (!library.itemsLoaded() || listLoaded_.exchange(true)) return;
            if (main_) main_->update();
        };
        loaded();
        // Queued: the sidebar takes the list first, in the same turn of the event loop.
        connect(&library, &LibraryModel::itemsLoadedChanged, this, loaded, Qt::QueuedConnection);
        connect(
            main_, &QQuickWindow::afterSynchronizing, this,
            [this] {
                if (listLoaded_) listSynced_ = true;
            },
            Qt::DirectConnection);
        connect(
            main_, &QQuickWindow::frameSwapped, this,
            [this, reporting] {
                if (!listSynced_ || std::exchange(listFrameShown_, true)) return;
                if (reporting) {
                    std::fprintf(stderr, "list frame\n");
                    std::fflush(stderr);
                }
                QMetaObject::invokeMethod(this, &AppWindows::listFrameShown, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        connect(
            main_, &QQuickWindow::frameSwapped, this,
            [this] {
                if (std::exchange(firstFrameShown_, true)) return;
                if (qEnvironmentVariableIsSet("VESKARA_REPORT_FIRST_FRAME")) {
                    std::fprintf(stderr, "first frame\n");
                    std::fflush(stderr);
                }
                QMetaObject::invokeMethod(this, &AppWindows::firstFrameShown, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
    keltoui::AppShell::front(main_);
}

void AppWindows::openSettings() {
    if (!settings_) settings_ = load(QStringLiteral("SettingsWindow.qml"));
    if (!settings_) return;
    // A settings window that opens comes up over the middle of the main window.
    if (!settings_->isVisible()) {
        QScreen* screen = main_ && main_->isVisible() ? main_->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect over = main_ && main_->isVisible() ? main_->geometry() : QRect();
            settings_->setScreen(screen);
            settings_->setPosition(WindowPlacement::centred(over, settings_->size(), screen->availableGeometry()));
        }
    }
    keltoui::AppShell::front(settings_);
}

void AppWindows::hookUpHotKey() {
    if (hotKeyHookedUp_) return;
    hotKeyHookedUp_ = true;
    RecorderController& recorder = veskara_.recorder();
    LibraryModel& library = veskara_.library();
    HotKeyController& hotKey = HotKeyController::shared();
    hotKey.onPress = [this, &recorder, &library] {
        recorder.hotKeyPressed([this, &library] {
            library.setSelection(LibraryModel::Selection{LibraryModel::Page::current, {}});
            showMain();
        });
    };
    hotKey.registerHotKey();
    if (hotKey.registrationError())
        qCWarning(lcWindows, "global shortcut: %s", qUtf8Printable(*hotKey.registrationError()));
}

} // namespace app
