#pragma once

#include "Storage/Meetings/MeetingListItem.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace app::HistoryRowText {

// The texts of one history row. Pure; main thread (the formats cache their patterns).

// The title without white space and line breaks at both ends, "Meeting" when nothing is left;
// line breaks and other control characters inside become spaces, so the row keeps one line.
QString title(const QString& stored);

// Start time " Uhr", the duration when the meeting has ended, and the place (area › project),
// joined with " · ".
QString detail(const storage::MeetingListItem& item, const QLocale& locale = QLocale());

// A piece of a snippet: plain text, or a hit to emphasise.
struct Run {
    QString text;
    bool hit = false;
    bool operator==(const Run&) const = default;
};

// The snippet's runs with the hit marks taken out: each hit runs from a start mark to the next end
// mark, or to the end when none follows.
QList<Run> highlighted(const QString& snippet);

} // namespace app::HistoryRowText
