/*
 * Checks how recurrence rule texts are parsed and expanded into instants. Two tests hand rules as
 * JSON to a Python script that runs dateutil and compare epoch seconds, one with a fixed table and
 * one with 300 generated rules. The others compare with values written out here: lenient parsing,
 * deliberate differences, the cap on endless rules, and the optional lower bound. Rules go through
 * fromText and then occurrences, which takes the start in UTC and the zone beside it, so that
 * repetition follows the wall clock of that zone. The start is expected in the result even where
 * the rule would not produce it.
 */
#include "CalendarSources/RecurrenceRule.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace calendarsources;

namespace {

// An unreadable rule gives an empty list instead of a failure. Callers can still tell the two
// apart, because a rule that was read yields at least its start.
QList<QDateTime> expand(const char* rule, const QDateTime& localStart, const QDateTime& limit) {
    const std::optional<RecurrenceRule> parsed = RecurrenceRule::fromText(QString::fromUtf8(rule));
    if (!parsed)
        return {};
    return parsed->occurrences(localStart.toUTC(), localStart.timeZone(), limit);
}

QDateTime at(const char* zone, int y, int mo, int d, int h = 10, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(zone));
}

// Turns instants back into wall clock time, so that an expected 10:00 stays 10:00 across a clock
// change although its UTC hour moves. The weekday in the text makes a wrong day easy to spot.
QStringList localTexts(const QList<QDateTime>& instants, const char* zone) {
    QStringList texts;
    for (const QDateTime& instant : instants)
        texts.append(instant.toTimeZone(QTimeZone(zone)).toString(u"yyyy-MM-dd ddd HH:mm"_qs));
    return texts;
}

// Rules whose meaning our reading shares with RFC 5545: dateutil must produce the same instants.
struct OracleCase {
    const char* rule;
    const char* zone;
    QDate startDay;
    QTime startTime;
    QDateTime limit;
};

TEST(RecurrenceRules, AgreeWithDateutilWhereTheReadingsMeet) {
    // A fixed instant and not a span from the start: cases that begin in 1997 or 2020 run up to it
    // too, unless COUNT or UNTIL ends them first.
    const QDateTime twoYears = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // A new case needs a start that its rule produces itself, since dateutil lists no other start
    // and we do. Ends are worth placing on an edge: the weekly rule from 10 March 2024, 10:00 in
    // Berlin, has its fifth instant on 7 April at 10:00 summer time, which is 08:00 UTC and
    // exactly its UNTIL, so the end has to be inclusive on both sides.
    const OracleCase cases[] = {
        {"FREQ=WEEKLY;BYDAY=MO,WE", "Europe/Berlin", {2024, 3, 6}, {10, 0}, twoYears},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;UNTIL=20250301T000000Z", "America/New_York", {2024, 1, 4}, {9, 30}, twoYears},
        {"FREQ=DAILY;INTERVAL=3;COUNT=40", "Europe/Berlin", {2024, 3, 20}, {8, 15}, twoYears},
        {"FREQ=DAILY;BYDAY=MO,TU", "Australia/Sydney", {2024, 9, 30}, {2, 30}, twoYears},
        {"FREQ=MONTHLY", "Europe/Berlin", {2024, 1, 31}, {18, 0}, twoYears},
        {"FREQ=MONTHLY;BYMONTHDAY=-1", "Europe/London", {2024, 1, 31}, {12, 0}, twoYears},
        {"FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=17", "Europe/Berlin", {2024, 2, 1}, {7, 0}, twoYears},
        {"FREQ=MONTHLY;BYDAY=-1FR", "Europe/Berlin", {2024, 1, 26}, {16, 0}, twoYears},
        {"FREQ=MONTHLY;BYDAY=5MO", "America/Chicago", {2024, 1, 29}, {11, 0}, twoYears},
        {"FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU,-2TH", "Asia/Tokyo", {2024, 1, 9}, {9, 0}, twoYears},
        {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "Europe/Berlin", {2020, 3, 29}, {10, 0}, twoYears},
        {"FREQ=YEARLY;BYMONTH=1,7;BYMONTHDAY=1", "Europe/Paris", {2021, 1, 1}, {0, 30}, twoYears},
        {"FREQ=YEARLY", "Europe/Berlin", {2020, 2, 29}, {9, 0}, twoYears},
        {"FREQ=WEEKLY;UNTIL=20240407T080000Z", "Europe/Berlin", {2024, 3, 10}, {10, 0}, twoYears},
        {"FREQ=WEEKLY;BYDAY=SU,SA", "Europe/Berlin", {2024, 3, 2}, {23, 45}, QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC)},
        // The rest of the rule: set positions, week numbers, days of the year, the week's start,
        // months in monthly rules, weekdays beside month days, times of the day.
        {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "Europe/Berlin", {2024, 1, 31}, {16, 0}, twoYears},
        {"FREQ=MONTHLY;BYDAY=TU,WE,TH;BYSETPOS=3;COUNT=5", "America/New_York", {2024, 1, 4}, {9, 0}, twoYears},
        {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "Europe/Berlin", {2024, 5, 13}, {10, 0}, twoYears},
        {"FREQ=YEARLY;BYWEEKNO=1,-1;BYDAY=TH", "Europe/Berlin", {2020, 1, 2}, {10, 0}, twoYears},
        {"FREQ=YEARLY;BYYEARDAY=1,100,-1", "Europe/Berlin", {2024, 1, 1}, {8, 0}, twoYears},
        {"FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO", "America/New_York", {1997, 8, 5}, {9, 0}, twoYears},
        {"FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU", "America/New_York", {1997, 8, 5}, {9, 0}, twoYears},
        {"FREQ=MONTHLY;BYMONTH=1,6;BYMONTHDAY=10", "Europe/Berlin", {2024, 1, 10}, {12, 0}, twoYears},
        {"FREQ=MONTHLY;BYMONTHDAY=13;BYDAY=FR", "Europe/Berlin", {2024, 9, 13}, {18, 0}, twoYears},
        {"FREQ=MONTHLY;BYMONTHDAY=15;BYDAY=MO", "Europe/Berlin", {2024, 1, 15}, {10, 0}, twoYears},
        {"FREQ=MONTHLY;BYMONTHDAY=1,1;COUNT=3", "Europe/Berlin", {2024, 1, 1}, {10, 0}, twoYears},
        {"FREQ=DAILY;BYDAY=1MO,-1FR;COUNT=6", "Europe/Berlin", {2024, 3, 1}, {9, 0}, twoYears},
        {"FREQ=DAILY;BYMONTH=2;BYDAY=MO;COUNT=6", "Europe/Berlin", {2024, 2, 5}, {9, 0}, twoYears},
        {"FREQ=DAILY;BYHOUR=9,15;BYMINUTE=0,30;COUNT=9", "Europe/Berlin", {2024, 3, 30}, {9, 0}, twoYears},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", "America/New_York", {2024, 11, 5}, {7, 0}, twoYears},
        // Frequencies below a day.
        {"FREQ=HOURLY;INTERVAL=3;COUNT=10", "Europe/Berlin", {2024, 6, 3}, {9, 15}, twoYears},
        {"FREQ=HOURLY;BYDAY=MO;BYMINUTE=0,30;COUNT=8", "Europe/Berlin", {2024, 6, 3}, {22, 0}, twoYears},
        {"FREQ=MINUTELY;INTERVAL=15;BYHOUR=9,10;COUNT=12", "America/New_York", {2024, 6, 3}, {9, 0}, twoYears},
        {"FREQ=HOURLY;BYMINUTE=0,20,40;BYSETPOS=-1;COUNT=4", "Europe/Berlin", {2024, 6, 3}, {8, 40}, twoYears},
        {"FREQ=SECONDLY;INTERVAL=10;COUNT=5", "Asia/Tokyo", {2024, 6, 3}, {9, 0}, twoYears},
    };
    // All cases go to the script in one run. Nothing but the position ties an answer to its case,
    // so the order of this array has to stay that of the table.
    QJsonArray input;
    for (const OracleCase& c : cases) {
        input.append(QJsonObject{
            {u"rule"_qs, QString::fromUtf8(c.rule)},
            {u"zone"_qs, QString::fromUtf8(c.zone)},
            {u"start"_qs, QDateTime(c.startDay, c.startTime).toString(Qt::ISODate)},
            {u"limit"_qs, c.limit.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss"_qs)},
        });
    }
    const testsupport::ProcessResult oracle =
        testsupport::run(testsupport::python(), {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/recurrence_oracle.py")},
                         QJsonDocument(input).toJson());
    // Without a clean exit the output means nothing, so the test stops here and shows what the
    // script wrote as its error.
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(oracle.out).array();
    // Output that is no JSON array becomes an empty array and is caught here too. The loop below
    // indexes the table by position and relies on equal sizes.
    ASSERT_EQ(expected.size(), std::size(cases));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const OracleCase& c = cases[i];
        const QList<QDateTime> ours = expand(c.rule, QDateTime(c.startDay, c.startTime, QTimeZone(c.zone)), c.limit);
        // Seconds since the epoch are compared, so it does not matter in which zone either side
        // expresses an instant. JSON numbers are doubles, which hold whole seconds of this size
        // exactly.
        QList<qint64> ourSeconds;
        for (const QDateTime& instant : ours)
            ourSeconds.append(instant.toSecsSinceEpoch());
        QList<qint64> theirSeconds;
        for (const QJsonValue& value : expected.at(i).toArray())
            theirSeconds.append(qint64(value.toDouble()));
        // Two empty lists would agree as well, for instance if we could not read the rule and the
        // oracle found nothing. Asking for two instants makes every case in the table prove
        // something.
        EXPECT_GE(theirSeconds.size(), 2) << c.rule;
        EXPECT_EQ(ourSeconds, theirSeconds) << c.rule;
    }
}

// Rules put together from every part, read by dateutil too. Where the start is no instant of the
// rule, only we list it (it is always the first occurrence), so it is left out of the comparison.
TEST(RecurrenceRules, AgreeWithDateutilOnGeneratedRules) {
    // The seed is fixed, so a failing rule turns up again on the next run. Adding or removing a
    // draw anywhere in the loop changes the rules after it.
    quint32 state = 20260706;
    auto next = [&](quint32 below) {
        // The unsigned product wraps modulo 2^32, which is the generator's modulus. The low eight
        // bits are dropped because in such generators they repeat after short cycles; the result
        // lies between 0 and below - 1.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    // The conditions below use the index: 0 is hourly, 1 daily, 3 and above monthly or yearly, 4
    // yearly. Reordering this list would attach parts to the wrong frequencies.
    const char* frequencies[] = {"HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    const char* weekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo", "UTC"};
    QJsonArray input;
    QList<std::pair<QString, QDateTime>> cases;
    for (int i = 0; i < 300; ++i) {
        const int frequency = int(next(5));
        QStringList parts{u"FREQ="_qs + QString::fromLatin1(frequencies[frequency])};
        if (next(3) == 0)
            parts.append(u"INTERVAL=%1"_qs.arg(1 + next(3)));
        if (next(4) == 0)
            parts.append(u"WKST=%1"_qs.arg(QString::fromLatin1(weekdays[next(7)])));
        // Both months may come out equal, as in BYMONTH=4,4, which must not list an instant twice.
        if (next(3) == 0)
            parts.append(u"BYMONTH=%1,%2"_qs.arg(1 + next(12)).arg(1 + next(12)));
        // Days 1 to 28 and -1 to -5 exist in every month. The cast to int comes before the minus
        // sign because the draw is unsigned: negating an unsigned 3 would give 4294967293.
        if (next(3) == 0)
            parts.append(u"BYMONTHDAY=%1"_qs.arg(next(2) ? int(1 + next(28)) : -int(1 + next(5))));
        // Day 366 is not drawn, so the day exists in every year. Days of the year and week numbers
        // are added to yearly rules only, the one frequency here for which RFC 5545 allows them.
        if (frequency == 4 && next(5) == 0)
            parts.append(u"BYYEARDAY=%1"_qs.arg(next(2) ? int(1 + next(365)) : -int(1 + next(30))));
        if (frequency == 4 && next(5) == 0)
            parts.append(u"BYWEEKNO=%1"_qs.arg(next(2) ? int(1 + next(52)) : -1));
        if (next(2) == 0) {
            // All with ordinals or none: beside plain weekdays dateutil takes an ordinal as a limit.
            QStringList days;
            // Looks at the parts collected so far, so BYWEEKNO has to be drawn before BYDAY. The
            // flag is drawn once for the whole list, which keeps plain and numbered weekdays from
            // mixing.
            const bool ordinals = frequency >= 3 && next(3) == 0 && !parts.join(u';').contains(u"BYWEEKNO");
            for (int d = 0, n = 1 + int(next(3)); d < n; ++d) {
                QString day = QString::fromLatin1(weekdays[next(7)]);
                if (ordinals)
                    day.prepend(QString::number(next(2) ? int(1 + next(4)) : -int(1 + next(2))));
                // One to three weekdays are drawn and repeats dropped. The first one goes in
                // regardless, so BYDAY is not left empty.
                if (!days.contains(day))
                    days.append(day);
            }
            parts.append(u"BYDAY="_qs + days.join(u','));
        }
        if (frequency == 1 && next(3) == 0)
            parts.append(u"BYHOUR=%1,%2"_qs.arg(8 + next(4)).arg(13 + next(4)));
        // Set positions where the sets are large (dateutil looks for ever for a position beyond a set).
        if (frequency >= 3 && next(4) == 0 && parts.join(u';').contains(u"BYDAY=") &&
            !parts.join(u';').contains(u"BYMONTHDAY") && !parts.join(u';').contains(u"BYYEARDAY") &&
            !parts.join(u';').contains(u"BYWEEKNO"))
            parts.append(u"BYSETPOS=%1"_qs.arg(next(2) ? 1 : -1));
        // Hourly ones in zones without daylight saving: on the skipped hour we read the first instant
        // after the gap, dateutil the offset before it.
        const char* zone = zones[next(4)];
        // Indexes 2 and 3 are Tokyo and UTC, so the zones without clock changes have to stay at
        // the end of the list.
        if (frequency == 0)
            zone = zones[2 + next(2)];
        // Days up to 28 are valid in every month. Times from 07:15 to 18:15 stay clear of the
        // night hours in which Berlin and New York change their clocks.
        const QDateTime start(QDate(2023, 1 + int(next(12)), 1 + int(next(28))), QTime(7 + int(next(12)), 15),
                              QTimeZone(zone));
        // An end of its own, so that the oracle stops also where the rule produces nothing.
        parts.append(u"UNTIL=20250601T000000Z"_qs);
        const QString rule = parts.join(u';');
        // Filled together with the JSON input, so that the same index later finds the rule, its
        // start and the oracle's answer.
        cases.append({rule, start});
        input.append(QJsonObject{{u"rule"_qs, rule},
                                 {u"zone"_qs, QString::fromUtf8(start.timeZone().id())},
                                 {u"start"_qs, start.toString(u"yyyy-MM-ddTHH:mm:ss"_qs)},
                                 {u"limit"_qs, u"2025-06-01T00:00:00"_qs}});
    }
    const testsupport::ProcessResult oracle =
        testsupport::run(testsupport::python(), {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/recurrence_oracle.py")},
                         QJsonDocument(input).toJson());
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(oracle.out).array();
    ASSERT_EQ(expected.size(), cases.size());
    const QDateTime limit(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC);
    int compared = 0;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const auto& [rule, start] = cases.at(i);
        QList<qint64> theirs;
        for (const QJsonValue& value : expected.at(i).toArray())
            theirs.append(qint64(value.toDouble()));
        if (theirs.size() > 5000)
            continue; // beyond what the oracle lists
        // Hourly series end after as many periods as any other.
        if (rule.startsWith(u"FREQ=HOURLY")) {
            // Reads the interval back from the text: from "FREQ=HOURLY;INTERVAL=3;UNTIL=..." the
            // first section leaves "3;UNTIL=..." and the second "3". Without the part it is 1.
            const qint64 interval = rule.contains(u"INTERVAL=") ? rule.section(u"INTERVAL="_qs, 1).section(u';', 0, 0).toLongLong() : 1;
            // Periods are counted from the full hour of the start, so 07:15 is rounded down to
            // 07:00. Rounding epoch seconds gives the local hour because Tokyo and UTC are whole
            // hours apart. With 20000 periods, an interval of 1 ends after some 833 days, which
            // for a start early in 2023 is before the UNTIL in June 2025; dateutil knows no such
            // cap, so its later instants are cut.
            const qint64 anchor = start.toSecsSinceEpoch() / 3600 * 3600;
            theirs.removeIf([&](qint64 at) { return at >= anchor + RecurrenceRule::maximumPeriods * interval * 3600; });
        }
        QList<qint64> ours;
        for (const QDateTime& instant : expand(rule.toUtf8().constData(), start, limit))
            ours.append(instant.toSecsSinceEpoch());
        // Removes only a start that the oracle does not list. Where both have it, it stays and is
        // compared like the rest.
        if (!theirs.contains(start.toSecsSinceEpoch()))
            ours.removeAll(start.toSecsSinceEpoch());
        if (ours.size() >= 1 && ours.size() < 20000) {
            EXPECT_EQ(ours, theirs) << rule.toStdString() << " from " << start.toString(Qt::ISODate).toStdString();
            ++compared;
        }
    }
    // Rules skipped above do not count, so this keeps the test from passing with hardly anything
    // compared: more than 200 of the 300 must have reached the comparison.
    EXPECT_GT(compared, 200);
}

TEST(RecurrenceRules, Reading) {
    // A missing, empty or unknown frequency rejects the whole rule. Other bad values cost only
    // their own part, as the checks below show.
    EXPECT_FALSE(RecurrenceRule::fromText(u"FREQ=FORTNIGHTLY"_qs));
    EXPECT_EQ(RecurrenceRule::fromText(u"FREQ=hourly"_qs)->frequency, RecurrenceRule::Frequency::hourly);
    EXPECT_FALSE(RecurrenceRule::fromText(u"FREQ="_qs));
    EXPECT_FALSE(RecurrenceRule::fromText(u"INTERVAL=2;BYDAY=MO"_qs));
    // Zero, negative and non-numeric intervals fall back to 1, and the rule stays usable.
    for (const char* text : {"FREQ=DAILY;INTERVAL=0", "FREQ=DAILY;INTERVAL=-3", "FREQ=DAILY;INTERVAL=two"})
        EXPECT_EQ(RecurrenceRule::fromText(QString::fromUtf8(text))->interval, 1) << text;
    // Keys and values are read in either case, and of two COUNT parts the later one wins. Weekdays
    // are numbered from Sunday as 1, so "+1mo" becomes {1, 2} and "-1FR" {-1, 6}. "xMO" keeps its
    // weekday and loses the unreadable ordinal, while "XX" and the empty entry are dropped. Month
    // 13 survives reading; it is the expansion that leaves it out.
    const auto rule = RecurrenceRule::fromText(u"freq=monthly;byday=+1mo,-1FR,2tu,xMO,XX,;bymonthday=1,x,-3;"
                                               u"COUNT=9;COUNT=4;BYMONTH=13,+2; WKST=SU"_qs);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->frequency, RecurrenceRule::Frequency::monthly);
    EXPECT_EQ(rule->count, 4);
    EXPECT_EQ(rule->byDay, (QList<RecurrenceRule::WeekdayEntry>{{1, 2}, {-1, 6}, {2, 3}, {std::nullopt, 2}}));
    EXPECT_EQ(rule->byMonthDay, (QList<qint64>{1, -3}));
    EXPECT_EQ(rule->byMonth, (QList<qint64>{13, 2}));
    // A trailing space or a number too large for 64 bits makes COUNT unreadable. The rule is then
    // read as if it had none, and does not end after one occurrence or at some clipped value.
    EXPECT_FALSE(RecurrenceRule::fromText(u"FREQ=DAILY;COUNT=1 "_qs)->count);
    EXPECT_FALSE(RecurrenceRule::fromText(u"FREQ=DAILY;COUNT=99999999999999999999"_qs)->count);
    EXPECT_FALSE(RecurrenceRule::fromText(u"FREQ=DAILY;UNTIL=soon"_qs)->until);
}

// Where dateutil reads no RFC 5545 (the start always counts as the first occurrence) or we read
// leniently, the expected lists are written out.
TEST(RecurrenceRules, DeliberateReadings) {
    const char* berlin = "Europe/Berlin";
    const QDateTime spring = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
    struct Case {
        const char* rule;
        QDateTime start;
        QDateTime limit;
        QStringList expected;
    };
    // Some results worth tracing: BYMONTHDAY=0,31 ignores the 0 and passes over February and
    // April, which have no 31st. A weekly 1MO loses its ordinal and means every Monday.
    // UNTIL=20240103 carries no time and covers that whole day, so 23:59 on the 3rd still belongs
    // to it. Unreadable UNTIL and COUNT leave the limit as the only end.
    const Case cases[] = {
        {"FREQ=WEEKLY;BYDAY=MO,WE", at(berlin, 2024, 3, 6), QDateTime(QDate(2024, 3, 14), QTime(0, 0), Qt::UTC),
         {u"2024-03-06 Wed 10:00"_qs, u"2024-03-11 Mon 10:00"_qs, u"2024-03-13 Wed 10:00"_qs}},
        {"FREQ=WEEKLY;BYDAY=1MO", at(berlin, 2024, 4, 8), spring,
         {u"2024-04-08 Mon 10:00"_qs, u"2024-04-15 Mon 10:00"_qs, u"2024-04-22 Mon 10:00"_qs, u"2024-04-29 Mon 10:00"_qs}},
        // The first Monday of the year; the start that the rule does not produce is the first of three.
        {"FREQ=YEARLY;BYDAY=1MO;COUNT=3", at(berlin, 2024, 4, 1),
         QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC),
         {u"2024-04-01 Mon 10:00"_qs, u"2025-01-06 Mon 10:00"_qs, u"2026-01-05 Mon 10:00"_qs}},
        {"FREQ=WEEKLY;BYDAY=MO;COUNT=2", at(berlin, 2024, 4, 3), spring,
         {u"2024-04-03 Wed 10:00"_qs, u"2024-04-08 Mon 10:00"_qs}},
        // An UNTIL before the start, or a rule that produces nothing, still leaves the start.
        {"FREQ=DAILY;UNTIL=20231231T000000Z", at(berlin, 2024, 1, 1), spring, {u"2024-01-01 Mon 10:00"_qs}},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", at(berlin, 2024, 1, 1), spring, {u"2024-01-01 Mon 10:00"_qs}},
        {"FREQ=MONTHLY;BYMONTHDAY=0,31", at(berlin, 2024, 1, 31), spring,
         {u"2024-01-31 Wed 10:00"_qs, u"2024-03-31 Sun 10:00"_qs}},
        {"FREQ=DAILY;COUNT=0", at(berlin, 2024, 1, 1), spring, {u"2024-01-01 Mon 10:00"_qs}},
        {"FREQ=DAILY;COUNT=-1", at(berlin, 2024, 1, 1), spring, {u"2024-01-01 Mon 10:00"_qs}},
        {"FREQ=DAILY;UNTIL=20240103", at(berlin, 2024, 1, 1, 23, 59), spring,
         {u"2024-01-01 Mon 23:59"_qs, u"2024-01-02 Tue 23:59"_qs, u"2024-01-03 Wed 23:59"_qs}},
        {"FREQ=WEEKLY;UNTIL=garbage;COUNT=x", at(berlin, 2024, 4, 15), spring,
         {u"2024-04-15 Mon 10:00"_qs, u"2024-04-22 Mon 10:00"_qs, u"2024-04-29 Mon 10:00"_qs}},
        // 02:30 does not exist on 31 March in Berlin: that day's occurrence comes at 03:00.
        {"FREQ=DAILY;COUNT=3", at(berlin, 2024, 3, 30, 2, 30), spring,
         {u"2024-03-30 Sat 02:30"_qs, u"2024-03-31 Sun 03:00"_qs, u"2024-04-01 Mon 02:30"_qs}},
        // Month numbers that name no month are left out, as if BYMONTH were not there.
        {"FREQ=YEARLY;BYMONTH=13,0;COUNT=2", at(berlin, 2024, 1, 5), QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC),
         {u"2024-01-05 Fri 10:00"_qs, u"2025-01-05 Sun 10:00"_qs}},
    };
    // All starts are in Berlin, so one zone serves for every text. A rule that could not be read
    // would give an empty list and fail, as every expected list holds at least the start.
    for (const Case& c : cases)
        EXPECT_EQ(localTexts(expand(c.rule, c.start, c.limit), berlin), c.expected) << c.rule;
}

TEST(RecurrenceRules, EndlessRulesStopAfterTwentyThousandPeriods) {
    // From 1900 to the limit there are some 46000 days, so it is the cap and not the limit that
    // ends this list, in 1954. The start counts as the first of the 20000, hence the last one
    // 19999 days after it.
    const QDateTime start = at("Europe/Berlin", 1900, 1, 1, 9, 0);
    const QList<QDateTime> all = expand("FREQ=DAILY", start, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    ASSERT_EQ(all.size(), 20000);
    EXPECT_EQ(all.last().toTimeZone(QTimeZone("Europe/Berlin")).date(), start.date().addDays(19999));
    // The largest 64-bit interval: adding it to the year 1900 would overflow. The expansion has to
    // end with the start alone instead of wrapping round to some earlier or nearer year.
    EXPECT_EQ(expand("FREQ=YEARLY;INTERVAL=9223372036854775807", start, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC))
                  .size(),
              1);
}

// The lower bound lets the expansion skip ahead but does not promise a filtered list: earlier
// instants may remain. What must hold is that nothing from the bound on is lost or added and that
// the start still comes first.
TEST(RecurrenceRules, ALowerBoundLeavesEveryLaterInstant) {
    const QDateTime limit(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // COUNT and the period cap have to be reckoned from the start even when the expansion skips
    // ahead. DAILY;COUNT=1500 from 1 February 2021 ends on 11 March 2025, so after the bound of 28
    // February 2025, 15:00 UTC, exactly 11 instants remain. The daily rule from 1900 has reached
    // its cap long before any bound and must not start again there.
    const std::pair<const char*, QDateTime> rules[] = {
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", at("Europe/Berlin", 2019, 3, 4, 9, 15)},
        {"FREQ=DAILY;INTERVAL=3", at("Australia/Sydney", 2020, 10, 4, 2, 30)},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,SA", at("Europe/Berlin", 2018, 3, 3, 23, 45)},
        {"FREQ=WEEKLY;UNTIL=20240407T080000Z", at("Europe/Berlin", 2021, 3, 7, 10, 0)},
        {"FREQ=MONTHLY;BYMONTHDAY=-1", at("Europe/London", 2019, 1, 31, 12, 0)},
        {"FREQ=MONTHLY;INTERVAL=5;BYDAY=2TU,-2TH", at("Asia/Tokyo", 2017, 1, 10, 9, 0)},
        {"FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=90", at("Europe/Berlin", 2021, 2, 1, 7, 0)},
        {"FREQ=DAILY;COUNT=1500", at("Europe/Berlin", 2021, 2, 1, 7, 0)},
        {"FREQ=HOURLY;INTERVAL=7;BYMINUTE=5,35", at("Europe/Berlin", 2023, 6, 1, 7, 0)},
        {"FREQ=WEEKLY;BYDAY=MO,FR;COUNT=2000000000", at("Europe/Berlin", 1990, 2, 1, 7, 0)},
        {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=100", at("Europe/Berlin", 2017, 1, 31, 16, 0)},
        {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", at("Europe/Berlin", 2015, 3, 29, 2, 30)},
        {"FREQ=YEARLY;INTERVAL=3", at("America/New_York", 2000, 2, 29, 9, 0)},
        {"FREQ=DAILY", at("Europe/Berlin", 1900, 1, 1, 9, 0)},
    };
    // The first bound lies half an hour before Berlin's change to summer time, the second on
    // midnight of New Year in Berlin. The one in 2016 is earlier than many of the starts, where
    // there is nothing to skip.
    const QDateTime bounds[] = {
        QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC), QDateTime(QDate(2024, 12, 31), QTime(23, 0), Qt::UTC),
        QDateTime(QDate(2016, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(2025, 2, 28), QTime(15, 0), Qt::UTC)};
    for (const auto& [text, localStart] : rules) {
        const RecurrenceRule rule = *RecurrenceRule::fromText(QString::fromUtf8(text));
        const QList<QDateTime> all = rule.occurrences(localStart.toUTC(), localStart.timeZone(), limit);
        for (const QDateTime& bound : bounds) {
            const QList<QDateTime> bounded = rule.occurrences(localStart.toUTC(), localStart.timeZone(), limit, bound);
            // Takes the list by value, so that removing instants leaves "all" complete for the
            // next bound. Both sides are filtered, because the bounded list may still hold
            // instants before the bound.
            auto fromBound = [&](QList<QDateTime> instants) {
                instants.removeIf([&](const QDateTime& instant) { return instant < bound; });
                return instants;
            };
            EXPECT_EQ(fromBound(bounded), fromBound(all)) << text << " " << bound.toString(Qt::ISODate).toStdString();
            // value(0) gives an invalid QDateTime for an empty list, so a missing start shows up
            // as a failed comparison and not as an access out of range.
            EXPECT_EQ(bounded.value(0), localStart.toUTC()) << text;
        }
    }
}

} // namespace
