/*
 * Runs a small QML panel for the detected meeting. update() decides whether it is up: it builds or
 * reuses the view, measures, places and shows it, or calls hide(). place() works out the position
 * from the displays, the stored screen choice and the capsule's frame, and runs again when the
 * capsule moves. The button methods only pass the answer to the watcher, which changes the panel
 * through update(). Displays, pointer and capsule frame count y upwards, window positions count it
 * downwards.
 */
#include "DetectionPrompt.h"

#include "App/Sources/MeetingWatcher/MeetingWatcher.h"
#include "App/Sources/MeetingWatcher/PromptPlacement.h"
#include "IndicatorBoard.h"
#include "KeltoUI/KeltoUI.h"
#include "RecordingOverlay.h"
#include "WindowStates.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QVariantAnimation>
#include <cmath>

namespace livepage {

namespace {

// The bottom edge of the primary screen in y-down coordinates, which is the zero line of the y-up
// ones. With 1080, a cursor at y 100 becomes 980.
double promptPrimaryHeight() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

} // namespace

DetectionPrompt::DetectionPrompt(app::MeetingWatcher& watcher, Environment environment, QObject* parent)
    : QObject(parent), watcher_(&watcher), environment_(std::move(environment)) {
    if (!environment_.displays) environment_.displays = &RecordingOverlay::desktopDisplays;
    if (!environment_.pointer)
        environment_.pointer = [] {
            const QPoint p = QCursor::pos();
            return QPointF(p.x(), promptPrimaryHeight() - p.y());
        };
    if (!environment_.settings) environment_.settings = [] { return std::make_unique<QSettings>(); };
    if (!environment_.windowInFront) environment_.windowInFront = &DetectionPrompt::mainWindowInFront;
    // The application coming forward or going back: shown or hidden again for the same hint.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { update(current_); });
    // The recording capsule moved: out of its way.
    connect(&OverlayFrameNotice::shared(), &OverlayFrameNotice::veskaraOverlayFrameChanged, this,
            [this] { place(true); });
}

DetectionPrompt::~DetectionPrompt() = default;

// Any visible window whose object name starts with "main" counts while the application is active,
// whether or not it has the focus itself. The prompt's own panel, "detectionPrompt", doesn't
// match.
bool DetectionPrompt::mainWindowInFront() {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->objectName().startsWith(QLatin1String("main"))) return true;
    return false;
}

QString DetectionPrompt::ignoreTip() const {
    return tr("%1 künftig nicht mehr als Meeting erkennen (rückgängig unter Einstellungen › Einrichtung)")
        .arg(shownFor());
}

void DetectionPrompt::update(const std::optional<meetingdetection::MeetingApp>& app) {
    // Stored before the checks, so that the application-state handler can repeat the decision for
    // the same app later.
    current_ = app;
    if (!app || !watcher_ || environment_.windowInFront()) {
        hide();
        return;
    }
    // A repeated update() for the name already shown stops here, so polling neither resizes nor
    // moves the panel.
    if (shownFor_ == app->name) return;
    shownFor_ = app->name;
    const bool created = !panel_;
    if (created) {
        // A position left by the previous panel could make place() take the new one as already
        // there and return without moving it.
        placedAt_.reset();
        panel_ = std::make_unique<QQuickView>();
        panel_->setObjectName(QStringLiteral("detectionPrompt"));
        panel_->setTitle(QStringLiteral("veskara"));
        panel_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus);
        panel_->setColor(Qt::transparent);
        // The engine setup and the "prompt" property must come before setSource(), which loads the
        // QML and evaluates its bindings.
        keltoui::setUpEngine(*panel_->engine());
        panel_->setResizeMode(QQuickView::SizeRootObjectToView);
        panel_->rootContext()->setContextProperty(QStringLiteral("prompt"), this);
        panel_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LivePage/DetectionPill.qml")));
    }
    emit shownChanged();
    panel_->setOpacity(1.0);
    if (QQuickItem* root = panel_->rootObject()) {
        root->polish();
        // Rounded up so that no fraction is cut off: 240.3 gives 241. The minimum of 1 avoids an
        // empty window size.
        panel_->resize(qMax(1, int(std::ceil(root->implicitWidth()))), qMax(1, int(std::ceil(root->implicitHeight()))));
    }
    if (created) {
        panel_->create();
        markAboveOnAllDesktops(*panel_);
    }
    place(false);
    panel_->show();
    markAboveOnAllDesktops(*panel_);
}

void DetectionPrompt::hide() {
    shownFor_.reset();
    animation_.reset();
    if (!panel_) return;
    // Fades out; the fade's end orders out only its own panel, so a prompt shown again meanwhile
    // gets a new one.
    QQuickView* fading = panel_.release();
    // The fading panel lives on for 150 ms and could outlast this object, so its QML loses the
    // pointer first.
    fading->rootContext()->setContextProperty(QStringLiteral("prompt"), nullptr);
    auto* fade = new QPropertyAnimation(fading, "opacity", fading);
    fade->setDuration(150);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, fading, [fading] {
        fading->hide();
        fading->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DetectionPrompt::place(bool animated) {
    if (!panel_) return;
    const QList<DisplayInfo> displays = environment_.displays();
    if (displays.isEmpty()) return;
    const auto stored = environment_.settings()->value(QString::fromLatin1(OverlaySettings::screenKey));
    const IndicatorScreen screen = IndicatorScreen::fromStorage(
        stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt, IndicatorScreen{});
    const auto display = screen.resolve(displays, environment_.pointer());
    if (!display) return;
    const QSizeF size = panel_->size();
    const QPointF origin = app::promptOrigin(display->visibleFrame, size, OverlayFrameNotice::frame());
    // To the desktop's y-down coordinates: the primary display is the first, bottom edge at 0.
    const QPoint target = flipY(QRectF(origin, size), displays.first().frame.bottom()).topLeft().toPoint();
    const QPoint from = placedAt_.value_or(panel_->position());
    if (placedAt_ && from == target) return;
    if (!animated) {
        placedAt_ = target;
        animation_.reset();
        panel_->setPosition(target);
        return;
    }
    // Replacing animation_ deletes a move still running. The new one starts from placedAt_, the
    // last step reached, so the panel changes course without a jump.
    animation_ = std::make_unique<QVariantAnimation>();
    animation_->setDuration(200);
    animation_->setStartValue(QPointF(from));
    animation_->setEndValue(QPointF(target));
    connect(animation_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!panel_) return;
        placedAt_ = value.toPointF().toPoint();
        panel_->setPosition(*placedAt_);
    });
    animation_->start();
}

// watcher_ is a QPointer and turns null when the watcher is destroyed; the button then does
// nothing.
void DetectionPrompt::record() {
    if (watcher_) watcher_->recordDetected();
}

void DetectionPrompt::ignore() {
    if (watcher_ && shownFor_) watcher_->ignore(*shownFor_);
}

void DetectionPrompt::dismiss() {
    if (watcher_) watcher_->dismissDetected();
}

} // namespace livepage
