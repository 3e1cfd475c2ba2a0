/*
 * Answers event lookups from a map of parsed feeds keyed by their full text. events() finds or
 * parses a feed for each text, and eventsOf() expands it when the stored stretch does not cover
 * the period, then filters the occurrences. One mutex guards the map and both counters, so
 * eventsOf() relies on its caller holding it.
 */
#include "CalendarSources/ICSFeedCache.h"

namespace calendarsources {

QList<CalendarEvent> ICSFeedCache::events(const QStringList& texts, const QDateTime& from, const QDateTime& to,
                                          const QSet<QString>& selfEmails, QList<bool>* overBudget) {
    std::lock_guard lock(mutex_);
    if (overBudget)
        overBudget->clear();
    QHash<QString, std::shared_ptr<Feed>> kept;
    QList<CalendarEvent> gathered;
    for (const QString& text : texts) {
        // A text listed twice finds its feed in kept, so it is parsed once even when feeds_ does
        // not hold it yet.
        std::shared_ptr<Feed> feed = kept.value(text);
        if (!feed)
            feed = feeds_.value(text);
        if (!feed) {
            feed = std::make_shared<Feed>();
            feed->raw = ICSCalendar::rawEvents(text);
            ++parses_;
        }
        kept.insert(text, feed);
        gathered += eventsOf(*feed, from, to, selfEmails);
        if (overBudget)
            overBudget->append(feed->overBudget);
    }
    // Feeds not asked for in this call are dropped here.
    feeds_ = std::move(kept);
    return gathered;
}

QList<CalendarEvent> ICSFeedCache::eventsOf(Feed& feed, const QDateTime& from, const QDateTime& to,
                                            const QSet<QString>& selfEmails) {
    if (!feed.expanded || from < feed.from || to > feed.to) {
        feed.from = from.addSecs(-spareSeconds);
        feed.to = to.addSecs(spareSeconds);
        InstantBudget budget{ICSCalendar::feedInstantBudget};
        feed.occurrences = ICSCalendar::events(feed.raw, feed.from, feed.to, {}, &budget);
        feed.overBudget = budget.exhausted || budget.seriesCut;
        feed.expanded = true;
        ++expansions_;
    }
    // A series' occurrences up to `to` are the first of those up to a later end, and the
    // expansion is sorted by start: what overlaps the period comes out in the same order.
    QList<CalendarEvent> result;
    for (const CalendarEvent& occurrence : std::as_const(feed.occurrences)) {
        // Both bounds are strict: an event ending exactly at from, or starting exactly at to, is
        // left out.
        if (!(occurrence.start < to && occurrence.end > from))
            continue;
        CalendarEvent event = occurrence;
        // Invitees are removed from the copy, so the stored occurrences still serve a lookup with
        // other selfEmails. Matching needs lower-case addresses in the set.
        if (!selfEmails.isEmpty())
            event.invitees.removeIf([&](const CalendarEvent::Invitee& invitee) {
                return invitee.email && selfEmails.contains(invitee.email->toLower());
            });
        result.append(std::move(event));
    }
    return result;
}

int ICSFeedCache::parseCount() const {
    std::lock_guard lock(mutex_);
    return parses_;
}

int ICSFeedCache::expansionCount() const {
    std::lock_guard lock(mutex_);
    return expansions_;
}

} // namespace calendarsources
