#pragma once

#include "App/Sources/Recorder/RecorderController.h"

#include <QObject>
#include <QPointer>

namespace livepage {

class MeetingPilot;

// Base of the live side's view states: each computes its properties from the recorder (and the
// meeting watcher) when read, and announces every change of its sources as one `changed`, but for
// the capture level (`levelChanged`).
class RecorderFollower : public QObject {
    Q_OBJECT
public:
    // Follows the live context's recorder and watcher.
    explicit RecorderFollower(QObject* parent = nullptr);
    void follow(app::RecorderController* recorder, MeetingPilot* pilot);
    app::RecorderController* recorder() const { return recorder_; }
    MeetingPilot* pilot() const { return pilot_; }
    bool isRecording() const;

signals:
    void changed();
    // The capture level alone.
    void levelChanged();

protected:
    virtual void sourcesChanged() { emit changed(); }

private:
    QPointer<app::RecorderController> recorder_;
    QPointer<MeetingPilot> pilot_;
};

} // namespace livepage
