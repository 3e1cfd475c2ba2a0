#pragma once

#include "MeetingDetection/MeetingApp.h"
#include "OverlayPlacement.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <functional>
#include <memory>
#include <optional>

class QQuickView;
class QVariantAnimation;

namespace app {
class MeetingWatcher;
}

namespace livepage {

// The floating prompt that asks whether to record a detected meeting: a frameless panel above all
// others, on every desktop, that never takes the focus. It sits at the top of the indicators'
// display, out of the recording capsule's way, and stays hidden while the main window is in front.
// The watcher calls `update` on every poll and after the user's answers. Main thread only.
class DetectionPrompt : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appName READ shownFor NOTIFY shownChanged)
    Q_PROPERTY(QString ignoreTip READ ignoreTip NOTIFY shownChanged)
public:
    struct Environment {
        std::function<QList<DisplayInfo>()> displays;           // y up; default: the screens
        std::function<QPointF()> pointer;                       // y up; default: the cursor
        std::function<std::unique_ptr<QSettings>()> settings;   // default: QSettings()
        std::function<bool()> windowInFront;                    // default: main window active
    };

    explicit DetectionPrompt(app::MeetingWatcher& watcher, Environment environment = {}, QObject* parent = nullptr);
    ~DetectionPrompt() override;

    void update(const std::optional<meetingdetection::MeetingApp>& app);

    QQuickView* panel() const { return panel_.get(); }
    QString shownFor() const { return shownFor_.value_or(QString()); }
    QString ignoreTip() const;

    // The pill's buttons.
    Q_INVOKABLE void record();
    Q_INVOKABLE void ignore();
    Q_INVOKABLE void dismiss();

signals:
    void shownChanged();

private:
    void place(bool animated);
    void hide();
    static bool mainWindowInFront();

    QPointer<app::MeetingWatcher> watcher_;
    Environment environment_;
    std::unique_ptr<QQuickView> panel_;
    std::optional<QString> shownFor_;
    std::optional<meetingdetection::MeetingApp> current_;
    std::unique_ptr<QVariantAnimation> animation_;
    // Where this prompt last put its panel: Qt's own position can stay at the top left corner when
    // the window manager's placement answer arrives out of order, and a move would start from there.
    std::optional<QPoint> placedAt_;
};

} // namespace livepage
