#pragma once

#include "CalendarSources/CalendarEvent.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace calendarsources {

// One window of a running application: its title and the application's bundle identifier.
struct MeetingWindow {
    QString title;
    QString bundleID;
};

// What the window titles of a running call say about it. Pure; any thread.
namespace MeetingWindowTitle {

struct Result {
    std::optional<QString> title;
    CallProvider provider = CallProvider::meet;
    std::optional<QString> meetCode;
    bool operator==(const Result&) const = default;
};

// The endings browsers add to a tab's title, in the order they are cut.
const QList<QString>& browserSuffixes();
// Titles Teams shows for its own pages rather than for a meeting.
const QSet<QString>& teamsPages();

std::optional<CallHint> hint(const QList<MeetingWindow>& windows);
std::optional<Result> parse(const QString& title, const QString& bundleID);
std::optional<Result> teams(const QString& text);
// Three pieces of 3, 4 and 3 ASCII letters joined by "-"; the case is kept.
bool isMeetCode(const QString& text);

} // namespace MeetingWindowTitle

} // namespace calendarsources
