/*
 * Decides from detector events, regular ticks and the user's answers when a recording should
 * start, stop or move to another meeting. Four optional apps carry all memory between calls: a
 * hint to show, an offer to switch, the app the recording belongs to, and a start held back while
 * the recorder is busy. A held-back start is released by a later tick() that finds the recorder
 * idle.
 */
#include "MeetingDetection/MeetingAutopilot.h"

namespace meetingdetection {

using Action = MeetingAutopilot::Action;

MeetingAutopilot::Actions MeetingAutopilot::started(const MeetingApp& app, Recorder recorder, Mode mode) {
    switch (recorder) {
    case Recorder::idle:
        if (mode == Mode::ask) hint_ = app;
        if (mode == Mode::automatic) {
            recordingFor_ = app;
            return {Action{Action::Kind::start, app}};
        }
        return {};
    case Recorder::busy:
        if (mode != Mode::off) pendingStart_ = app;
        return {};
    case Recorder::recording:
        // A recording without an owner is claimed by the meeting, so that this meeting's end can
        // stop it later.
        if (!recordingFor_)
            recordingFor_ = app;
        else if (*recordingFor_ != app)
            switchOffer_ = app;
        return {};
    }
    return {};
}

MeetingAutopilot::Actions MeetingAutopilot::handle(const MeetingDetector::Event& event, Recorder recorder, Mode mode) {
    using Kind = MeetingDetector::Event::Kind;
    const MeetingApp& app = event.app;
    switch (event.kind) {
    case Kind::started:
        return started(app, recorder, mode);
    case Kind::other:
        if (recorder != Recorder::recording) return started(app, recorder, mode);
        if (recordingFor_)
            switchOffer_ = app;
        else
            recordingFor_ = app;
        return {};
    case Kind::ended:
        // An empty optional equals no app, so only entries naming the ended app are dropped. If A
        // is being recorded and B ends, B's offer goes and the recording runs on.
        if (hint_ == app) hint_.reset();
        if (switchOffer_ == app) switchOffer_.reset();
        if (pendingStart_ == app) pendingStart_.reset();
        if (recorder == Recorder::recording && recordingFor_ == app) {
            recordingFor_.reset();
            return {Action{Action::Kind::stop, app}};
        }
        return {};
    }
    return {};
}

MeetingAutopilot::Actions MeetingAutopilot::tick(Recorder recorder, const std::optional<MeetingApp>& activeApp, Mode mode) {
    switch (recorder) {
    case Recorder::idle:
        switchOffer_.reset();
        if (pendingStart_) {
            const MeetingApp waiting = *std::exchange(pendingStart_, std::nullopt);
            if (mode == Mode::automatic) {
                recordingFor_ = waiting;
                return {Action{Action::Kind::start, waiting}};
            }
            hint_ = waiting;
            return {};
        }
        // The owner noted with a start action survives idle ticks as long as some meeting is
        // active, so it is still there when the recorder reports recording.
        if (!activeApp) recordingFor_.reset();
        return {};
    case Recorder::busy:
        return {};
    case Recorder::recording:
        hint_.reset();
        if (!recordingFor_ && activeApp) recordingFor_ = activeApp;
        return {};
    }
    return {};
}

std::optional<MeetingApp> MeetingAutopilot::acceptHint() {
    if (!hint_) return std::nullopt;
    const MeetingApp app = *std::exchange(hint_, std::nullopt);
    recordingFor_ = app;
    return app;
}

void MeetingAutopilot::dismissHint() {
    hint_.reset();
}

MeetingAutopilot::Actions MeetingAutopilot::acceptSwitch() {
    if (!switchOffer_) return {};
    const MeetingApp app = *std::exchange(switchOffer_, std::nullopt);
    hint_.reset();
    // The owner changes at once, so a later end of the old app no longer matches and returns no
    // stop.
    recordingFor_ = app;
    return {Action{Action::Kind::switchTo, app}};
}

void MeetingAutopilot::declineSwitch() {
    switchOffer_.reset();
}

void MeetingAutopilot::newCall(const MeetingApp& app, Recorder recorder) {
    // The app may equal recordingFor_ here, which lets a second call in the same app be offered;
    // an open offer is kept.
    if (recorder == Recorder::recording && !switchOffer_) switchOffer_ = app;
}

bool MeetingAutopilot::calendarSaysNewCall(const QDateTime& eventStart, const QDateTime& recordingStart,
                                           const QDateTime& now) {
    return eventStart > recordingStart.addSecs(120) && eventStart <= now && eventStart.msecsTo(now) < 600'000;
}

bool MeetingAutopilot::windowSaysNewCall(const std::optional<QString>& first, const std::optional<QString>& previous,
                                         const std::optional<QString>& current) {
    // Titles A, B, B give true; A, A, B give false until B is read again.
    return first && previous && current && !current->isEmpty() && *current != *first && *current == *previous;
}

} // namespace meetingdetection
