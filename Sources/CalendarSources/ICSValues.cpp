/*
 * Turns the text of iCalendar properties into instants, zones, offsets and durations. date() picks
 * a zone through zoneOf(), components() reads the digits into a wall-clock time, and instantOf()
 * maps that to a UTC instant using the zone's offsets. feedZone() builds the sorted table of
 * offset changes that Zone searches when the zone comes from the feed itself. Text that cannot be
 * read yields an empty optional or a null pointer, not an exception.
 */
#include "CalendarSources/ICSValues.h"

#include "CalendarSources/RecurrenceRule.h"
#include "Support/TextTrimming.h"

#include <QCalendar>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

namespace calendarsources::ICSCalendar {

namespace {

// The name is UTF-16 so that it compares with a QString directly; the identifier is plain bytes,
// as QTimeZone takes it.
struct WindowsZone {
    const char16_t* windowsName;
    const char* ianaId;
};

// Searched by exact, case-sensitive name before ICU is asked, so an entry here wins over ICU's
// mapping.
constexpr WindowsZone windowsZones[] = {
    {u"W. Europe Standard Time", "Europe/Berlin"},
    {u"Central Europe Standard Time", "Europe/Budapest"},
    {u"Central European Standard Time", "Europe/Warsaw"},
    {u"Romance Standard Time", "Europe/Paris"},
    {u"GMT Standard Time", "Europe/London"},
    {u"Greenwich Standard Time", "Atlantic/Reykjavik"},
    {u"E. Europe Standard Time", "Europe/Chisinau"},
    {u"FLE Standard Time", "Europe/Kiev"},
    {u"GTB Standard Time", "Europe/Bucharest"},
    {u"Russian Standard Time", "Europe/Moscow"},
    {u"Turkey Standard Time", "Europe/Istanbul"},
    {u"Israel Standard Time", "Asia/Jerusalem"},
    {u"Eastern Standard Time", "America/New_York"},
    {u"Central Standard Time", "America/Chicago"},
    {u"Mountain Standard Time", "America/Denver"},
    {u"Pacific Standard Time", "America/Los_Angeles"},
    {u"India Standard Time", "Asia/Kolkata"},
    {u"China Standard Time", "Asia/Shanghai"},
    {u"Tokyo Standard Time", "Asia/Tokyo"},
    {u"Singapore Standard Time", "Asia/Singapore"},
    {u"AUS Eastern Standard Time", "Australia/Sydney"},
    {u"UTC", "UTC"},
    {u"Coordinated Universal Time", "UTC"},
};

// An identifier of the zone database as a relative name: links (Europe/Kiev, US/Eastern) and zones
// without a country (Etc/GMT+5) count too. Only the characters such names use, and no "..", so a
// TZID from a feed never names a file outside the database.
bool isZoneName(const QByteArray& id) {
    if (id.isEmpty() || id.size() > 64 || id.startsWith('/') || id.startsWith('-'))
        return false;
    // Spaces and dots are refused too, so a name like "W. Europe Standard Time" fails here and
    // goes on to the Windows tables.
    for (char ch : id) {
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '/' || ch == '_' || ch == '-' || ch == '+'))
            return false;
    }
    // Refuses empty pieces, as in "Europe//Berlin" or "Europe/".
    for (const QByteArray& piece : id.split('/')) {
        if (piece.isEmpty() || piece.startsWith('.'))
            return false;
    }
    return true;
}

// The name is checked before QTimeZone sees it, because the constructor may look the identifier up
// as a file. A well-formed name that the database does not have gives nothing.
std::optional<QTimeZone> knownZone(const QByteArray& id) {
    if (!isZoneName(id))
        return std::nullopt;
    QTimeZone zone(id);
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

// A Windows zone name through CLDR's table, as ICU carries it (its entry for the world, "001").
std::optional<QTimeZone> windowsZone(const QString& name) {
    if (name.isEmpty() || name.size() > 64)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString iana;
    icu::TimeZone::getIDForWindowsID(
        icu::UnicodeString(reinterpret_cast<const UChar*>(name.constData()), int32_t(name.size())), nullptr, iana, status);
    // ICU reports a name it does not know by leaving the result empty without an error status, so
    // both are tested.
    if (U_FAILURE(status) || iana.isEmpty())
        return std::nullopt;
    std::string utf8;
    iana.toUTF8String(utf8);
    return knownZone(QByteArray::fromStdString(utf8));
}

// A field of plain decimal digits (only 0 to 9 read as a number).
std::optional<int> decimalField(QStringView digits) {
    // There is no overflow check: callers pass fields of two or four digits. An empty view reads
    // as 0, so callers check the length of the text first.
    int value = 0;
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return value;
}

} // namespace

// Undoes backslash escapes in one pass: "\n" and "\N" become a line break, and any other escaped
// character stands for itself, so "\," becomes ",".
QString unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != u'\\') {
            out.append(ch);
            continue;
        }
        // A lone backslash at the very end is dropped.
        if (i + 1 == text.size())
            break;
        // Advancing past the escaped character keeps it from starting an escape of its own: two
        // backslashes followed by n give one backslash and an n, not a line break.
        const QChar next = text.at(++i);
        out.append(next == u'n' || next == u'N' ? QChar(u'\n') : next);
    }
    return out;
}

// Tries the zone database first, then the table above, then ICU. Quotes, slashes and spaces are
// cut from both ends beforehand, so "/Europe/Berlin" is found although isZoneName() refuses a
// leading slash. Text made only of such characters ends up empty and gives nothing.
std::optional<QTimeZone> timeZone(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    auto trimmable = [](QChar ch) { return ch == u'"' || ch == u'/' || ch == u' '; };
    while (first < last && trimmable(text.at(first)))
        ++first;
    while (last > first && trimmable(text.at(last - 1)))
        --last;
    const QString id = text.mid(first, last - first);
    if (std::optional<QTimeZone> zone = knownZone(id.toUtf8()))
        return zone;
    for (const WindowsZone& entry : windowsZones) {
        if (id == QStringView(entry.windowsName))
            return knownZone(QByteArray(entry.ianaId));
    }
    return windowsZone(id);
}

int Zone::offsetAt(qint64 utcSeconds) const {
    if (!feed_)
        return zone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC));
    const auto& changes = feed_->changes;
    // Finds the first change strictly later than the instant; the one before it is in force. With
    // initialOffset 3600 and a change to 7200 at second 1000, second 999 gives 3600 and second
    // 1000 gives 7200. The search needs changes in ascending order, which feedZone() ensures.
    auto after = std::upper_bound(changes.begin(), changes.end(), utcSeconds,
                                  [](qint64 at, const std::pair<qint64, int>& change) { return at < change.first; });
    return after == changes.begin() ? feed_->initialOffset : std::prev(after)->second;
}

// A change exactly at utcSeconds does not count. A caller that wants it included passes one second
// less, as instantOf() does.
std::optional<qint64> Zone::nextChangeAfter(qint64 utcSeconds) const {
    if (!feed_) {
        const QTimeZone::OffsetData next = zone_.nextTransition(QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC));
        if (!next.atUtc.isValid())
            return std::nullopt;
        return next.atUtc.toSecsSinceEpoch();
    }
    const auto& changes = feed_->changes;
    auto after = std::upper_bound(changes.begin(), changes.end(), utcSeconds,
                                  [](qint64 at, const std::pair<qint64, int>& change) { return at < change.first; });
    if (after == changes.end())
        return std::nullopt;
    return after->first;
}

// For a feed zone the result is labelled UTC but shifted by the offset: its date and time fields
// read correctly, yet it is no longer the same instant. Use it for reading the clock, not for
// comparing with real instants. Fractions of a second are lost on this path.
QDateTime Zone::wallClock(const QDateTime& instant) const {
    if (!feed_)
        return instant.toTimeZone(zone_);
    const qint64 seconds = instant.toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(seconds + offsetAt(seconds), Qt::UTC);
}

std::optional<QDateTime> instantOf(QDate day, QTime timeOfDay, const Zone& zone) {
    if (!day.isValid() || !timeOfDay.isValid() || !zone.isValid())
        return std::nullopt;
    // The wall-clock time counted as if it were UTC; the candidates subtract the offsets in force
    // a day before and a day after, and a candidate is real when that offset holds at it.
    const qint64 wall = QDateTime(day, timeOfDay, Qt::UTC).toSecsSinceEpoch();
    const int before = zone.offsetAt(wall - 86400);
    const int after = zone.offsetAt(wall + 86400);
    std::optional<qint64> found;
    // Both candidates can be real when clocks go back. In Berlin on 27 October 2024, 02:30 gives
    // 00:30 UTC with offset 7200 and 01:30 UTC with offset 3600, and the smaller one is kept.
    for (int offset : {before, after}) {
        const qint64 candidate = wall - offset;
        if (zone.offsetAt(candidate) == offset && (!found || candidate < *found))
            found = candidate;
    }
    if (found)
        return QDateTime::fromSecsSinceEpoch(*found, Qt::UTC);
    // In a gap: the first instant of the new offset.
    const qint64 earliest = std::min(wall - before, wall - after);
    // Berlin, 31 March 2024, 02:30: the candidates are 01:30 and 00:30 UTC, and neither holds its
    // own offset. The search starts from the earlier one and finds the change at 01:00 UTC, which
    // reads 03:00 on the clock. Subtracting 1 lets a change exactly at that earlier candidate
    // count.
    const std::optional<qint64> next = zone.nextChangeAfter(earliest - 1);
    if (!next)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*next, Qt::UTC);
}

// Keeps only the digits and reads them by position, so "2024-03-15T10:30:00" and "20240315T103000"
// give the same result. With time set it needs at least 14 digits, otherwise 8, and digits beyond
// those are ignored.
std::optional<QDateTime> components(const QString& text, bool time, const Zone& zone) {
    QString digits;
    // Goes by code points, so digits outside the 16-bit range are seen whole. Digits of other
    // scripts are collected as well: decimalField() then refuses the field, where skipping them
    // would shift the later digits into wrong places.
    for (char32_t scalar : text.toUcs4()) {
        if (QChar::isDigit(scalar) || QChar::category(scalar) == QChar::Number_Letter ||
            QChar::category(scalar) == QChar::Number_Other)
            digits.append(QString::fromUcs4(&scalar, 1));
    }
    if (digits.size() < (time ? 14 : 8))
        return std::nullopt;
    const auto year = decimalField(QStringView(digits).mid(0, 4));
    const auto month = decimalField(QStringView(digits).mid(4, 2));
    const auto day = decimalField(QStringView(digits).mid(6, 2));
    if (!year || !month || !day)
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (time) {
        const auto h = decimalField(QStringView(digits).mid(8, 2));
        const auto m = decimalField(QStringView(digits).mid(10, 2));
        const auto s = decimalField(QStringView(digits).mid(12, 2));
        if (!h || !m || !s)
            return std::nullopt;
        hour = *h;
        minute = *m;
        second = *s;
    }
    // Fields beyond their usual range roll over, as calendar arithmetic does (month 13 is January
    // of the next year, hour 24 the next midnight).
    QDate base(*year, 1, 1);
    if (!base.isValid())
        return std::nullopt;
    // Counting from 1 January matters: addMonths() shortens a day that the target month lacks, and
    // the first exists in every month. Day 30 of February 2024 is 1 February plus 29 days, which
    // is 1 March.
    base = base.addMonths(*month - 1);
    base = base.addDays(*day - 1);
    // The time is added up in seconds and split into whole days and a rest. 23:59:60 makes 86400,
    // so it becomes 00:00 on the next day.
    const qint64 extraSeconds = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    const QDate dayOfTime = base.addDays(extraSeconds / 86400);
    const QTime timeOfDay = QTime(0, 0).addSecs(int(extraSeconds % 86400));
    return instantOf(dayOfTime, timeOfDay, zone);
}

// The database goes first, so a feed's own definition is used only for a TZID that timeZone() does
// not know. The feed's zones are searched by the TZID as written, then without quotes and outer
// blanks.
std::optional<Zone> zoneOf(const QString& tzid, const FeedZones* zones) {
    if (std::optional<QTimeZone> known = timeZone(tzid))
        return Zone(*known);
    if (zones) {
        if (const auto own = zones->constFind(tzid); own != zones->cend())
            return Zone(*own);
        QString bare = tzid;
        bare.remove(u'"');
        if (const auto own = zones->constFind(bare.trimmed()); own != zones->cend())
            return Zone(*own);
    }
    return std::nullopt;
}

namespace {

// "+0100", "-0500", "+053000": seconds east of UTC.
std::optional<int> utcOffset(const QString& text) {
    const QString value = text.trimmed();
    if (value.size() != 5 && value.size() != 7)
        return std::nullopt;
    // A missing sign gives 0 and is refused below. "-0530" yields -(5 * 3600 + 30 * 60) = -19800.
    const int sign = value.front() == u'-' ? -1 : value.front() == u'+' ? 1 : 0;
    const auto hours = decimalField(QStringView(value).mid(1, 2));
    const auto minutes = decimalField(QStringView(value).mid(3, 2));
    const auto seconds = value.size() == 7 ? decimalField(QStringView(value).mid(5, 2)) : std::optional<int>(0);
    if (!sign || !hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    return sign * (*hours * 3600 + *minutes * 60 + *seconds);
}

// How far a zone's rules are worked out: far beyond any meeting we look up.
const qint64 zoneRulesEnd = QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();

} // namespace

// Works in two passes: the first collects the STANDARD and DAYLIGHT parts of the block, the second
// turns their start, rule and extra dates into UTC seconds at which an offset begins. The result
// is shared as const, so zones copied from it can use one table.
std::shared_ptr<const FeedZone> feedZone(const QList<Property>& block, qint64& changesLeft) {
    auto zone = std::make_shared<FeedZone>();
    struct Observance {
        std::optional<QString> start;
        std::optional<int> from;
        std::optional<int> to;
        QString rule;
        QStringList rdates;
    };
    QList<Observance> observances;
    std::optional<Observance> current;
    // Depth is 1 directly inside the block and 2 inside an observance. Properties nested deeper
    // are ignored, and TZID counts only at depth 1.
    int depth = 0;
    for (const Property& property : block) {
        const QString value = property.value.trimmed().toUpper();
        if (property.name == u"BEGIN") {
            ++depth;
            if (depth == 2 && (value == u"STANDARD" || value == u"DAYLIGHT"))
                current = Observance{};
        } else if (property.name == u"END") {
            if (depth == 2 && current) {
                observances.append(*current);
                current.reset();
            }
            --depth;
        } else if (depth == 1 && property.name == u"TZID") {
            zone->id = property.value.trimmed().toUtf8();
        } else if (depth == 2 && current) {
            if (property.name == u"DTSTART")
                current->start = property.value;
            else if (property.name == u"TZOFFSETFROM")
                current->from = utcOffset(property.value);
            else if (property.name == u"TZOFFSETTO")
                current->to = utcOffset(property.value);
            else if (property.name == u"RRULE")
                current->rule = property.value;
            else if (property.name == u"RDATE")
                current->rdates += property.value.split(u',', Qt::SkipEmptyParts);
        }
    }
    if (zone->id.isEmpty())
        return nullptr;
    std::optional<std::pair<qint64, int>> earliest;
    for (const Observance& observance : std::as_const(observances)) {
        // An observance without a readable start or either offset is skipped, and the others still
        // count.
        if (!observance.start || !observance.from || !observance.to)
            continue;
        // Onsets are wall-clock times in the offset in force before them.
        const QTimeZone before = QTimeZone(*observance.from);
        // A time with a trailing Z is already UTC; any other has the old offset subtracted. 02:00
        // with an offset of 3600 before the change is 01:00 UTC.
        auto onset = [&](const QString& text) -> std::optional<qint64> {
            QString raw = support::trimmedBlanks(text);
            const bool utc = raw.endsWith(u'Z');
            if (utc)
                raw.chop(1);
            const std::optional<QDateTime> wall = components(raw, raw.contains(u'T'), QTimeZone::utc());
            if (!wall)
                return std::nullopt;
            return wall->toSecsSinceEpoch() - (utc ? 0 : *observance.from);
        };
        const std::optional<qint64> first = onset(*observance.start);
        if (!first)
            continue;
        // The start is an onset even without a rule. Should the rule yield it again, the equal
        // entries sort next to each other and give the same offset.
        QList<qint64> onsets{*first};
        if (const std::optional<RecurrenceRule> rule = RecurrenceRule::fromText(observance.rule)) {
            // The budget is what earlier zones of the feed left over, and the remainder is handed
            // back below for the next observance or zone.
            InstantBudget budget{std::max<qint64>(changesLeft, 0)};
            for (const QDateTime& instant :
                 rule->occurrences(QDateTime::fromSecsSinceEpoch(*first, Qt::UTC), before,
                                   QDateTime::fromSecsSinceEpoch(zoneRulesEnd, Qt::UTC), std::nullopt, &budget))
                onsets.append(instant.toSecsSinceEpoch());
            changesLeft = budget.remaining;
        }
        for (const QString& extra : observance.rdates) {
            // Each readable extra date uses up one change from the same allowance as the rules.
            if (changesLeft <= 0)
                break;
            if (const std::optional<qint64> at = onset(extra)) {
                onsets.append(*at);
                --changesLeft;
            }
        }
        for (qint64 at : std::as_const(onsets))
            zone->changes.append({at, *observance.to});
        // Before the first change of all, the zone has the offset that the earliest observance
        // changes from. On a tie the observance listed first decides.
        if (!earliest || *first < earliest->first)
            earliest = std::pair(*first, *observance.from);
    }
    if (!earliest)
        return nullptr;
    zone->initialOffset = earliest->second;
    // Onsets arrive grouped by observance, so summer and winter changes must be merged by time for
    // the binary searches in Zone.
    std::sort(zone->changes.begin(), zone->changes.end());
    return zone;
}

std::optional<DateValue> date(const Property& property, const FeedZones* zones) {
    const QString raw = support::trimmedBlanks(property.value);
    // A value without a TZID, or with one that names no known zone, is read in the system's time
    // zone.
    Zone zone = QTimeZone::systemTimeZone();
    if (const auto tzid = property.parameters.constFind(u"TZID"_qs); tzid != property.parameters.cend()) {
        if (std::optional<Zone> found = zoneOf(*tzid, zones))
            zone = *found;
    }
    const auto valueType = property.parameters.constFind(u"VALUE"_qs);
    // An eight-character value such as "20240315" counts as a date even without the VALUE
    // parameter. This is decided before the Z test, and the instant is the start of that day in
    // the zone.
    const bool dateOnly = (valueType != property.parameters.cend() && valueType->toUpper() == u"DATE") ||
                          (raw.size() == 8 && !raw.contains(u'T'));
    if (dateOnly) {
        if (std::optional<QDateTime> instant = components(raw, false, zone))
            return DateValue{*instant, true, zone};
        return std::nullopt;
    }
    if (raw.endsWith(u'Z')) {
        // A UTC time stays one: a series that starts with it repeats at the same UTC time.
        if (std::optional<QDateTime> instant = components(raw.chopped(1), true, QTimeZone::utc()))
            return DateValue{*instant, false, QTimeZone::utc()};
        return std::nullopt;
    }
    if (std::optional<QDateTime> instant = components(raw, true, zone))
        return DateValue{*instant, false, zone};
    return std::nullopt;
}

// Adds up number and unit pairs in seconds: "PT1H30M" gives 3600 + 1800 = 5400, and "-P1DT2H"
// gives -93600. Empty text gives 0.
std::optional<double> duration(const QString& text) {
    const QString upper = text.toUpper();
    double total = 0;
    bool negative = false;
    bool inTime = false;
    QString buffer;
    for (QChar ch : upper) {
        // A minus sign applies to the whole total, whichever unit it stands next to.
        if (ch == u'-') {
            negative = true;
        } else if (ch == u'P' || ch == u'+') {
        } else if (ch == u'T') {
            inTime = true;
        } else if (ch.isDigit()) {
            buffer.append(ch);
        } else {
            bool ok = false;
            const double n = buffer.toDouble(&ok);
            // A unit letter with no number before it makes the whole text unreadable.
            if (!ok || buffer.isEmpty())
                return std::nullopt;
            // Hours, minutes and seconds count only after the T, so "P1M", a month, is refused
            // instead of being read as one minute.
            if (ch == u'W')
                total += n * 604800;
            else if (ch == u'D')
                total += n * 86400;
            else if (inTime && ch == u'H')
                total += n * 3600;
            else if (inTime && ch == u'M')
                total += n * 60;
            else if (inTime && ch == u'S')
                total += n;
            else
                return std::nullopt;
            buffer.clear();
        }
    }
    return negative ? -total : total;
}

} // namespace calendarsources::ICSCalendar
