#pragma once

#include "CalendarSources/CalendarEvent.h"
#include "CalendarSources/ICSValues.h"
#include "CalendarSources/RecurrenceRule.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The iCalendar reader: the events of a feed text that fall into a window, series expanded,
// exceptions and moved occurrences applied, the user taken out of the invitees. Never fails;
// what it cannot read is skipped. Pure; any thread.
namespace calendarsources::ICSCalendar {

// An extra date of a series (RDATE): a date, a date-time, or a period with its own length.
struct RecurrenceDate {
    QDateTime start;
    std::optional<qint64> lengthSeconds;
    bool operator==(const RecurrenceDate&) const = default;
};

// What one feed's expansion may generate, over all its series.
constexpr qint64 feedInstantBudget = 200'000;
// How many changes of offset the zones a feed defines may work out between them.
constexpr qint64 feedZoneChangeBudget = 50'000;

struct RawEvent {
    std::optional<QString> uid;
    QString summary;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<double> duration;
    bool isAllDay = false;
    Zone timeZone;
    std::optional<RecurrenceRule> rule;
    QList<QDateTime> exdates;
    QList<RecurrenceDate> rdates;
    std::optional<QDateTime> recurrenceId;
    // RECURRENCE-ID as written, read again in the zone and value type of its series.
    std::optional<Property> recurrenceIdProperty;
    qint64 sequence = 0;
    std::optional<QDateTime> stamp;
    bool cancelled = false;
    QList<CalendarEvent::Invitee> invitees;
    // Each ATTENDEE's answer (PARTSTAT, upper-cased) by its address in lower case.
    QHash<QString, QString> answers;
    std::optional<QUrl> joinURL;
    // The feed's own zones, for reading RECURRENCE-ID again.
    std::shared_ptr<const FeedZones> zones;
};

// `selfEmails` are the user's own addresses in lower case.
QList<CalendarEvent> events(const QString& text, const QDateTime& from, const QDateTime& to,
                            const QSet<QString>& selfEmails);
// The same over a feed already read by rawEvents(). The series' expansion is charged to `budget`
// (a fresh feedInstantBudget when none is given); once it is spent, later occurrences are missing
// and the budget says it is exhausted.
QList<CalendarEvent> events(const QList<RawEvent>& raw, const QDateTime& from, const QDateTime& to,
                            const QSet<QString>& selfEmails, InstantBudget* budget = nullptr);
QList<RawEvent> rawEvents(const QString& text);
QStringList unfold(const QString& text);
std::optional<Property> parse(const QString& line);
// `zones`: the feed's own VTIMEZONE zones.
void apply(const Property& property, RawEvent& event, QStringList& links, const FeedZones* zones = nullptr);

} // namespace calendarsources::ICSCalendar
