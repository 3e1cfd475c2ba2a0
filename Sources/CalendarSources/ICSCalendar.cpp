/*
 * Turns iCalendar text into a sorted list of the events that touch a time window. rawEvents()
 * unfolds the text, parses the lines into properties, collects the feed's time zones and then
 * fills one RawEvent per VEVENT through apply(). events() picks the current version of each series
 * and of each moved occurrence, expands the series, takes out what was cancelled by date or moved,
 * and clips to the window. The zones must be complete before the first event is read, and the
 * masters must be known before overrides can be keyed. One budget is shared by the series expanded
 * in a call.
 */
#include "CalendarSources/ICSCalendar.h"

#include "Support/TextTrimming.h"

#include <QHash>
#include <algorithm>

namespace calendarsources::ICSCalendar {

namespace {

// An EXDATE closer than this to an occurrence removes it.
constexpr qint64 sameOccurrenceMilliseconds = 60'000;

// Rooms and equipment are not people and are left out. Without a CN the part of the address before
// the "@" serves as the name, and with neither the entry is dropped. An address already present,
// in whatever case, is not added again, so an organiser who is also an attendee appears once,
// under the name read first.
void addInvitee(const Property& property, RawEvent& event) {
    const QString cutype = property.parameters.value(u"CUTYPE"_qs).toUpper();
    if (cutype == u"ROOM" || cutype == u"RESOURCE")
        return;
    std::optional<QString> address;
    if (property.value.toLower().startsWith(u"mailto:"))
        address = property.value.mid(7);
    QString name = support::trimmedSpacesAndTabs(unescape(property.parameters.value(u"CN"_qs)));
    if (name.isEmpty() && address)
        name = address->section(u'@', 0, 0);
    if (name.isEmpty())
        return;
    if (address) {
        for (const CalendarEvent::Invitee& invitee : std::as_const(event.invitees)) {
            if (invitee.email && invitee.email->compare(*address, Qt::CaseInsensitive) == 0)
                return;
        }
    }
    event.invitees.append({name, address});
}

void addExdates(const Property& property, RawEvent& event, const FeedZones* zones) {
    // Each piece is read with the parameters of the whole property, so a TZID or VALUE given once
    // applies to the full list. An unreadable piece is skipped and the others still count.
    for (const QString& piece : property.value.split(u',', Qt::SkipEmptyParts)) {
        if (std::optional<DateValue> read = date(Property{property.name, property.parameters, piece}, zones))
            event.exdates.append(read->instant);
    }
}

// An item is a plain start or a start and a tail parted by a slash. The tail is a length if it
// begins with P or a sign, otherwise an end: "20240105T090000Z/PT30M" and
// "20240105T090000Z/20240105T093000Z" both give 1800 seconds. An item whose tail cannot be read is
// dropped whole, not kept with the length of the series.
void addRecurrenceDates(const Property& property, RawEvent& event, const FeedZones* zones) {
    Property piece{property.name, property.parameters, {}};
    const bool periods = piece.parameters.value(u"VALUE"_qs).toUpper() == u"PERIOD";
    // The pieces handed to date() are single dates, not periods, so the PERIOD type must not go
    // along with them.
    if (periods)
        piece.parameters.remove(u"VALUE"_qs);
    for (const QString& item : property.value.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype slash = item.indexOf(u'/');
        if (periods && slash < 0)
            continue;
        piece.value = slash < 0 ? item : item.left(slash);
        const std::optional<DateValue> begin = date(piece, zones);
        if (!begin)
            continue;
        RecurrenceDate extra{begin->instant, std::nullopt};
        if (slash >= 0) {
            // A period: its end or its length.
            const QString tail = item.mid(slash + 1).trimmed();
            if (tail.startsWith(u'P') || tail.startsWith(u'+') || tail.startsWith(u'-')) {
                if (const std::optional<double> length = duration(tail))
                    extra.lengthSeconds = qint64(*length);
            } else if (const std::optional<DateValue> end = date(Property{piece.name, piece.parameters, tail}, zones)) {
                extra.lengthSeconds = begin->instant.secsTo(end->instant);
            }
            if (!extra.lengthSeconds)
                continue;
        }
        event.rdates.append(extra);
    }
}

} // namespace

QStringList unfold(const QString& text) {
    QString normal = text;
    // The pair has to go first; replacing the lone carriage return before it would turn each CRLF
    // into two line breaks.
    normal.replace(u"\r\n"_qs, u"\n"_qs);
    normal.replace(u'\r', u'\n');
    QStringList lines;
    for (const QString& line : normal.split(u'\n')) {
        // A line that starts with a space or tab continues the one before. Only that one character
        // is removed, so further blanks stay part of the value.
        if (!lines.isEmpty() && !line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
            lines.last().append(QStringView(line).mid(1));
        else
            lines.append(line);
    }
    return lines;
}

// Splits NAME;PARAM=value:value at the first colon outside double quotes, so a quoted parameter
// may itself contain colons and semicolons. The quotes are dropped from the parameters. The value
// stays as written; unescaping is left to the callers, because it suits text but not dates or
// lists. Names are upper-cased for the exact comparisons made later.
std::optional<Property> parse(const QString& line) {
    if (line.isEmpty())
        return std::nullopt;
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (ch == u'"')
            quoted = !quoted;
        else if (ch == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return std::nullopt;

    QStringList pieces{QString()};
    quoted = false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar ch = line.at(i);
        if (ch == u'"')
            quoted = !quoted;
        else if (ch == u';' && !quoted)
            pieces.append(QString());
        else
            pieces.last().append(ch);
    }
    Property property;
    property.name = pieces.first().toUpper();
    if (property.name.isEmpty())
        return std::nullopt;
    property.value = line.mid(colon + 1);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QStringView piece = pieces.at(i);
        while (piece.startsWith(u'='))
            piece = piece.mid(1);
        const qsizetype equals = piece.indexOf(u'=');
        // A parameter without a name or a value is left out, so looking it up gives the same empty
        // string as one that was not written. Only the first equals sign divides; later ones
        // belong to the value.
        if (equals <= 0 || equals == piece.size() - 1)
            continue;
        property.parameters.insert(piece.left(equals).toString().toUpper(), piece.mid(equals + 1).toString());
    }
    return property;
}

// Writes one property into the event. A repeated single-valued property replaces the earlier one,
// while invitees, EXDATE and RDATE add up. Call links are not resolved here but gathered as
// candidate texts, since their order of preference is known only once the whole event has been
// read.
void apply(const Property& property, RawEvent& event, QStringList& links, const FeedZones* zones) {
    const QString& name = property.name;
    if (name == u"UID") {
        event.uid = property.value;
    } else if (name == u"SUMMARY") {
        event.summary = unescape(property.value).trimmed();
    } else if (name == u"DTSTART") {
        if (std::optional<DateValue> read = date(property, zones)) {
            event.start = read->instant;
            event.isAllDay = read->isDateOnly;
            event.timeZone = read->timeZone;
        }
    } else if (name == u"DTEND") {
        const std::optional<DateValue> read = date(property, zones);
        // An unreadable DTEND clears the field, so that the length then comes from DURATION or the
        // default.
        event.end = read ? std::optional(read->instant) : std::nullopt;
    } else if (name == u"DURATION") {
        event.duration = duration(property.value);
    } else if (name == u"RRULE") {
        event.rule = RecurrenceRule::fromText(property.value);
    } else if (name == u"EXDATE") {
        addExdates(property, event, zones);
    } else if (name == u"RDATE") {
        addRecurrenceDates(property, event, zones);
    } else if (name == u"RECURRENCE-ID") {
        const std::optional<DateValue> read = date(property, zones);
        event.recurrenceId = read ? std::optional(read->instant) : std::nullopt;
        // The written form is kept beside the instant because the zone and the all-day nature of
        // the series may be unknown at this point; overrideKey() reads it again once the master is
        // found.
        event.recurrenceIdProperty = read ? std::optional(property) : std::nullopt;
    } else if (name == u"SEQUENCE") {
        bool ok = false;
        const qint64 sequence = property.value.trimmed().toLongLong(&ok);
        event.sequence = ok ? sequence : 0;
    } else if (name == u"DTSTAMP") {
        const std::optional<DateValue> read = date(property);
        event.stamp = read ? std::optional(read->instant) : std::nullopt;
    } else if (name == u"STATUS") {
        event.cancelled = property.value.toUpper() == u"CANCELLED";
    } else if (name == u"ATTENDEE" || name == u"ORGANIZER") {
        // The answer is stored before addInvitee() runs, so it is there even for an entry which
        // that function leaves out.
        if (name == u"ATTENDEE" && property.value.toLower().startsWith(u"mailto:"))
            event.answers.insert(property.value.mid(7).trimmed().toLower(),
                                 property.parameters.value(u"PARTSTAT"_qs).toUpper());
        addInvitee(property, event);
    } else if (name == u"X-MICROSOFT-SKYPETEAMSMEETINGURL" || name == u"X-GOOGLE-CONFERENCE" || name == u"URL") {
        // Dedicated link properties go to the front and free text to the back, so a link in the
        // notes is used only when these hold no call link.
        links.prepend(property.value);
    } else if (name == u"LOCATION" || name == u"DESCRIPTION") {
        links.append(unescape(property.value));
    }
}

QList<RawEvent> rawEvents(const QString& text) {
    QList<RawEvent> result;
    std::optional<RawEvent> current;
    int depth = 0;
    QStringList links;
    QList<Property> properties;
    for (const QString& line : unfold(text)) {
        if (std::optional<Property> property = parse(line))
            properties.append(std::move(*property));
    }
    // The feed's own zones first: a VTIMEZONE block may follow the events that name it.
    auto zones = std::make_shared<FeedZones>();
    // One allowance for the whole feed, handed to feedZone() for block after block.
    qint64 zoneChangesLeft = feedZoneChangeBudget;
    std::optional<QList<Property>> block;
    for (const Property& property : std::as_const(properties)) {
        const bool begin = property.name == u"BEGIN";
        const bool end = property.name == u"END";
        const QString value = property.value.trimmed().toUpper();
        // The block takes in its own BEGIN and END lines and the components nested between them.
        // One that is not closed before the text ends defines no zone.
        if (begin && value == u"VTIMEZONE")
            block = QList<Property>{};
        if (block)
            block->append(property);
        if (end && value == u"VTIMEZONE" && block) {
            if (std::shared_ptr<const FeedZone> zone = feedZone(*block, zoneChangesLeft))
                zones->insert(QString::fromUtf8(zone->id), zone);
            block.reset();
        }
    }
    std::shared_ptr<const FeedZones> sharedZones = zones->isEmpty() ? nullptr : std::move(zones);
    for (const Property& line : std::as_const(properties)) {
        const std::optional<Property> property = line;
        const bool isBegin = property->name == u"BEGIN";
        const bool isEnd = property->name == u"END";
        const bool namesEvent = property->value.toUpper() == u"VEVENT";
        if (isBegin && namesEvent) {
            current = RawEvent{};
            current->zones = sharedZones;
            links.clear();
            depth = 0;
        } else if (isEnd && namesEvent) {
            if (current) {
                // The first candidate that contains a recognised call link wins; the rest are not
                // looked at.
                for (const QString& candidate : std::as_const(links)) {
                    if (candidate.isEmpty())
                        continue;
                    if (std::optional<QUrl> link = joinURL(candidate)) {
                        current->joinURL = link;
                        break;
                    }
                }
                result.append(std::move(*current));
                current.reset();
            }
        } else if (!current) {
            continue;
        } else if (isBegin) {
            // Counts components nested in the event, such as an alarm. Their properties are passed
            // over while depth is above zero; otherwise an alarm's DURATION or DESCRIPTION would
            // be taken for the event's own.
            ++depth;
        } else if (isEnd) {
            --depth;
        } else if (depth == 0) {
            apply(*property, *current, links, sharedZones.get());
        }
    }
    return result;
}

QList<CalendarEvent> events(const QString& text, const QDateTime& from, const QDateTime& to,
                            const QSet<QString>& selfEmails) {
    return events(rawEvents(text), from, to, selfEmails);
}

namespace {

// Of two versions of one event, whether `candidate` supersedes `kept`: a higher SEQUENCE, then a
// later DTSTAMP.
bool supersedes(const RawEvent& candidate, const RawEvent& kept, bool tieGoesToCandidate) {
    if (candidate.sequence != kept.sequence)
        return candidate.sequence > kept.sequence;
    // A missing stamp becomes an invalid QDateTime, which compares equal to another invalid one
    // and earlier than any valid one, so a stamped version beats an unstamped one.
    const QDateTime candidateStamp = candidate.stamp.value_or(QDateTime());
    const QDateTime keptStamp = kept.stamp.value_or(QDateTime());
    if (candidateStamp != keptStamp)
        return candidateStamp > keptStamp;
    return tieGoesToCandidate;
}

// The original start an override names, read in its series' zone when it names none, as a day for
// an all-day series (or when it is a date itself) and as a second otherwise.
struct OccurrenceKey {
    // Set when value is a Julian day number; otherwise value is in seconds since the epoch. As
    // part of the equality it keeps the two kinds of number apart.
    bool isDay = false;
    qint64 value = 0;
    bool operator==(const OccurrenceKey&) const = default;
};

size_t qHash(const OccurrenceKey& key, size_t seed = 0) {
    return ::qHash(std::pair(key.isDay, key.value), seed);
}

// Gives the key under which an override is matched to an occurrence of its series. With a master
// in Europe/Berlin, a RECURRENCE-ID of 20240105T090000 without a zone is read as 09:00 there,
// which is 08:00 UTC. A trailing Z or a TZID of its own takes precedence over the master's zone.
// In an all-day series only the day counts, even if the override gives a time.
std::optional<OccurrenceKey> overrideKey(const RawEvent& override, const RawEvent* master) {
    if (!override.recurrenceIdProperty)
        return std::nullopt;
    Property written = *override.recurrenceIdProperty;
    const bool utc = support::trimmedBlanks(written.value).endsWith(u'Z');
    if (master && !utc && !written.parameters.contains(u"TZID"_qs))
        written.parameters.insert(u"TZID"_qs, QString::fromUtf8(master->timeZone.id()));
    const std::optional<DateValue> read = date(written, override.zones.get());
    if (!read)
        return std::nullopt;
    if (read->isDateOnly || (master && master->isAllDay))
        return OccurrenceKey{true, read->timeZone.wallClock(read->instant).date().toJulianDay()};
    return OccurrenceKey{false, read->instant.toSecsSinceEpoch()};
}

} // namespace

QList<CalendarEvent> events(const QList<RawEvent>& raw, const QDateTime& from, const QDateTime& to,
                            const QSet<QString>& selfEmails, InstantBudget* budget) {
    InstantBudget ownBudget{feedInstantBudget};
    if (!budget)
        budget = &ownBudget;
    // One master per UID: the latest version of the series.
    QHash<QString, qsizetype> masters;
    // Overrides and events without a UID are passed by: the first are handled below, the second
    // stand alone. On a full tie the version that comes first in the feed stays.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const RawEvent& event = raw.at(i);
        if (!event.uid || event.recurrenceId)
            continue;
        const auto found = masters.constFind(*event.uid);
        if (found == masters.cend() || supersedes(event, raw.at(*found), false))
            masters.insert(*event.uid, i);
    }
    auto masterOf = [&](const RawEvent& event) -> const RawEvent* {
        if (!event.uid)
            return nullptr;
        const auto found = masters.constFind(*event.uid);
        return found == masters.cend() ? nullptr : &raw.at(*found);
    };
    // One override per occurrence: a later version of the same RECURRENCE-ID replaces the earlier.
    QHash<QString, QHash<OccurrenceKey, qsizetype>> overrides;
    // Needs the finished master table, since the key depends on the zone of the series. On a full
    // tie the version that comes last in the feed wins here, unlike for masters.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const RawEvent& event = raw.at(i);
        if (!event.uid || !event.recurrenceId)
            continue;
        const std::optional<OccurrenceKey> key = overrideKey(event, masterOf(event));
        if (!key)
            continue;
        QHash<OccurrenceKey, qsizetype>& ofSeries = overrides[*event.uid];
        const auto found = ofSeries.constFind(*key);
        if (found == ofSeries.cend() || supersedes(event, raw.at(*found), true))
            ofSeries.insert(*key, i);
    }

    QList<CalendarEvent> produced;
    for (qsizetype index = 0; index < raw.size(); ++index) {
        // A copy, because an override may be filled in from its master below while raw stays
        // unchanged.
        RawEvent event = raw.at(index);
        const RawEvent* master = masterOf(event);
        // Identity of the list element, not equality, decides: each version of a series other than
        // the chosen one is skipped, even an exact duplicate.
        if (event.uid && !event.recurrenceId && master != &raw.at(index))
            continue;
        const QHash<OccurrenceKey, qsizetype> movedHere =
            event.uid ? overrides.value(*event.uid) : QHash<OccurrenceKey, qsizetype>();
        if (event.recurrenceId && event.uid) {
            // An override that lost to a newer version of the same occurrence is skipped. The
            // default of index lets one without an entry pass.
            if (const std::optional<OccurrenceKey> key = overrideKey(event, master);
                key && movedHere.value(*key, index) != index)
                continue;
            if (master) {
                // A moved occurrence often states only what changed, so invitees and the link are
                // taken from the series when it has none. Its start and title are its own.
                if (event.invitees.isEmpty())
                    event.invitees = master->invitees;
                if (!event.joinURL)
                    event.joinURL = master->joinURL;
            }
        }
        if (!event.start)
            continue;
        // DTEND comes before DURATION, and an all-day event with neither lasts 86400 seconds. A
        // timed event with neither has length zero and ends as it starts.
        double lengthSeconds = 0;
        if (event.end)
            lengthSeconds = event.start->msecsTo(*event.end) / 1000.0;
        else if (event.duration)
            lengthSeconds = *event.duration;
        else if (event.isAllDay)
            lengthSeconds = 86400;
        const qint64 lengthMs = qint64(lengthSeconds * 1000);

        // Each start with its length.
        QList<std::pair<QDateTime, qint64>> starts;
        // An override stands for exactly one occurrence, at its new start. Rule, extra dates and
        // exclusions apply only to the other branch.
        if (event.recurrenceId) {
            starts.append({*event.start, lengthMs});
        } else {
            QList<QDateTime> series;
            if (event.rule) {
                // An occurrence that starts before this has ended before the window.
                const QDateTime notBefore = from.addMSecs(-std::max<qint64>(lengthMs, 0));
                series = event.rule->occurrences(*event.start, event.timeZone, to, notBefore, budget);
            } else {
                series.append(*event.start);
            }
            // Keeps an RDATE that repeats an occurrence of the rule, the start itself or another
            // RDATE from producing the event twice.
            QSet<qint64> seen;
            for (const QDateTime& occurrence : std::as_const(series)) {
                seen.insert(occurrence.toMSecsSinceEpoch());
                starts.append({occurrence, lengthMs});
            }
            for (const RecurrenceDate& extra : std::as_const(event.rdates)) {
                // Extra dates are charged to the same budget as the rule. Once it is spent the
                // remaining ones are left out.
                if (!budget->take())
                    break;
                if (seen.contains(extra.start.toMSecsSinceEpoch()))
                    continue;
                seen.insert(extra.start.toMSecsSinceEpoch());
                starts.append({extra.start, extra.lengthSeconds ? *extra.lengthSeconds * 1000 : lengthMs});
            }
            QList<qint64> gone;
            for (const QDateTime& exdate : std::as_const(event.exdates))
                gone.append(exdate.toMSecsSinceEpoch());
            // The binary search below relies on this order.
            std::sort(gone.begin(), gone.end());
            starts.removeIf([&](const std::pair<QDateTime, qint64>& occurrence) {
                const QDateTime& at = occurrence.first;
                // The nearest EXDATE at or after the instant less the tolerance.
                const qint64 ms = at.toMSecsSinceEpoch();
                // Both limits are exclusive, so a difference of up to 59,999 ms matches. For an
                // occurrence at 09:00:00 an EXDATE at 09:00:30 removes it and one at 09:01:00 does
                // not.
                const auto near = std::lower_bound(gone.begin(), gone.end(), ms - sameOccurrenceMilliseconds + 1);
                if (near != gone.end() && *near < ms + sameOccurrenceMilliseconds)
                    return true;
                if (movedHere.isEmpty())
                    return false;
                // The overrides of a series may be keyed by day or by second, so both forms are
                // tried. The occurrence goes from the series here, and the override supplies its
                // replacement when its own entry in raw is reached.
                const OccurrenceKey asDay{true, event.timeZone.wallClock(at).date().toJulianDay()};
                return movedHere.contains(asDay) || movedHere.contains(OccurrenceKey{false, at.toSecsSinceEpoch()});
            });
        }

        QList<CalendarEvent::Invitee> invitees;
        for (const CalendarEvent::Invitee& invitee : std::as_const(event.invitees)) {
            // An invitee without an address cannot be recognised as the user and stays in the
            // list.
            if (!invitee.email || !selfEmails.contains(invitee.email->toLower()))
                invitees.append(invitee);
        }
        for (const auto& [start, length] : std::as_const(starts)) {
            const QDateTime end = start.addMSecs(length);
            // Events that merely touch the window are out: one ending exactly at from or starting
            // exactly at to. The cancelled flag lands in isDeclined, which makes
            // EventChooser::best() pass over a cancelled event.
            if (start < to && end > from)
                produced.append(
                    CalendarEvent{event.summary, start, end, event.isAllDay, event.cancelled, invitees, event.joinURL});
        }
    }
    // The stable sort keeps events with equal starts in feed order, which matters because
    // EventChooser::best() settles equal scores by position.
    std::stable_sort(produced.begin(), produced.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return produced;
}

} // namespace calendarsources::ICSCalendar
