/*
 * Checks the conversion of instants to their stored text and back, and the reading of Unix
 * seconds, with Python's datetime as the reference where it can serve. Values go to a Python
 * script one per line and its answers are compared as whole lists, so the order of the input has
 * to survive on both sides. Text and numbers follow the same rule: what is finer than a
 * millisecond falls toward the past, also before 1970. Literal tables cover what the scripts are
 * not asked: values without a text, refused texts and doubles out of range.
 */
#include "Support/StorageDate.h"

#include "TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace support;

namespace {

QDateTime utc(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The ends of the years 0001 to 9999. Python's datetime holds the same range, so any value drawn
// between the two can be put to the oracle.
constexpr qint64 firstMsOfYear1 = -62'135'596'800'000;   // 0001-01-01 00:00:00.000
constexpr qint64 lastMsOfYear9999 = 253'402'300'799'999; // 9999-12-31 23:59:59.999

// Python's datetime as the oracle: one value per line in, one per line out.
QStringList python(const char* script, const QStringList& lines) {
    // Only standard output is used. A script that stops early prints fewer lines, and the
    // comparison of whole lists in the callers then fails.
    const auto result =
        testsupport::run(testsupport::python(), {QStringLiteral("-c"), QString::fromUtf8(script)},
                         lines.join(u'\n').toUtf8() + '\n');
    // Drops the empty piece behind the last line break. Both scripts print something for each
    // input line, so no answer is lost.
    return QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
}

constexpr const char* pythonDecode = R"(
import sys, datetime as dt
utc = dt.timezone.utc
epoch = dt.datetime(1970, 1, 1, tzinfo=utc)
for line in sys.stdin.read().splitlines():
    d = dt.datetime.fromisoformat(line)
    if d.tzinfo is None:
        d = d.replace(tzinfo=utc)
    print((d - epoch) // dt.timedelta(milliseconds=1))  # floor: toward the past
)";

// No zone takes part here, and only whole milliseconds are added, so microsecond // 1000 loses
// nothing. The 04d keeps year 1 as 0001.
constexpr const char* pythonEncode = R"(
import sys, datetime as dt
epoch = dt.datetime(1970, 1, 1)
for line in sys.stdin.read().splitlines():
    d = epoch + dt.timedelta(milliseconds=int(line))
    print(f"{d.year:04d}-{d.month:02d}-{d.day:02d} {d.hour:02d}:{d.minute:02d}:{d.second:02d}."
          f"{d.microsecond // 1000:03d}")
)";

} // namespace

TEST(StorageDateTest, EncodesLikePythonAcrossTheWholeRange) {
    // Small values on both sides of zero catch truncation where a floor is needed: -1 has to
    // become 1969-12-31 23:59:59.999.
    std::vector<qint64> values = {0,
                                  -1,
                                  1,
                                  999,
                                  -999,
                                  -1000,
                                  -86'400'000,
                                  firstMsOfYear1,
                                  lastMsOfYear9999,
                                  1'741'079'107'120,
                                  951'782'400'000 /* 2000-02-29 */};
    // The fixed seed repeats the same values on each run with one standard library. Another
    // library may draw others, since the C++ standard leaves the algorithm of
    // uniform_int_distribution open.
    std::mt19937_64 random(20250304);
    std::uniform_int_distribution<qint64> anyMs(firstMsOfYear1, lastMsOfYear9999);
    for (int i = 0; i < 400; ++i)
        values.push_back(anyMs(random));

    QStringList input;
    QStringList ours;
    for (const qint64 ms : values) {
        input << QString::number(ms);
        ours << StorageDate::encode(utc(ms));
    }
    EXPECT_EQ(ours, python(pythonEncode, input));

    // The way back, without the oracle. ASSERT_TRUE ends the test before an empty result would be
    // dereferenced.
    for (const qint64 ms : values) {
        const auto back = StorageDate::decode(StorageDate::encode(utc(ms)));
        ASSERT_TRUE(back) << ms;
        EXPECT_EQ(back->toMSecsSinceEpoch(), ms);
    }
}

TEST(StorageDateTest, EncodesTheInstantInUtcWhateverTheZoneOfTheValue) {
    // 4 March 2025 09:05:07.12 UTC, held as 11:05:07.12 at +02:00.
    const QDateTime plusTwo(QDate(2025, 3, 4), QTime(11, 5, 7, 120), Qt::OffsetFromUTC, 7200);
    EXPECT_EQ(StorageDate::encode(plusTwo), QStringLiteral("2025-03-04 09:05:07.120"));
}

TEST(StorageDateTest, DatesWithoutAFourDigitYearHaveNoText) {
    EXPECT_EQ(StorageDate::encode(QDateTime()), QString());
    // One millisecond outside either end. The ends themselves have a text, as the range test
    // shows.
    EXPECT_EQ(StorageDate::encode(utc(firstMsOfYear1 - 1)), QString());
    EXPECT_EQ(StorageDate::encode(utc(lastMsOfYear9999 + 1)), QString());
}

TEST(StorageDateTest, DecodesEveryReadFormLikePython) {
    // A date stands alone or has a time after a space or T. Seconds, up to nine fraction digits
    // and a zone (Z, ±hh, ±hhmm, ±hh:mm) are optional. "09:05:07.5-0230" is 11:35:07.500 UTC. The
    // last text is 23:30 UTC on the day before year 1, so decode reaches a little further back
    // than encode.
    const QStringList texts = {
        "2025-03-04 09:05:07.120",
        "2025-03-04T09:05:07.12",
        "2025-03-04",
        "2025-03-04 09:05",
        "2025-03-04T09:05",
        "2025-03-04 09:05:07",
        "2025-03-04 09:05:07.1",
        "2025-03-04 09:05:07.123456789", // truncated, not rounded
        "2025-03-04T09:05:07.999999Z",
        "2025-03-04T09:05:07+01:00",
        "2025-03-04 09:05:07.5-0230",
        "2025-03-04 09:05+05",
        "2025-03-04T09:05Z",
        "2024-02-29T23:59:59.9999999+00:00",
        "1969-12-31 23:59:59.9995", // before 1970: the earlier millisecond
        "1900-01-01T00:00:00.0001-00:00",
        "0001-01-01 00:00:00.000",
        "9999-12-31 23:59:59.999",
        "0001-01-01T00:30+01:00", // the instant lies in year 0
    };
    QStringList ours;
    for (const QString& text : texts) {
        const auto date = StorageDate::decode(text);
        ASSERT_TRUE(date) << text.toStdString();
        // The offset is applied to the instant and not carried along in the result.
        EXPECT_EQ(date->timeSpec(), Qt::UTC) << text.toStdString();
        ours << QString::number(date->toMSecsSinceEpoch());
    }
    EXPECT_EQ(ours, python(pythonDecode, texts));
}

TEST(StorageDateTest, RejectsEverythingElse) {
    // Digits have to be ASCII. QChar::isDigit also accepts the Arabic and full-width digits at the
    // end of the table, so a check built on it would let them in.
    const QStringList texts = {
        "",
        "2025-02-29", // not a leap year
        "2025-13-01",
        "2025-00-10",
        "2025-04-31",
        "0000-01-01", // there is no year 0
        "2025-3-4",
        "25-03-04",
        "20250304",
        " 2025-03-04",
        "2025-03-04 ",
        "2025-03-04t09:05",
        "2025-03-04_09:05",
        "2025-03-04 09",
        "2025-03-04 9:05",
        "2025-03-04 24:00",
        "2025-03-04 09:60",
        "2025-03-04 09:05:60", // no leap second
        "2025-03-04 09:05:07.",
        "2025-03-04 09:05:07.1234567890", // ten fraction digits
        "2025-03-04 09:05.5",
        "2025-03-04Z", // a zone needs a time
        "2025-03-04 09:05:07z",
        "2025-03-04 09:05:07 Z",
        "2025-03-04 09:05:07+1",
        "2025-03-04 09:05:07+01:",
        "2025-03-04 09:05:07+01:0",
        "2025-03-04 09:05:07+0100Z",
        "2025-03-04 09:05:07+24:00",
        "2025-03-04 09:05:07+01:60",
        QString::fromUtf8("٢٠٢٥-03-04"),     // digits of another script
        QString::fromUtf8("２０２５-03-04"), // full-width digits
    };
    for (const QString& text : texts)
        EXPECT_FALSE(StorageDate::decode(text)) << text.toStdString();
}

TEST(StorageDateTest, ReadsSecondsSince1970ToTheEarlierMillisecond) {
    struct Case {
        double seconds;
        const char* expected;
    };
    // A strict floor of 1741079107.12 as a double would give .119, yet -1e-10 must still fall to
    // .999 of the second before 1970. For -1.0015 the floor of -1001.5 ms is -1002 ms, hence
    // 58.998.
    const Case cases[] = {
        {0, "1970-01-01 00:00:00.000"},
        {1741079107, "2025-03-04 09:05:07.000"},
        {1741079107.12, "2025-03-04 09:05:07.120"}, // the double is a hair below .12
        {1741079107.1239, "2025-03-04 09:05:07.123"},
        {1e-10, "1970-01-01 00:00:00.000"},
        {-1e-10, "1969-12-31 23:59:59.999"},
        {-0.0005, "1969-12-31 23:59:59.999"},
        {-0.001, "1969-12-31 23:59:59.999"},
        {-1.5, "1969-12-31 23:59:58.500"},
        {-1.0015, "1969-12-31 23:59:58.998"},
        {-62135596800, "0001-01-01 00:00:00.000"},
        {253402300799.999, "9999-12-31 23:59:59.999"},
    };
    for (const Case& c : cases) {
        const QDateTime date = StorageDate::fromUnixSeconds(c.seconds);
        EXPECT_EQ(date.timeSpec(), Qt::UTC) << c.seconds;
        EXPECT_EQ(StorageDate::encode(date), QString::fromLatin1(c.expected)) << c.seconds;
    }
    // Text and number agree on the rule.
    EXPECT_EQ(StorageDate::fromUnixSeconds(-0.0005), StorageDate::decode("1969-12-31 23:59:59.9995"));

    // 1e15 seconds are 1e18 ms, which a qint64 holds but which lie far past year 9999. -1e300 fits
    // no integer type, and C++ leaves such a conversion undefined, so the range has to be checked
    // on the double.
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e15, -1e300})
        EXPECT_FALSE(StorageDate::fromUnixSeconds(bad).isValid()) << bad;
}
