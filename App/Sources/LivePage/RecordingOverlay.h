#pragma once

#include "IndicatorBoard.h"
#include "OverlayPlacement.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class QQuickView;
class QSettings;
class QVariantAnimation;
class QWindow;

namespace app {
class RecorderController;
}

namespace livepage {

class LibraryLink;
class MeetingPilot;

// The floating recording capsule: a frameless tool window above all others, on every desktop,
// shown while a meeting is recorded or its resume window is open, unless the application already
// shows the live page in front (or, after a stop, is active at all) or the setting
// "overlayEnabled" is off. It sits at one of six positions or where the user dragged it, on the
// chosen display, clear of other processes' indicators, and announces its frame to them and to
// this application. One instance for the life of the process, made last at start-up.
//
// X11: the window carries _NET_WM_STATE_ABOVE and _NET_WM_STATE_STICKY (set before it is mapped
// and requested again from the window manager after), and _NET_WM_DESKTOP "all". Wayland does not
// let a client place its windows: the panel shows where the compositor puts it, and the frame it
// announces is the one it asked for.
//
// Main thread only.
class RecordingOverlay : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // The displays, y up; default: the application's screens.
        std::function<QList<DisplayInfo>()> displays;
        // The mouse pointer, y up; default: the cursor.
        std::function<QPointF()> pointer;
        // The settings the overlay reads and a drag writes; default: QSettings().
        std::function<std::unique_ptr<QSettings>()> settings;
        // Whether the application is active; default: its application state.
        std::function<bool()> applicationActive;
    };

    RecordingOverlay(app::RecorderController& recorder, MeetingPilot& pilot, LibraryLink& library,
                     IndicatorBoard& board, std::function<void()> showNote, Environment environment = {},
                     QObject* parent = nullptr);
    ~RecordingOverlay() override;

    // Re-evaluates after a change of "overlayEnabled", "overlayPosition" or "overlayScreen".
    void refresh();
    bool isEnabled() const;

    // The panel while it is shown, else null.
    QQuickView* panel() const { return panel_.get(); }
    bool showsResume() const { return showsResume_; }
    const std::optional<QRectF>& published() const { return published_; }

    // The displays as the desktop has them, y up.
    static QList<DisplayInfo> desktopDisplays();
    // The panel's frame (y up) for the settings, displays and other frames, for a panel of `size`.
    static QRectF placement(const OverlaySettings& settings, const QList<DisplayInfo>& displays,
                            QPointF pointer, QSizeF size, const QList<QRectF>& others);

    // The capsule's view reports that the user began to drag the panel.
    Q_INVOKABLE void userMoveStarted();

private:
    void update(bool recording);
    bool liveViewInFront() const;
    void show();
    void hide();
    void releasePanel();
    void place(bool animated);
    void resize();
    void moved();
    void publish(const QRectF& frame);
    void followRecorder();
    void watchMainWindows();
    void setWindowStates();
    double primaryHeight() const;
    std::unique_ptr<QSettings> settings() const;

    app::RecorderController& recorder_;
    MeetingPilot& pilot_;
    LibraryLink& library_;
    IndicatorBoard& board_;
    std::function<void()> showNote_;
    Environment environment_;

    std::unique_ptr<QQuickView> panel_;
    std::unique_ptr<QVariantAnimation> animation_;
    bool placing_ = false;
    bool userMoving_ = false;
    bool recording_ = false;
    bool showsResume_ = false;
    std::optional<QRectF> published_;
    QList<QPointer<QWindow>> watched_;
};

} // namespace livepage
