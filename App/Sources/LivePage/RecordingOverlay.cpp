#include "RecordingOverlay.h"
#include "App/Sources/Shell/X11Connection.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "KeltoUI/KeltoUI.h"
#include "LiveContext.h"
#include "WindowStates.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVariantAnimation>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace livepage {

namespace {

constexpr double gap = 8;

// Laptop panels name their connector eDP, LVDS or DSI.
bool isBuiltIn(const QScreen* screen) {
    const QString name = screen->name();
    return name.startsWith(QLatin1String("eDP")) || name.startsWith(QLatin1String("LVDS")) ||
           name.startsWith(QLatin1String("DSI"));
}

double desktopPrimaryHeight() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

} // namespace

RecordingOverlay::RecordingOverlay(app::RecorderController& recorder, MeetingPilot& pilot,
                                   LibraryLink& library, IndicatorBoard& board,
                                   std::function<void()> showNote, Environment environment, QObject* parent)
    : QObject(parent), recorder_(recorder), pilot_(pilot), library_(library), board_(board),
      showNote_(std::move(showNote)), environment_(std::move(environment)) {
    if (!environment_.displays) environment_.displays = &RecordingOverlay::desktopDisplays;
    if (!environment_.pointer)
        environment_.pointer = [] {
            const QPoint p = QCursor::pos();
            return QPointF(p.x(), desktopPrimaryHeight() - p.y());
        };
    if (!environment_.applicationActive)
        environment_.applicationActive = [] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive;
        };
    // Displays added, removed or changed: placed again without animation.
    const auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { place(false); });
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { place(false); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        place(false);
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, [this] { place(false); }); });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { place(false); });
    // The application coming forward or going back, and the main windows' visibility.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { update(recording_); });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { update(recording_); }); });
    followRecorder();
    connect(&recorder_, &app::RecorderController::phaseChanged, this, [this] { followRecorder(); });
    connect(&recorder_, &app::RecorderController::resumeWindowChanged, this, [this] { followRecorder(); });
    connect(&pilot_, &MeetingPilot::pilotChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { resize(); }); });
    connect(&library_, &LibraryLink::selectionChanged, this, [this] { update(recording_); });
    connect(&recorder_, &app::RecorderController::currentMeetingChanged, this,
            [this] { update(recording_); });
    QPointer<RecordingOverlay> self(this);
    board_.observe([self] {
        if (self) self->place(false);
    });
}

RecordingOverlay::~RecordingOverlay() = default;

std::unique_ptr<QSettings> RecordingOverlay::settings() const {
    return environment_.settings ? environment_.settings() : std::make_unique<QSettings>();
}

bool RecordingOverlay::isEnabled() const {
    return OverlaySettings::read(*settings()).enabled;
}

void RecordingOverlay::refresh() {
    update(recorder_.phaseKind() == app::RecorderController::PhaseKind::recording ||
           recorder_.resumeWindow().has_value());
    place(false);
}

void RecordingOverlay::followRecorder() {
    const bool r = recorder_.phaseKind() == app::RecorderController::PhaseKind::recording;
    const bool w = recorder_.resumeWindow().has_value();
    const bool resumeMode = w && !r;
    if (resumeMode != showsResume_) {
        showsResume_ = resumeMode;
        releasePanel(); // the next showing builds a fresh panel
        update(r || w);
        return;
    }
    if ((r || w) != recording_) update(r || w);
}

void RecordingOverlay::update(bool recording) {
    recording_ = recording;
    watchMainWindows();
    const bool shownByApplication = showsResume_ ? environment_.applicationActive() : liveViewInFront();
    if (recording && isEnabled() && !shownByApplication)
        show();
    else
        hide();
}

void RecordingOverlay::releasePanel() {
    if (!panel_) return;
    panel_->hide();
    // The panel may be running one of its own handlers right now: "Stopp", "Fortsetzen" and the
    // switch question change the recorder, which hides the panel. It goes once that has returned.
    QQuickView* panel = panel_.release();
    panel->disconnect(this);
    if (QQuickItem* root = panel->rootObject()) root->disconnect(this);
    panel->deleteLater();
}

void RecordingOverlay::hide() {
    releasePanel();
    animation_.reset();
    if (published_) {
        published_.reset();
        board_.publish(std::nullopt);
        OverlayFrameNotice::shared().post(std::nullopt);
    }
}

bool RecordingOverlay::liveViewInFront() const {
    if (!environment_.applicationActive()) return false;
    if (!library_.showsRecordingPage(recorder_.currentMeetingID())) return false;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName().startsWith(QLatin1String("main")) && window->isVisible() &&
            window->visibility() != QWindow::Minimized && window->isExposed())
            return true;
    return false;
}

void RecordingOverlay::watchMainWindows() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->objectName().startsWith(QLatin1String("main")) || watched_.contains(window)) continue;
        watched_.append(window);
        const auto later = [this] { QTimer::singleShot(0, this, [this] { update(recording_); }); };
        connect(window, &QWindow::visibilityChanged, this, later);
        connect(window, &QWindow::visibleChanged, this, later);
        connect(window, &QWindow::activeChanged, this, later);
    }
}

void RecordingOverlay::show() {
    if (!panel_) {
        panel_ = std::make_unique<QQuickView>();
        panel_->setObjectName(QStringLiteral("recordingOverlay"));
        panel_->setTitle(QStringLiteral("veskara"));
        // A tool window without frame above the others that never takes the keyboard focus.
        panel_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus);
        panel_->setColor(Qt::transparent);
        keltoui::setUpEngine(*panel_->engine());
        panel_->setResizeMode(QQuickView::SizeRootObjectToView);
        panel_->rootContext()->setContextProperty(QStringLiteral("overlay"), this);
        panel_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LivePage/OverlayCapsule.qml")));
        if (QQuickItem* root = panel_->rootObject()) {
            connect(root, &QQuickItem::implicitWidthChanged, this, [this] { resize(); });
            connect(root, &QQuickItem::implicitHeightChanged, this, [this] { resize(); });
            panel_->resize(qMax(1, int(std::ceil(root->implicitWidth()))),
                           qMax(1, int(std::ceil(root->implicitHeight()))));
        }
        connect(panel_.get(), &QWindow::xChanged, this, [this] { moved(); });
        connect(panel_.get(), &QWindow::yChanged, this, [this] { moved(); });
        panel_->create();
        setWindowStates();
    }
    place(false);
    panel_->show();
    panel_->raise();
    setWindowStates();
}

void RecordingOverlay::setWindowStates() {
    if (panel_) markAboveOnAllDesktops(*panel_);
}

QList<DisplayInfo> RecordingOverlay::desktopDisplays() {
    QList<DisplayInfo> displays;
    const double height = desktopPrimaryHeight();
    // The primary display first, as the first entry of the system's display list.
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (const QScreen* screen : screens)
        displays.append({screen->name(), flipY(screen->geometry(), height),
                         flipY(screen->availableGeometry(), height), isBuiltIn(screen)});
    return displays;
}

double RecordingOverlay::primaryHeight() const {
    return desktopPrimaryHeight();
}

QRectF RecordingOverlay::placement(const OverlaySettings& settings, const QList<DisplayInfo>& displays,
                                   QPointF pointer, QSizeF size, const QList<QRectF>& others) {
    const auto display = settings.screen.resolve(displays, pointer);
    if (!display) return QRectF(QPointF(0, 0), size);
    const QPointF origin =
        proposedOrigin(settings.position, display->visibleFrame, size, settings.customOrigin);
    return keepClear(QRectF(origin, size), display->frame, gap, [&] { return others; });
}

void RecordingOverlay::place(bool animated) {
    if (!panel_) return;
    const OverlaySettings s = OverlaySettings::read(*settings());
    const QSizeF size = panel_->size();
    const QList<DisplayInfo> displays = environment_.displays();
    const auto display = s.screen.resolve(displays, environment_.pointer());
    if (!display) return;
    const QPointF origin = proposedOrigin(s.position, display->visibleFrame, size, s.customOrigin);
    const QRectF frame =
        keepClear(QRectF(origin, size), display->frame, gap, [this] { return board_.otherFrames(); });
    // The primary display is the first and has its bottom edge at 0.
    const QRectF target = flipY(frame, displays.first().frame.bottom());
    placing_ = true;
    userMoving_ = false;
    if (animated) {
        animation_ = std::make_unique<QVariantAnimation>();
        animation_->setDuration(180);
        animation_->setStartValue(QPointF(panel_->position()));
        animation_->setEndValue(target.topLeft());
        connect(animation_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (!panel_) return;
            placing_ = true;
            panel_->setPosition(value.toPointF().toPoint());
            placing_ = false;
        });
        animation_->start();
    } else {
        animation_.reset();
        panel_->setPosition(target.topLeft().toPoint());
    }
    placing_ = false;
    publish(frame);
}

void RecordingOverlay::publish(const QRectF& frame) {
    if (published_ && *published_ == frame) return;
    published_ = frame;
    board_.publish(frame);
    OverlayFrameNotice::shared().post(frame);
}

void RecordingOverlay::resize() {
    if (!panel_ || !panel_->rootObject()) return;
    const QQuickItem* root = panel_->rootObject();
    const QSize fitting(qMax(1, int(std::ceil(root->implicitWidth()))),
                        qMax(1, int(std::ceil(root->implicitHeight()))));
    if (fitting == panel_->size()) return;
    panel_->resize(fitting);
    place(true);
}

void RecordingOverlay::userMoveStarted() {
    userMoving_ = true;
}

void RecordingOverlay::moved() {
    // Only a move the user started counts; the window manager confirming our own placement does not.
    if (placing_ || !panel_ || !userMoving_) return;
    QScreen* screen = panel_->screen();
    if (!screen) return;
    const double height = primaryHeight();
    const QRectF visible = flipY(screen->availableGeometry(), height);
    const QRectF frame = flipY(QRectF(panel_->position(), panel_->size()), height);
    OverlaySettings::storeDrag(*settings(), draggedFractions(frame, visible), screen->name());
    emit LiveContext::shared().overlaySettingsChanged();
    publish(frame);
}

} // namespace livepage
