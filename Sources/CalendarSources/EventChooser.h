#pragma once

#include "CalendarSources/CalendarEvent.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace calendarsources {

// Picks the calendar event that most likely is the meeting starting at a moment. Pure; any thread.
namespace EventChooser {

// Of equal scores the earlier event in the list wins, so the caller's source order breaks ties.
std::optional<CalendarEvent> best(const QList<CalendarEvent>& events, const QDateTime& at,
                                  const std::optional<CallHint>& hint);
bool similar(const QString& a, const QString& b);
// Lower-cased, without diacritics, only letters, marks and digits.
QString normalized(const QString& text);

} // namespace EventChooser

} // namespace calendarsources
