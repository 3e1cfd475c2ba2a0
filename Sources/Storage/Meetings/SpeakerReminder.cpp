/*
 * Picks the meetings whose speakers still await confirmation: waiting() passes each one through
 * isWaiting() with the header's bounds, then sorts those kept by their end.
 */
#include "Storage/Meetings/SpeakerReminder.h"

#include <algorithm>

namespace storage::SpeakerReminder {

bool isWaiting(const Meeting& meeting, const QDateTime& now, double after, double within) {
    if (meeting.status != Meeting::Status::finished) return false;
    if (meeting.deletedAt || meeting.speakersConfirmedAt || meeting.summaryMarkdown) return false;
    if (!meeting.endedAt) return false;
    // Fractions of a second survive, so with a lower bound of 600 an end 599.999 s ago is still
    // too early.
    const double elapsed = static_cast<double>(meeting.endedAt->msecsTo(now)) / 1000.0;
    return after <= elapsed && elapsed <= within;
}

QList<Meeting> waiting(const QList<Meeting>& meetings, const QDateTime& now) {
    QList<Meeting> result;
    for (const Meeting& meeting : meetings)
        if (isWaiting(meeting, now, after, within)) result.append(meeting);
    // Kept meetings all have an end; the guard keeps the order total all the same.
    std::stable_sort(result.begin(), result.end(), [](const Meeting& a, const Meeting& b) {
        // An entry without an end sorts first, and two without one compare equal.
        if (!a.endedAt || !b.endedAt) return !a.endedAt && b.endedAt;
        return *a.endedAt < *b.endedAt;
    });
    return result;
}

} // namespace storage::SpeakerReminder
