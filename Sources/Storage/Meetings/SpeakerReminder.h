#pragma once

#include "Storage/Meetings/MeetingRecords.h"

#include <QDateTime>
#include <QList>

namespace storage {

// Which finished meetings still wait for their speakers to be confirmed before a summary can be
// written, so the sidebar can remind the user. Pure; never fails; any thread.
namespace SpeakerReminder {

// The bounds the sidebar uses, in seconds after the meeting's end: not before ten minutes, not
// after a week.
inline constexpr double after = 600;
inline constexpr double within = 604800;

// Finished, not in the trash, speakers not confirmed, no summary, ended, and
// after <= now - endedAt <= within (both bounds inclusive; a meeting ending in the future never
// waits).
bool isWaiting(const Meeting& meeting, const QDateTime& now, double after, double within);

// The waiting meetings of `meetings` with the bounds above, the one that ended longest ago first;
// equal ends keep their input order.
QList<Meeting> waiting(const QList<Meeting>& meetings, const QDateTime& now);

} // namespace SpeakerReminder
} // namespace storage
