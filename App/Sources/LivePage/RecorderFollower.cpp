#include "RecorderFollower.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveContext.h"
#include "LiveTexts.h"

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
        // The level changes up to ten times a second and only the waveform shows it; the clock
        // ticks twice a second and its text changes once. Each has a signal of its own, so that
        // they do not re-evaluate every other binding of the live side.
        connect(recorder_, &R::levelsChanged, this, &RecorderFollower::levelsMoved);
        connect(recorder_, &R::nowChanged, this, &RecorderFollower::clockMoved);
        // A new phase starts or ends the clock before the rest follows.
        connect(recorder_, &R::phaseChanged, this, &RecorderFollower::clockMoved);
        for (auto signal : {&R::phaseChanged, &R::languageBadgeChanged, &R::microphoneNoteChanged,
                            &R::resumeWindowChanged, &R::currentMeetingChanged, &R::liveProviderChanged,
                            &R::meetingTitleChanged, &R::meetingNotesChanged, &R::liveStatusChanged,
                            &R::unsavedTracksChanged, &R::lostTracksChanged, &R::unsavedEndsChanged})
            connect(recorder_, signal, this, &RecorderFollower::sourcesChanged);
    }
    if (pilot_) connect(pilot_, &MeetingPilot::pilotChanged, this, &RecorderFollower::sourcesChanged);
    clockMoved();
    sourcesChanged();
}

bool RecorderFollower::isRecording() const {
    return recorder_ && recorder_->phaseKind() == app::RecorderController::PhaseKind::recording;
}

double RecorderFollower::level() const {
    return recorder_ ? texts::captureLevel(recorder_->levels()) : 0;
}

void RecorderFollower::levelsMoved() {
    const double now = level();
    // Steps below what the waveforms draw are not announced, but reaching silence always is:
    // the waveforms rest only on a level of exactly nothing.
    if (announcedLevel_ && !texts::levelsLookDifferent(now, *announcedLevel_)) return;
    announcedLevel_ = now;
    emit levelChanged();
}

void RecorderFollower::clockMoved() {
    QString text = isRecording() ? texts::clock(texts::elapsedSeconds(recorder_->startedAt(), recorder_->now()))
                                 : QString();
    if (text == elapsed_) return;
    elapsed_ = std::move(text);
    emit elapsedChanged();
}

} // namespace livepage
