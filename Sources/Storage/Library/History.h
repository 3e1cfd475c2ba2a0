#pragma once

#include <QCalendar>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <optional>

namespace storage {

struct MeetingListItem;

// The filter of the history page. Meetings in the trash are never listed.
struct HistoryQuery {
    std::optional<QDateTime> from{}; // earliest start, inclusive
    std::optional<QDateTime> to{};   // end of the period, exclusive
    std::optional<QUuid> areaId{};   // ignored when projectId is given
    std::optional<QUuid> projectId{};
    std::optional<QUuid> tagId{};
    QString search{};                       // blank (spaces and tabs) means no search
    std::optional<bool> speakersAssigned{}; // speakers confirmed or a summary written

    bool operator==(const HistoryQuery&) const = default;
};

// A calendar month that holds meetings (outside the trash).
struct HistoryMonth {
    qint64 year = 0;
    qint64 month = 0; // the calendar's month number (1 to 12 in the Gregorian calendar)
    qint64 count = 0; // meetings that started in that month
    qint64 id() const { return year * 100 + month; }
    bool operator==(const HistoryMonth&) const = default;
};

size_t qHash(const HistoryMonth& month, size_t seed = 0);

// The MATCH patterns of the full-text search. The user's text is split into terms as FTS5's
// built-in "ascii" tokenizer splits a query: ASCII letters and digits and every non-ASCII
// character other than white space are term characters, white space (Unicode's, such as U+00A0
// or U+2009) and every other ASCII character separate, ASCII capitals are folded. Every pattern
// returned is one FTS5 accepts. Neither function touches the library. Any thread.
namespace SearchPattern {

// Each term as a prefix, all terms required: "Budget Q3-Plan" gives "budget* q3* plan*".
// Nothing when the text has no terms.
std::optional<QString> allPrefixes(const QString& text);

// The terms of all texts (joined with spaces) as alternatives: "budget OR plan". Nothing when
// they have no terms.
std::optional<QString> anyToken(const QStringList& texts);

// The terms the "ascii" tokenizer finds in `text` with its white space made plain spaces, in
// order.
QStringList terms(const QString& text);

} // namespace SearchPattern

} // namespace storage
