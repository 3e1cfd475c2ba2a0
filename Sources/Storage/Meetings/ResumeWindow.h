#pragma once

#include <QDateTime>
#include <QUuid>

namespace storage {

// The short time after a recording stopped in which the same meeting may still be continued.
// A plain value, never stored; the recording controller keeps its current one. The window runs
// while an instant is strictly before the deadline: the deadline itself is already past.
class ResumeWindow {
public:
    enum class State { open, expired, resumed };

    // Every window the recording controller opens lasts this long, in seconds.
    static constexpr double defaultDuration = 10.0;

    ResumeWindow(const QUuid& meetingId, const QDateTime& stoppedAt, double duration)
        : meetingId_(meetingId), stoppedAt_(stoppedAt), duration_(duration) {}

    const QUuid& meetingId() const { return meetingId_; }
    const QDateTime& stoppedAt() const { return stoppedAt_; }
    double duration() const { return duration_; }
    // stoppedAt plus duration (to the millisecond).
    QDateTime deadline() const;

    // resumed once continued, whatever the instant; else open before the deadline, expired after.
    State state(const QDateTime& at) const;
    // Seconds left before the deadline (more than `duration` before stoppedAt); 0 once expired
    // or resumed.
    double remaining(const QDateTime& at) const;
    // Accepts one continuation before the deadline and marks the window resumed; false, changing
    // nothing, when it was resumed already or the deadline has come.
    bool resume(const QDateTime& at);

    // All four fields, the resumed mark included.
    bool operator==(const ResumeWindow&) const = default;

private:
    // Seconds from stoppedAt to `at` (negative before it).
    double elapsed(const QDateTime& at) const;
    bool running(const QDateTime& at) const { return elapsed(at) < duration_; }

    QUuid meetingId_;
    QDateTime stoppedAt_;
    double duration_;
    bool resumed_ = false;
};

} // namespace storage
