#pragma once

#include "MeetingDetection/MeetingApp.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>

namespace meetingdetection {

// Turns successive snapshots of the microphone users into meeting events. A plain value: no clock
// and no timer; its owner passes the time of each snapshot. A start needs the same application to
// stay first for `startDelay`, an end needs the active one to stay away for `endGrace` (seconds).
class MeetingDetector {
public:
    struct Event {
        enum class Kind { started, ended, other };
        Kind kind;
        MeetingApp app;
        bool operator==(const Event&) const = default;
    };

    MeetingDetector(double startDelay, double endGrace) : startDelay(startDelay), endGrace(endGrace) {}

    // Advances by one snapshot of bundle identifiers taken at `now`.
    std::optional<Event> update(const QSet<QString>& inputUsers, const QDateTime& now);
    // Back to watching; keeps the delays and the ignore list.
    void reset();
    // Makes `app` the active application without an event.
    void adopt(const MeetingApp& app);

    const std::optional<MeetingApp>& active() const { return active_; }

    double startDelay;
    double endGrace;
    // Display names that are never detected (exact comparison).
    QSet<QString> ignored;

    // Ordinal order of display names by code points after canonical normalisation.
    static bool nameLess(const QString& a, const QString& b);

private:
    struct Since {
        MeetingApp app;
        QDateTime at;
    };
    std::optional<MeetingApp> active_;
    std::optional<Since> candidateSince_;
    std::optional<QDateTime> releasedAt_;
    std::optional<Since> otherSince_;
    std::optional<MeetingApp> announcedOther_;
};

} // namespace meetingdetection
