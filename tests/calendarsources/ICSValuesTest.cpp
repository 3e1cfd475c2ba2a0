/*
 * Pins the readers of single iCalendar values to exact answers: text escapes, dates, wall-clock
 * times, zone names and durations. A date case goes in as a whole property, because the parameters
 * decide how its text is read, and comes out as an instant, a date-only flag and a zone. Values
 * that name no usable zone are read in the process's own zone, so TZ is set to Berlin during
 * static initialization, before the first test runs. Unreadable dates, zones and durations are
 * expected as an empty optional.
 */
#include "CalendarSources/ICSValues.h"

#include <gtest/gtest.h>

using namespace calendarsources;
using ICSCalendar::Property;

namespace {

// The readers fall back to the system's zone; the whole program reads it as Berlin.
const bool berlinIsTheSystemZone = (qputenv("TZ", "Europe/Berlin"), true);

// Expected instants are written in UTC, so the offset shows in the numbers: midnight of 15 January
// in Berlin, one hour ahead in winter, is valueUtc(2024, 1, 14, 23).
QDateTime valueUtc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The property name is the same for each case; the value text and its parameters are what the
// reader has to tell apart.
Property property(const char* value, QHash<QString, QString> parameters = {}) {
    return Property{u"DTSTART"_qs, std::move(parameters), QString::fromUtf8(value)};
}

// Both \n and \N become a line break. Before other characters the backslash is dropped and the
// character kept, and a lone backslash at the end vanishes.
TEST(ICSValues, Unescape) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\nb\\Nc", "a\nb\nc"},
        {"x\\,y\\;z\\\\", "x,y;z\\"},
        {"trailing\\", "trailing"},
        {"\\q", "q"},
        {"plain: text", "plain: text"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ICSCalendar::unescape(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ICSValues, Dates) {
    ASSERT_TRUE(berlinIsTheSystemZone);
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    // An empty instant means that the value must be refused; the flag and the zone of such a row
    // are then not looked at.
    struct Case {
        Property property;
        std::optional<QDateTime> instant;
        bool dateOnly;
        QByteArray zone;
    };
    // Eight bare digits are a date, but the form with dashes needs VALUE=DATE, in either case. A
    // date starts at midnight of its zone: 20240115 in New York is 05:00 UTC. A time without
    // seconds is refused, and an unknown TZID falls back to Berlin, so 09:30 there is 08:30 UTC.
    const Case cases[] = {
        {property("20240115"), valueUtc(2024, 1, 14, 23), true, "Europe/Berlin"},
        {property("2024-01-15", {{u"VALUE"_qs, u"date"_qs}}), valueUtc(2024, 1, 14, 23), true, "Europe/Berlin"},
        {property("2024-01-15"), std::nullopt, false, {}},
        {property("20240115T0930"), std::nullopt, false, {}},
        {property("20240715T093000"), valueUtc(2024, 7, 15, 7, 30), false, "Europe/Berlin"},
        // A UTC time is read in UTC, whatever TZID says, so that a series of it stays at that UTC time.
        {property("20240715T093000Z", {{u"TZID"_qs, u"America/New_York"_qs}}), valueUtc(2024, 7, 15, 9, 30), false,
         "UTC"},
        {property(" 20240715T093000Z\t"), valueUtc(2024, 7, 15, 9, 30), false, "UTC"},
        {property("2024-07-15T09:30:00Z"), valueUtc(2024, 7, 15, 9, 30), false, "UTC"},
        // Outlook's zone of Kyiv and Helsinki: the table names it by its old link, Europe/Kiev.
        {property("20260706T100000", {{u"TZID"_qs, u"FLE Standard Time"_qs}}), valueUtc(2026, 7, 6, 7), false,
         "Europe/Kiev"},
        {property("20240715T093000", {{u"TZID"_qs, u"W. Europe Standard Time"_qs}}), valueUtc(2024, 7, 15, 7, 30), false,
         "Europe/Berlin"},
        {property("20240115T093000", {{u"TZID"_qs, u"\"/America/New_York\""_qs}}), valueUtc(2024, 1, 15, 14, 30), false,
         "America/New_York"},
        {property("20240115T093000", {{u"TZID"_qs, u"Mars/Olympus"_qs}}), valueUtc(2024, 1, 15, 8, 30), false,
         "Europe/Berlin"},
        {property("20240115", {{u"TZID"_qs, u"America/New_York"_qs}}), valueUtc(2024, 1, 15, 5), true,
         "America/New_York"},
        {property("20240115T093000", {{u"TZID"_qs, u"Tokyo Standard Time"_qs}}), valueUtc(2024, 1, 15, 0, 30), false,
         "Asia/Tokyo"},
        {property("garbage"), std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<ICSCalendar::DateValue> read = ICSCalendar::date(c.property);
        // Has to be an ASSERT: read and the expected instant are both dereferenced below, which
        // needs them to be present together.
        ASSERT_EQ(read.has_value(), c.instant.has_value()) << c.property.value.toStdString();
        if (!read)
            continue;
        // QDateTime compares the moment and not the zone it is expressed in, so the zone needs its
        // own check below.
        EXPECT_EQ(read->instant, *c.instant) << c.property.value.toStdString();
        EXPECT_EQ(read->isDateOnly, c.dateOnly) << c.property.value.toStdString();
        EXPECT_EQ(read->timeZone.id(), c.zone) << c.property.value.toStdString();
    }
    (void)berlin;
    (void)newYork;
}

// In the March gap the minutes past its start are lost: 02:30 becomes 03:00 summer time, 01:00
// UTC, and not 03:30. In October the first 02:30 still has the summer offset of two hours, which
// gives 00:30 UTC.
TEST(ICSValues, WallClockAcrossDaylightSavingChanges) {
    const QTimeZone berlin("Europe/Berlin");
    // 31 March 2024: 02:00 jumps to 03:00. A skipped time becomes the first time after the gap.
    EXPECT_EQ(ICSCalendar::instantOf(QDate(2024, 3, 31), QTime(2, 30), berlin), valueUtc(2024, 3, 31, 1));
    // The first full half hour after the gap already counts with two hours of offset.
    EXPECT_EQ(ICSCalendar::instantOf(QDate(2024, 3, 31), QTime(3, 30), berlin), valueUtc(2024, 3, 31, 1, 30));
    // 27 October 2024: 02:00 to 03:00 happens twice; the first one counts.
    EXPECT_EQ(ICSCalendar::instantOf(QDate(2024, 10, 27), QTime(2, 30), berlin), valueUtc(2024, 10, 27, 0, 30));
    // Sydney's change runs the other way round in the year.
    EXPECT_EQ(ICSCalendar::instantOf(QDate(2024, 10, 6), QTime(2, 15), QTimeZone("Australia/Sydney")),
              valueUtc(2024, 10, 5, 16));
}

TEST(ICSValues, TimeZoneNames) {
    EXPECT_EQ(ICSCalendar::timeZone(u"Europe/Berlin"_qs)->id(), "Europe/Berlin");
    EXPECT_EQ(ICSCalendar::timeZone(u"\"Europe/Berlin\""_qs)->id(), "Europe/Berlin");
    EXPECT_EQ(ICSCalendar::timeZone(u"/Europe/Berlin"_qs)->id(), "Europe/Berlin");
    EXPECT_EQ(ICSCalendar::timeZone(u"Pacific Standard Time"_qs)->id(), "America/Los_Angeles");
    EXPECT_EQ(ICSCalendar::timeZone(u"Coordinated Universal Time"_qs)->id(), "UTC");
    // Links and zones without a country are zones of the database too.
    const std::pair<const char*, int> links[] = {
        {"Europe/Kiev", 3 * 3600}, {"US/Eastern", -4 * 3600}, {"Asia/Calcutta", 19800},
        {"Etc/GMT+5", -5 * 3600},  {"GMT", 0},                 {"Europe/Kyiv", 3 * 3600},
    };
    // Offsets depend on the date, so all names are asked at one moment in July: New York is then
    // at -4 hours, while Auckland has its winter offset of +12.
    const QDateTime summer = valueUtc(2026, 7, 6, 12);
    // Etc/GMT+5 lies five hours behind UTC, since the signs in the Etc names run the other way.
    for (const auto& [name, offset] : links) {
        const std::optional<QTimeZone> zone = ICSCalendar::timeZone(QString::fromUtf8(name));
        ASSERT_TRUE(zone) << name;
        EXPECT_EQ(zone->offsetFromUtc(summer), offset) << name;
    }
    // Windows names outside our own table come from CLDR's, as ICU carries it.
    const std::pair<const char*, int> windows[] = {
        {"Arabian Standard Time", 4 * 3600}, {"SA Pacific Standard Time", -5 * 3600},
        {"New Zealand Standard Time", 12 * 3600}, {"Morocco Standard Time", 3600},
    };
    for (const auto& [name, offset] : windows) {
        const std::optional<QTimeZone> zone = ICSCalendar::timeZone(QString::fromUtf8(name));
        ASSERT_TRUE(zone) << name;
        EXPECT_EQ(zone->offsetFromUtc(summer), offset) << name;
    }
    // A feed's TZID never names a file outside the zone database.
    for (const char* hostile : {"../../../etc/localtime", "/etc/localtime", "Europe/../../etc/passwd", ".", "Europe//Berlin"})
        EXPECT_FALSE(ICSCalendar::timeZone(QString::fromUtf8(hostile))) << hostile;
    // Windows names are matched with their case; the same name in capitals is found above.
    EXPECT_FALSE(ICSCalendar::timeZone(u"pacific standard time"_qs));
    // No fallback happens here: this name gives no zone, while a date that carries it is read in
    // the system's zone.
    EXPECT_FALSE(ICSCalendar::timeZone(u"Mars/Olympus"_qs));
    EXPECT_FALSE(ICSCalendar::timeZone(QString()));
}

// Zero and an empty optional are different answers. Fractions, months, years, a unit without
// digits and hours without the T are refused, whereas an empty text, a bare P or PT, and digits
// without a unit count as 0 seconds. P1DT2H is 86400 + 7200 = 93600.
TEST(ICSValues, Durations) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"PT1H30M", 5400}, {"P1W", 604800}, {"P1DT2H", 93600}, {"-PT15M", -900}, {"P2D", 172800},
        {"pt45s", 45},     {"+PT1M", 60},   {"PT1.5H", std::nullopt}, {"P1M", std::nullopt},
        {"P1Y", std::nullopt}, {"PTH", std::nullopt}, {"P", 0}, {"PT", 0}, {"", 0}, {"PT15", 0},
        {"P1H", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ICSCalendar::duration(QString::fromUtf8(text)), seconds) << text;
}

} // namespace
