#include "RecorderFollower.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveContext.h"

namespace livepage {

RecorderFollower::RecorderFollower(QObject* parent) : QObject(parent) {
    follow(LiveContext::shared().recorder, LiveContext::shared().pilot);
}

void RecorderFollower::follow(app::RecorderController* recorder, MeetingPilot* pilot) {
    if (recorder_) disconnect(recorder_, nullptr, this, nullptr);
    if (pilot_) disconnect(pilot_, nullptr, this, nullptr);
    recorder_ = recorder;
    pilot_ = pilot;
    if (recorder_) {
        using R = app::RecorderController;
        // The level changes ten times a second and only the waveform shows it: it has a signal of
        // its own, so that it does not re-evaluate every other binding of the live side.
        connect(recorder_, &R::levelsChanged, this, &RecorderFollower::levelChanged);
        for (auto signal : {&R::phaseChanged, &R::nowChanged, &R::languageBadgeChanged,
                            &R::microphoneNoteChanged, &R::resumeWindowChanged, &R::currentMeetingChanged,
                            &R::liveProviderChanged, &R::meetingTitleChanged, &R::meetingNotesChanged})
            connect(recorder_, signal, this, &RecorderFollower::sourcesChanged);
    }
    if (pilot_) connect(pilot_, &MeetingPilot::pilotChanged, this, &RecorderFollower::sourcesChanged);
    sourcesChanged();
}

bool RecorderFollower::isRecording() const {
    return recorder_ && recorder_->phaseKind() == app::RecorderController::PhaseKind::recording;
}

} // namespace livepage
