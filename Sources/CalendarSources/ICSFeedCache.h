#pragma once

#include "CalendarSources/CalendarEvent.h"
#include "CalendarSources/ICSCalendar.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace calendarsources {

// Feeds kept read and expanded between lookups: a feed text asked again is neither parsed nor
// expanded again while the period asked lies within the stretch expanded last (the period and a
// day on either side). Answers exactly what ICSCalendar::events gives for each text. Thread-safe
// (one caller at a time); meant for a worker thread, as a first expansion of a long series is slow.
class ICSFeedCache {
public:
    // How far an expansion reaches beyond the period asked, so that the next lookups of the same
    // day are answered from it.
    static constexpr qint64 spareSeconds = 86400;

    // The events of every text in the period, in the order of the texts, as ICSCalendar::events
    // gives them. Afterwards only these texts are kept: a removed link or a changed feed is forgotten.
    // `overBudget`, when given, is set to one flag per text: whether its expansion spent the feed's
    // budget of instants or cut a series at its limit of periods, so that occurrences are missing.
    QList<CalendarEvent> events(const QStringList& texts, const QDateTime& from, const QDateTime& to,
                                const QSet<QString>& selfEmails, QList<bool>* overBudget = nullptr);

    // How many feeds were parsed and how many expansions were made so far.
    int parseCount() const;
    int expansionCount() const;

private:
    struct Feed {
        QList<ICSCalendar::RawEvent> raw;
        bool expanded = false;
        bool overBudget = false;
        QDateTime from;
        QDateTime to;
        // The occurrences of [from, to), nobody taken out of the invitees.
        QList<CalendarEvent> occurrences;
    };

    QList<CalendarEvent> eventsOf(Feed& feed, const QDateTime& from, const QDateTime& to,
                                  const QSet<QString>& selfEmails);

    mutable std::mutex mutex_;
    QHash<QString, std::shared_ptr<Feed>> feeds_;
    int parses_ = 0;
    int expansions_ = 0;
};

} // namespace calendarsources
