/*
 * Checks how CostOverview sums dated costs into the last 30 Berlin days and into months, and what
 * it derives from them: totals, the order of the groups, older years and a monthly average. Where
 * daylight saving or a month boundary near midnight matters, askZoneinfo sends instants to Python
 * as JSON and the expected values are gathered from the day and month starts it returns. The other
 * tests use Berlin wall-clock times and sums small enough to check by hand. The current time and
 * the time zone are passed in explicitly throughout.
 */
#include "Storage/Database/CostOverview.h"
#include "LibraryFixtures.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

using namespace storage;
using Item = CostOverview::Item;

namespace {

using fixtures::berlin;

using fixtures::utc;

// Wall-clock time in Berlin.
QDateTime inBerlin(int y, int m, int d, int h = 12, int min = 0) {
    // The default of noon lies far from midnight and from the hours in which Berlin changes its
    // clocks, so a bare date cannot slip into a neighbouring day.
    return QDateTime(QDate(y, m, d), QTime(h, min), berlin);
}

Item item(const QDateTime& date, const char* group, double cost, bool estimated = false) {
    return Item{date, QString::fromLatin1(group), cost, estimated};
}

QMap<QString, double> costs(std::initializer_list<std::pair<const char*, double>> entries) {
    QMap<QString, double> map;
    for (const auto& [group, cost] : entries)
        map.insert(QString::fromLatin1(group), cost);
    return map;
}

// What Python's zoneinfo says about Berlin: for each "now", the starts of the last 30 local days,
// the day of the month and the month's length; for each item instant, the start of its local day
// and of its local month. Instants are milliseconds since 1970.
struct Berlin {
    struct Now {
        QList<qint64> dayStarts;
        int day = 0;
        int daysInMonth = 0;
    };
    // Both lists keep the order of the instants sent, so an answer is found by the index of its
    // question.
    QList<Now> nows;
    QList<std::pair<qint64, qint64>> itemDayAndMonth;
};

Berlin askZoneinfo(const QList<qint64>& nows, const QList<qint64>& items) {
    // The days are counted back on calendar dates, not by subtracting 24 hours, so a day of 23 or
    // 25 hours shifts nothing: i = 0 is 29 days before today and i = 29 is today. The assert in
    // start() converts midnight to UTC and back, which fails if that local time does not exist.
    const char* script = R"py(
import calendar, json, sys
from datetime import datetime, time, timedelta, timezone
from zoneinfo import ZoneInfo
z = ZoneInfo("Europe/Berlin")
def local(ms): return datetime.fromtimestamp(ms / 1000, timezone.utc).astimezone(z)
def start(d):
    s = datetime.combine(d, time(0), tzinfo=z)
    assert s.astimezone(timezone.utc).astimezone(z).replace(tzinfo=None) == s.replace(tzinfo=None)
    return int(s.timestamp()) * 1000
data = json.load(sys.stdin)
out = {"nows": [], "items": []}
for ms in data["nows"]:
    today = local(ms).date()
    out["nows"].append({"days": [start(today - timedelta(days=29 - i)) for i in range(30)],
                        "day": today.day, "daysInMonth": calendar.monthrange(today.year, today.month)[1]})
for ms in data["items"]:
    d = local(ms).date()
    out["items"].append([start(d), start(d.replace(day=1))])
print(json.dumps(out))
)py";
    QJsonArray nowArray, itemArray;
    for (qint64 ms : nows)
        nowArray.append(ms);
    for (qint64 ms : items)
        itemArray.append(ms);
    const QByteArray input =
        QJsonDocument(QJsonObject{{QStringLiteral("nows"), nowArray}, {QStringLiteral("items"), itemArray}})
            .toJson();
    const auto result =
        testsupport::run(testsupport::python(), {QStringLiteral("-c"), QString::fromUtf8(script)}, input);
    // Output that is not a JSON object leaves both lists empty. The callers compare the sizes with
    // what they sent before they use an index.
    const QJsonObject out = QJsonDocument::fromJson(result.out).object();
    Berlin berlinFacts;
    for (const QJsonValue& n : out.value(QStringLiteral("nows")).toArray()) {
        Berlin::Now now;
        // Milliseconds since 1970 do not fit into 32 bits, hence toInteger here; toInt is enough
        // for the day numbers below.
        for (const QJsonValue& d : n[QStringLiteral("days")].toArray())
            now.dayStarts.append(d.toInteger());
        now.day = n[QStringLiteral("day")].toInt();
        now.daysInMonth = n[QStringLiteral("daysInMonth")].toInt();
        berlinFacts.nows.append(now);
    }
    for (const QJsonValue& i : out.value(QStringLiteral("items")).toArray())
        berlinFacts.itemDayAndMonth.append({i[0].toInteger(), i[1].toInteger()});
    return berlinFacts;
}

// QDateTime compares instants, so a UTC value made here equals a Berlin one for the same moment.
QDateTime fromMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

// Days of 23 and 25 hours: each of the 30 days starts at Berlin midnight, and an item at a day's
// first millisecond belongs to it while one a millisecond earlier belongs to the day before.
TEST(CostOverview, DaysAndMonthsFollowBerlinAcrossBothDaylightSavingChanges) {
    const QList<QDateTime> nows = {
        utc("2025-03-30T12:00:00Z"), // the spring change is today
        utc("2025-04-15T10:00:00Z"), // ... and inside the window
        utc("2025-03-31T22:30:00Z"), // 00:30 on 1 April in Berlin, still March in UTC
        utc("2025-10-26T22:30:00Z"), // 23:30 on the autumn change day, 25 hours long
        utc("2025-11-10T08:00:00Z"),
        utc("2024-10-31T23:30:00Z"), // 00:30 on 1 November in Berlin
        utc("2024-03-31T01:30:00Z"), // 03:30, just after the gap
    };
    QList<qint64> nowMs;
    for (const QDateTime& n : nows)
        nowMs.append(n.toMSecsSinceEpoch());
    const Berlin days = askZoneinfo(nowMs, {});
    ASSERT_EQ(days.nows.size(), nows.size());

    for (qsizetype n = 0; n < nows.size(); ++n) {
        SCOPED_TRACE(nows[n].toString(Qt::ISODate).toStdString());
        const QList<qint64>& starts = days.nows[n].dayStarts;
        ASSERT_EQ(starts.size(), 30);
        // This item must stay first, as the current month is later read from index 0.
        QList<Item> items = {item(nows[n], "now", 100)};
        // Three groups with the costs 1, 10 and 100 show which item went astray. A day in the
        // middle of the window must hold "start" 1 and "before" 10, the latter from the next day's
        // first instant; today holds "start" 1 and "now" 100. The very first "before" item lies
        // outside the window and counts only in its month.
        for (qint64 start : starts) {
            items.append(item(fromMs(start), "start", 1));
            items.append(item(fromMs(start - 1), "before", 10));
        }
        QList<qint64> itemMs;
        for (const Item& i : items)
            itemMs.append(i.date.toMSecsSinceEpoch());
        const Berlin oracle = askZoneinfo({}, itemMs);
        ASSERT_EQ(oracle.itemDayAndMonth.size(), items.size());

        // Expected maps gathered by the oracle's day and month of every item.
        QMap<qint64, QMap<QString, double>> byDay, byMonth;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The sums are small whole numbers, which a double holds exactly, so the maps can be
            // compared with plain equality.
            byDay[oracle.itemDayAndMonth[i].first][items[i].group] += items[i].costUSD;
            byMonth[oracle.itemDayAndMonth[i].second][items[i].group] += items[i].costUSD;
        }
        const qint64 currentMonth = oracle.itemDayAndMonth[0].second; // the "now" item

        const CostOverview overview = CostOverview::make(items, nows[n], berlin);
        ASSERT_EQ(overview.days.size(), 30);
        for (int d = 0; d < 30; ++d) {
            EXPECT_EQ(overview.days[d].date.toMSecsSinceEpoch(), starts[d]) << d;
            EXPECT_EQ(overview.days[d].byProvider, byDay.value(starts[d])) << d;
        }
        QList<CostOverview::Month> expectedMonths;
        // The map is sorted by ascending start, while the overview lists the newest month first,
        // so it is walked backwards.
        for (auto it = byMonth.constEnd(); it != byMonth.constBegin();) {
            --it;
            expectedMonths.append({fromMs(it.key()), it.value(), it.key() == currentMonth});
        }
        EXPECT_EQ(overview.months, expectedMonths);
    }
}

// Only the current month has costs: the projection uses Berlin's day of the month and the
// length of Berlin's month, which differ from UTC's just after midnight.
TEST(CostOverview, TheProjectionUsesTheLocalDayAndMonthLength) {
    const QList<QDateTime> nows = {utc("2025-03-31T22:30:00Z"), utc("2025-10-26T22:30:00Z"),
                                   utc("2024-02-29T23:30:00Z"), utc("2025-03-30T01:30:00Z")};
    QList<qint64> nowMs;
    for (const QDateTime& n : nows)
        nowMs.append(n.toMSecsSinceEpoch());
    const Berlin oracle = askZoneinfo(nowMs, {});
    ASSERT_EQ(oracle.nows.size(), nows.size());
    for (qsizetype n = 0; n < nows.size(); ++n) {
        const CostOverview overview = CostOverview::make({item(nows[n], "a", 3)}, nows[n], berlin);
        const auto average = overview.averagePerMonth(nows[n], berlin);
        ASSERT_TRUE(average) << n;
        EXPECT_TRUE(average->projected);
        // The cost so far is divided by the days begun and multiplied by the month's length. At
        // the first instant it is 1 April in Berlin, giving 30 * (3 / 1) = 90; UTC's 31 March
        // would give 31 * (3 / 31) = 3.
        EXPECT_DOUBLE_EQ(average->value, oracle.nows[n].daysInMonth * (3.0 / oracle.nows[n].day)) << n;
    }
}

TEST(CostOverview, WithoutItemsThereAreThirtyEmptyDaysAndNothingElse) {
    const QDateTime now = inBerlin(2025, 6, 10);
    const CostOverview overview = CostOverview::make(QList<Item>{}, now, berlin);
    ASSERT_EQ(overview.days.size(), 30);
    for (const CostOverview::Day& day : overview.days) {
        EXPECT_TRUE(day.byProvider.isEmpty());
        EXPECT_EQ(day.total(), 0);
    }
    // The window includes today: 29 days before 10 June is 12 May.
    EXPECT_EQ(overview.days.first().date, inBerlin(2025, 5, 12, 0));
    EXPECT_EQ(overview.days.last().date, inBerlin(2025, 6, 10, 0));
    EXPECT_TRUE(overview.months.isEmpty());
    EXPECT_TRUE(overview.providers.isEmpty());
    EXPECT_FALSE(overview.containsEstimates);
    EXPECT_EQ(overview.last30Days(), 0);
    EXPECT_TRUE(overview.recentMonths().isEmpty());
    EXPECT_TRUE(overview.olderYears(berlin).isEmpty());
    // Without any month there is no average at all, which is different from an average of zero.
    EXPECT_FALSE(overview.averagePerMonth(now, berlin));
}

TEST(CostOverview, CostsAddUpPerGroupAndDayAndOutsideTheWindowOnlyPerMonth) {
    const QDateTime now = inBerlin(2025, 6, 10, 9);
    const QList<Item> items = {
        item(inBerlin(2025, 6, 9, 8), "Soniox", 1.0),
        item(inBerlin(2025, 6, 9, 20), "Soniox", 0.5),
        item(inBerlin(2025, 6, 9, 21), "OpenRouter", 2.0, true),
        item(inBerlin(2025, 6, 11, 0), "Deepgram", 4.0),     // tomorrow
        item(inBerlin(2025, 5, 11, 23, 59), "Soniox", 0.25), // the day before the window
        item(inBerlin(2025, 5, 12, 0), "Free", 0.0),
    };
    const CostOverview overview = CostOverview::make(items, now, berlin);
    // Index 29 is today, 10 June, so index 28 is the 9th with its 1.0 + 0.5 and 2.0. A cost of
    // zero still makes an entry, as the first day shows.
    EXPECT_EQ(overview.days[28].byProvider, costs({{"Soniox", 1.5}, {"OpenRouter", 2.0}}));
    EXPECT_EQ(overview.days[0].byProvider, costs({{"Free", 0.0}}));
    // 1.5 + 2.0. Tomorrow's 4.0 and the 0.25 from the day before the window are left out here, yet
    // both count in their months below.
    EXPECT_DOUBLE_EQ(overview.last30Days(), 3.5);
    EXPECT_EQ(
        overview.months,
        (QList<CostOverview::Month>{
            {inBerlin(2025, 6, 1, 0), costs({{"Soniox", 1.5}, {"OpenRouter", 2.0}, {"Deepgram", 4.0}}), true},
            {inBerlin(2025, 5, 1, 0), costs({{"Soniox", 0.25}, {"Free", 0.0}}), false}}));
    // Groups are ordered by their cost over all items, highest first: 4.0, 2.0, 1.75 and 0. The
    // first place belongs to a group whose only cost lies outside the 30 days.
    EXPECT_EQ(overview.providers, (QStringList{QStringLiteral("Deepgram"), QStringLiteral("OpenRouter"),
                                               QStringLiteral("Soniox"), QStringLiteral("Free")}));
    EXPECT_TRUE(overview.containsEstimates);
}

TEST(CostOverview, RecordsBecomeItemsUnderTheLabelTheCallerGives) {
    const QList<UsageRecord> records = {
        {.date = inBerlin(2025, 6, 9),
         .provider = QStringLiteral("soniox"),
         .kind = UsageRecord::Kind::live,
         .costUSD = 1.0},
        {.date = inBerlin(2025, 6, 9),
         .provider = QStringLiteral("soniox"),
         .kind = UsageRecord::Kind::batch,
         .costUSD = 2.0,
         .estimated = true},
    };
    const QDateTime now = inBerlin(2025, 6, 10);
    // The label decides the grouping. As it includes the kind, two records of one provider end up
    // in two groups.
    const auto label = [](const UsageRecord& r) { return r.provider + QLatin1Char('/') + toString(r.kind); };
    EXPECT_EQ(CostOverview::make(records, now, berlin, label),
              CostOverview::make(QList<Item>{item(inBerlin(2025, 6, 9), "soniox/live", 1.0),
                                             item(inBerlin(2025, 6, 9), "soniox/batch", 2.0, true)},
                                 now, berlin));
}

TEST(CostOverview, AverageIsTheMeanOfUpToTwelveEarlierMonthsOrTheCurrentMonthProjected) {
    struct Case {
        const char* name;
        QDateTime now;
        QList<Item> items;
        std::optional<CostOverview::Average> expected;
    };
    // The current month's 1000 must not enter the average, and neither must the two oldest months.
    // The twelve newest earlier ones cost 1 to 12, so the mean is 78 / 12 = 6.5; all fourteen
    // would give 7.5.
    QList<Item> fourteenEarlier = {item(inBerlin(2025, 6, 2), "a", 1000)};
    for (int k = 1; k <= 14; ++k)
        fourteenEarlier.append(item(inBerlin(2025, 6, 1).addMonths(-k), "a", k));
    // The projections are 3 / 10 * 30 = 9 and 3 / 1 * 31 = 93. With one earlier month, April's 4 +
    // 1 gives 5: May had no costs and is not counted as a month of zero. A future month is
    // averaged like an earlier one and is not projected.
    const Case cases[] = {
        {"current month only, 10th of 30 days",
         inBerlin(2025, 6, 10),
         {item(inBerlin(2025, 6, 3), "a", 3)},
         CostOverview::Average{9, true}},
        {"first day of a 31-day month",
         inBerlin(2025, 7, 1, 18),
         {item(inBerlin(2025, 7, 1, 9), "a", 3)},
         CostOverview::Average{93, true}},
        {"one earlier month",
         inBerlin(2025, 6, 10),
         {item(inBerlin(2025, 6, 3), "a", 3), item(inBerlin(2025, 4, 3), "a", 4),
          item(inBerlin(2025, 4, 4), "b", 1)},
         CostOverview::Average{5, false}},
        {"fourteen earlier months", inBerlin(2025, 6, 10), fourteenEarlier,
         CostOverview::Average{6.5, false}},
        {"only future months",
         inBerlin(2025, 6, 10),
         {item(inBerlin(2025, 8, 3), "a", 3)},
         CostOverview::Average{3, false}},
    };
    for (const Case& c : cases) {
        const auto average = CostOverview::make(c.items, c.now, berlin).averagePerMonth(c.now, berlin);
        // Has to stop the test on a mismatch, because the lines below dereference both values.
        ASSERT_EQ(average.has_value(), c.expected.has_value()) << c.name;
        EXPECT_DOUBLE_EQ(average->value, c.expected->value) << c.name;
        EXPECT_EQ(average->projected, c.expected->projected) << c.name;
    }
}

// Fifteen months: the newest twelve are shown, the other three summed by their Berlin year. A
// month that starts on 1 January in Berlin starts on 31 December in UTC.
TEST(CostOverview, MonthsBeyondTheTwelveNewestAreSummedPerLocalYear) {
    const QDateTime now = inBerlin(2025, 2, 10);
    QList<Item> items;
    // Each month costs a different power of two, so a sum shows exactly which months went into it.
    // The months run from February 2025 at k = 0 back to December 2023 at k = 14.
    for (int k = 0; k < 15; ++k)
        items.append(item(inBerlin(2025, 2, 1, 0).addMonths(-k), "a", 1 << k));
    const CostOverview overview = CostOverview::make(items, now, berlin);
    ASSERT_EQ(overview.months.size(), 15);
    const QList<CostOverview::Month> recent = overview.recentMonths();
    ASSERT_EQ(recent.size(), 12);
    EXPECT_EQ(recent.first().start, inBerlin(2025, 2, 1, 0));
    EXPECT_EQ(recent.last().start, inBerlin(2024, 3, 1, 0));
    // Older: February and January 2024 (2^12 + 2^13) and December 2023 (2^14).
    EXPECT_EQ(overview.olderYears(berlin),
              (QList<CostOverview::YearTotal>{{2024, 4096 + 8192}, {2023, 16384}}));
}

// Costs no record can have (stored before they were refused) are summed nowhere: not in a day, a
// month, a group's rank, nor the total.
TEST(CostOverview, ImpossibleCostsCountNowhere) {
    const QDateTime now = inBerlin(2025, 6, 10, 9);
    // The impossible costs share a day and a group with a valid 0.25. A NaN or an infinity never
    // leaves a sum again, and beside a lone 1e308 the 0.25 would be lost to rounding, so any one
    // of them slipping through alone would be visible.
    const QList<Item> items = {
        item(inBerlin(2025, 6, 9, 8), "Soniox", 1.0),
        item(inBerlin(2025, 6, 9, 9), "OpenRouter", -1e308),
        item(inBerlin(2025, 6, 9, 10), "OpenRouter", 1e308),
        item(inBerlin(2025, 6, 9, 11), "OpenRouter", std::numeric_limits<double>::quiet_NaN()),
        item(inBerlin(2025, 6, 9, 12), "OpenRouter", std::numeric_limits<double>::infinity()),
        item(inBerlin(2025, 6, 9, 13), "OpenRouter", 0.25),
    };
    const CostOverview overview = CostOverview::make(items, now, berlin);
    EXPECT_EQ(overview.last30Days(), 1.25);
    EXPECT_EQ(overview.days.at(28).byProvider, costs({{"Soniox", 1.0}, {"OpenRouter", 0.25}}));
    ASSERT_EQ(overview.months.size(), 1);
    EXPECT_EQ(overview.months.first().total(), 1.25);
    // Ranked by the valid costs only, 1.0 before 0.25.
    EXPECT_EQ(overview.providers, (QStringList{"Soniox", "OpenRouter"}));
}
