#include "CalendarSources/ICSCalendar.h"

#include "Support/TextTrimming.h"

#include <QHash>
#include <algorithm>

namespace calendarsources::ICSCalendar {

namespace {

// Two instants closer than this name the same occurrence.
constexpr qint64 sameOccurrenceMilliseconds = 60'000;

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

void addExdates(const Property& property, RawEvent& event) {
    for (const QString& piece : property.value.split(u',', Qt::SkipEmptyParts)) {
        if (std::optional<DateValue> read = date(Property{property.name, property.parameters, piece}))
            event.exdates.append(read->instant);
    }
}

bool isNear(const QDateTime& a, const QDateTime& b) {
    return std::abs(a.msecsTo(b)) < sameOccurrenceMilliseconds;
}

} // namespace

QStringList unfold(const QString& text) {
    QString normal = text;
    normal.replace(u"\r\n"_qs, u"\n"_qs);
    normal.replace(u'\r', u'\n');
    QStringList lines;
    for (const QString& line : normal.split(u'\n')) {
        if (!lines.isEmpty() && !line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
            lines.last().append(QStringView(line).mid(1));
        else
            lines.append(line);
    }
    return lines;
}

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
        if (equals <= 0 || equals == piece.size() - 1)
            continue;
        property.parameters.insert(piece.left(equals).toString().toUpper(), piece.mid(equals + 1).toString());
    }
    return property;
}

void apply(const Property& property, RawEvent& event, QStringList& links) {
    const QString& name = property.name;
    if (name == u"UID") {
        event.uid = property.value;
    } else if (name == u"SUMMARY") {
        event.summary = unescape(property.value).trimmed();
    } else if (name == u"DTSTART") {
        if (std::optional<DateValue> read = date(property)) {
            event.start = read->instant;
            event.isAllDay = read->isDateOnly;
            event.timeZone = read->timeZone;
        }
    } else if (name == u"DTEND") {
        const std::optional<DateValue> read = date(property);
        event.end = read ? std::optional(read->instant) : std::nullopt;
    } else if (name == u"DURATION") {
        event.duration = duration(property.value);
    } else if (name == u"RRULE") {
        event.rule = RecurrenceRule::fromText(property.value);
    } else if (name == u"EXDATE") {
        addExdates(property, event);
    } else if (name == u"RECURRENCE-ID") {
        const std::optional<DateValue> read = date(property);
        event.recurrenceId = read ? std::optional(read->instant) : std::nullopt;
    } else if (name == u"STATUS") {
        event.cancelled = property.value.toUpper() == u"CANCELLED";
    } else if (name == u"ATTENDEE" || name == u"ORGANIZER") {
        addInvitee(property, event);
    } else if (name == u"X-MICROSOFT-SKYPETEAMSMEETINGURL" || name == u"X-GOOGLE-CONFERENCE" || name == u"URL") {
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
    for (const QString& line : unfold(text)) {
        const std::optional<Property> property = parse(line);
        if (!property)
            continue;
        const bool isBegin = property->name == u"BEGIN";
        const bool isEnd = property->name == u"END";
        const bool namesEvent = property->value.toUpper() == u"VEVENT";
        if (isBegin && namesEvent) {
            current = RawEvent{};
            links.clear();
            depth = 0;
        } else if (isEnd && namesEvent) {
            if (current) {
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
            ++depth;
        } else if (isEnd) {
            --depth;
        } else if (depth == 0) {
            apply(*property, *current, links);
        }
    }
    return result;
}

QList<CalendarEvent> events(const QString& text, const QDateTime& from, const QDateTime& to,
                            const QSet<QString>& selfEmails) {
    return events(rawEvents(text), from, to, selfEmails);
}

QList<CalendarEvent> events(const QList<RawEvent>& raw, const QDateTime& from, const QDateTime& to,
                            const QSet<QString>& selfEmails) {
    QHash<QString, QList<QDateTime>> moved;
    QHash<QString, qsizetype> masters;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const RawEvent& event = raw.at(i);
        if (!event.uid)
            continue;
        if (event.recurrenceId)
            moved[*event.uid].append(*event.recurrenceId);
        else if (!masters.contains(*event.uid))
            masters.insert(*event.uid, i);
    }

    QList<CalendarEvent> produced;
    for (RawEvent event : raw) {
        if (event.recurrenceId && event.uid && masters.contains(*event.uid)) {
            const RawEvent& master = raw.at(masters.value(*event.uid));
            if (event.invitees.isEmpty())
                event.invitees = master.invitees;
            if (!event.joinURL)
                event.joinURL = master.joinURL;
        }
        if (!event.start)
            continue;
        double lengthSeconds = 0;
        if (event.end)
            lengthSeconds = event.start->msecsTo(*event.end) / 1000.0;
        else if (event.duration)
            lengthSeconds = *event.duration;
        else if (event.isAllDay)
            lengthSeconds = 86400;

        QList<QDateTime> starts;
        if (event.rule && !event.recurrenceId) {
            const QList<QDateTime> removed =
                event.exdates + (event.uid ? moved.value(*event.uid) : QList<QDateTime>());
            // An occurrence that starts before this has ended before the window.
            const QDateTime notBefore = from.addMSecs(-qint64(lengthSeconds * 1000));
            for (const QDateTime& occurrence : event.rule->occurrences(*event.start, event.timeZone, to, notBefore)) {
                const bool excluded = std::any_of(removed.begin(), removed.end(),
                                                  [&](const QDateTime& gone) { return isNear(gone, occurrence); });
                if (!excluded)
                    starts.append(occurrence);
            }
        } else {
            starts.append(*event.start);
        }

        QList<CalendarEvent::Invitee> invitees;
        for (const CalendarEvent::Invitee& invitee : std::as_const(event.invitees)) {
            if (!invitee.email || !selfEmails.contains(invitee.email->toLower()))
                invitees.append(invitee);
        }
        const qint64 lengthMs = qint64(lengthSeconds * 1000);
        for (const QDateTime& start : std::as_const(starts)) {
            const QDateTime end = start.addMSecs(lengthMs);
            if (start < to && end > from)
                produced.append(
                    CalendarEvent{event.summary, start, end, event.isAllDay, event.cancelled, invitees, event.joinURL});
        }
    }
    std::stable_sort(produced.begin(), produced.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return produced;
}

} // namespace calendarsources::ICSCalendar
