#pragma once

#include "App/Sources/Recorder/RecorderController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace livepage {

class MeetingPilot;

// Base of the live side's view states: each computes its properties from the recorder (and the
// meeting watcher) when read, and announces every change of its sources as one `changed`, but for
// the capture level (`levelChanged`) and the recording's clock (`elapsedChanged`), which come
// often and show in one place each: they are announced alone, and only when what shows changes.
class RecorderFollower : public QObject {
    Q_OBJECT
public:
    // Follows the live context's recorder and watcher.
    explicit RecorderFollower(QObject* parent = nullptr);
    void follow(app::RecorderController* recorder, MeetingPilot* pilot);
    app::RecorderController* recorder() const { return recorder_; }
    MeetingPilot* pilot() const { return pilot_; }
    bool isRecording() const;

    // The capture level the capsules show, 0...1.
    double level() const;
    // The recording's clock, "mm:ss" or "h:mm:ss"; empty outside a recording.
    QString elapsed() const { return elapsed_; }

signals:
    void changed();
    // The capture level alone, when it moved visibly since it was last announced.
    void levelChanged();
    // The clock text alone: once a second while recording.
    void elapsedChanged();

protected:
    virtual void sourcesChanged() { emit changed(); }

private:
    void levelsMoved();
    void clockMoved();

    QPointer<app::RecorderController> recorder_;
    QPointer<MeetingPilot> pilot_;
    QString elapsed_;
    // The level last announced; none before the first announcement.
    std::optional<double> announcedLevel_;
};

} // namespace livepage
