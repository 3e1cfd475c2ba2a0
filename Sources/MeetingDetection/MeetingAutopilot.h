#pragma once

#include "MeetingDetection/MeetingDetector.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace meetingdetection {

// What to do about detected meetings: a plain value without side effects. Its owner feeds it the
// detector's events, a tick per poll, the user's answers and signs of a new call, and carries out
// the actions it returns.
class MeetingAutopilot {
public:
    enum class Mode { off, ask, automatic };
    enum class Recorder { idle, busy, recording };
    struct Action {
        enum class Kind { start, stop, switchTo };
        Kind kind;
        MeetingApp app;
        bool operator==(const Action&) const = default;
    };
    using Actions = QList<Action>;

    Actions handle(const MeetingDetector::Event& event, Recorder recorder, Mode mode);
    Actions tick(Recorder recorder, const std::optional<MeetingApp>& activeApp, Mode mode);

    std::optional<MeetingApp> acceptHint();
    void dismissHint();
    Actions acceptSwitch();
    void declineSwitch();
    void newCall(const MeetingApp& app, Recorder recorder);

    // A calendar event that began during the recording, more than 2 minutes after its start and
    // less than 10 minutes ago.
    static bool calendarSaysNewCall(const QDateTime& eventStart, const QDateTime& recordingStart, const QDateTime& now);
    // A meeting-window title that differs from the call's first one and was read twice in a row.
    static bool windowSaysNewCall(const std::optional<QString>& first, const std::optional<QString>& previous,
                                  const std::optional<QString>& current);

    const std::optional<MeetingApp>& hint() const { return hint_; }
    const std::optional<MeetingApp>& switchOffer() const { return switchOffer_; }
    const std::optional<MeetingApp>& recordingFor() const { return recordingFor_; }
    const std::optional<MeetingApp>& pendingStart() const { return pendingStart_; }

    bool operator==(const MeetingAutopilot&) const = default;

private:
    Actions started(const MeetingApp& app, Recorder recorder, Mode mode);

    std::optional<MeetingApp> hint_;
    std::optional<MeetingApp> switchOffer_;
    std::optional<MeetingApp> recordingFor_;
    std::optional<MeetingApp> pendingStart_;
};

} // namespace meetingdetection
