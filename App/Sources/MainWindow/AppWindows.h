#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

namespace app {

class VeskaraApp;

// The windows' engine, made before the application's objects: the first screen's views are read,
// and their imports and types resolved, on the engine's loader thread while those objects are
// made, instead of after them on the way to the first frame.
class WindowEngine {
public:
    WindowEngine();
    ~WindowEngine();
    QQmlApplicationEngine& engine() { return *engine_; }
    // Imports the Qt modules (by import name) now, with this thread waiting for the engine's loader:
    // each module's plugin is started on this thread, and a loader that asked for it while the
    // application's objects are made would stand still until they are. Returns the engine's
    // errors, if any.
    QString importModules(const QStringList& modules);
    // Begins reading `files` (below qrc:/qt/qml/Veskara/) in the background.
    void prepare(const QStringList& files);
    // The windows are made: what was read in advance stays with the engine, the handles go.
    void release();

private:
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::vector<std::unique_ptr<QQmlComponent>> prepared_;
};

// The application's two windows, "main" (1200 × 740) and "settings" (880 × 640), each made once on
// one engine and shown again when asked for; the main window follows the recorder (a recording
// that starts brings the live page, a stored one its meeting) and connects the global hot key to
// the recorder. Main thread.
class AppWindows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the start-up.")

public:
    // On `engine` when given (one whose views were prepared), else on one of its own.
    explicit AppWindows(VeskaraApp& veskara, std::unique_ptr<WindowEngine> engine = nullptr,
                        QObject* parent = nullptr);
    ~AppWindows() override;

    QQmlApplicationEngine& engine() { return engine_->engine(); }
    // Makes the main window when it does not exist, shows and fronts it.
    Q_INVOKABLE void showMain();
    // Makes the settings window when it does not exist; one that is not shown yet comes up centred
    // over the main window (over the screen without one). Shows and fronts it.
    Q_INVOKABLE void openSettings();
    QQuickWindow* mainWindow() const { return main_; }
    QQuickWindow* settingsWindow() const { return settings_; }

signals:
    // The main window's first frame is on screen (once).
    void firstFrameShown();
    // The first frame that shows the meeting list's first rows is on screen (once).
    void listFrameShown();

private:
    QQuickWindow* load(const QString& file);
    void hookUpHotKey();

    VeskaraApp& veskara_;
    std::unique_ptr<WindowEngine> engine_;
    QPointer<QQuickWindow> main_;
    QPointer<QQuickWindow> settings_;
    bool hotKeyHookedUp_ = false;
    bool firstFrameShown_ = false;
    // The meeting list has arrived, a frame was synchronised with it (so it shows the sidebar's
    // rows), that frame is reported. Set across the render thread.
    std::atomic<bool> listLoaded_{false};
    std::atomic<bool> listSynced_{false};
    bool listFrameShown_ = false;
};

} // namespace app
