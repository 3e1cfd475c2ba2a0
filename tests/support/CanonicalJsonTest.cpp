/*
 * Checks that the JSON writer gives a value one fixed byte form: keys sorted by UTF-16 units, no
 * spaces, escaped slashes, shortest numbers, and null for what JSON cannot express. Nested values
 * and thousands of numbers are compared with what a Python script prints for the same input. Where
 * Python sorts differently, or a single case is clearer, the expected bytes are written out. The
 * conversions for binary data and dates are checked in both directions, along with input they must
 * refuse.
 */
#include "Support/CanonicalJson.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace support;

namespace {

// The script goes in through -c, which leaves standard input free for the data.
QByteArray pythonOut(const char* script, const QByteArray& input) {
    return testsupport::run(testsupport::python(), {QStringLiteral("-c"), QString::fromUtf8(script)}, input)
        .out;
}

// Python's json module as the oracle. Python writes 5.0 where the canonical form has 5, so
// whole floats in the 64-bit range become ints first. sort_keys orders by code point, which
// equals UTF-16 order only while no key pair mixes U+E000..U+FFFF with a character beyond U+FFFF.
constexpr const char* pythonCanonical = R"(
import json, sys
def norm(v):
    if isinstance(v, float) and v.is_integer() and -2**63 <= v < 2**63:
        return int(v)
    if isinstance(v, list):
        return [norm(x) for x in v]
    if isinstance(v, dict):
        return {k: norm(x) for k, x in v.items()}
    return v
value = norm(json.loads(sys.stdin.buffer.read()))
text = json.dumps(value, sort_keys=True, separators=(',', ':'), ensure_ascii=False)
sys.stdout.buffer.write(text.replace('/', '\\/').encode())
)";

// A QJsonDocument holds an array or an object, hence the two branches. Text that does not parse is
// recorded as a failure and comes back as an empty object; a fatal assertion is not possible in a
// function that returns a value.
QJsonValue parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

TEST(CanonicalJsonTest, NestedValuesMatchPython) {
    const QByteArray sources[] = {
        R"({ "z": [1, 2.5, -0.0001, 1e-7, 1e300, 0.1, -3, true, false, null],
             "a/b": { "ü": "ä/ö", "A": "\u0001\u001f\"\\\b\f\n\r\t", "é": [], "aa": {}, "a": "" },
             "": { "x": [[], [{}]] },
             "Z": "😀 \u2028 \u007f \uE000",
             "\uE000": 1, "~": 2, "B": 3, "b": 4 })",
        R"([ { "title": "Agenda", "items": ["Begrüßung", "Ziele/Nicht-Ziele"] }, { "title": "Notizen" } ])",
        R"([ 9223372036854775807, -9223372036854775808, 9007199254740993, 0, -0.0, 1e16, 123456.789 ])",
        R"([])",
        R"({})",
    };
    for (const QByteArray& source : sources) {
        EXPECT_EQ(CanonicalJson::write(parse(source)), pythonOut(pythonCanonical, source))
            << source.toStdString();
    }
}

TEST(CanonicalJsonTest, KeysSortByUtf16CodeUnitsNotCodePoints) {
    // Python's sort_keys would put U+E000 and U+FF01 before U+1F600; in UTF-16 the surrogate
    // pair of U+1F600 (D83D DE00) sorts before both, and that is the canonical order.
    QJsonObject object;
    // Inserted in the reverse of the expected order, so keeping the order of insertion would fail.
    // By first unit the keys are 007A, D83D, E000 and FF01.
    object.insert(QString::fromUtf8("\uFF01"), 4);
    object.insert(QString::fromUtf8("\uE000"), 3);
    object.insert(QString::fromUtf8("\U0001F600"), 2);
    object.insert(QStringLiteral("z"), 1);
    EXPECT_EQ(CanonicalJson::write(object),
              QByteArray("{\"z\":1,\"\U0001F600\":2,\"\uE000\":3,\"\uFF01\":4}"));
}

TEST(CanonicalJsonTest, NumbersMatchPythonsShortestForm) {
    // Python's repr is an independent shortest round-trip printer with the same notation rule.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  0.3,
                                  1.0 / 3,
                                  1e-4,
                                  9.999e-5,
                                  1e-5,
                                  123456789.125,
                                  9007199254740992.0,
                                  9007199254740993.0,
                                  1234567890123456.5,
                                  0x1p63,
                                  -0x1p63,
                                  1e20,
                                  5e-324,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()};
    // Random bit patterns reach the whole range of exponents, including subnormal numbers and
    // NaNs. They hardly ever hit everyday magnitudes, which the uniform numbers below add.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i)
        values.push_back(std::bit_cast<double>(random()));
    std::uniform_real_distribution<double> ordinary(-1e6, 1e6);
    for (int i = 0; i < 500; ++i)
        values.push_back(ordinary(random));

    QJsonArray array;
    QByteArray bits;
    // Both inputs grow in the same loop, so index i means the same number on either side. Python
    // gets the bits as an integer, 1.0 for example as 4607182418800017408, because decimal text
    // would bring in the very printing that is under test.
    for (const double value : values) {
        array.append(value);
        bits += QByteArray::number(std::bit_cast<quint64>(value)) + '\n';
    }
    // The range is half open: -0x1p63 fits a 64-bit integer and is written as
    // -9223372036854775808, while 0x1p63 does not and stays in exponent form. The check for finite
    // numbers has to come first, since NaN and infinity have no integer or JSON form.
    constexpr const char* script = R"(
import math, struct, sys
def canonical(x):
    if not math.isfinite(x):
        return 'null'
    if x.is_integer() and -2**63 <= x < 2**63:
        return str(int(x))
    return repr(x)
values = [struct.unpack('<d', struct.pack('<Q', int(b)))[0] for b in sys.stdin.read().split()]
sys.stdout.write('[' + ','.join(canonical(x) for x in values) + ']')
)";
    const QByteArray expected = pythonOut(script, bits);
    const QByteArray ours = CanonicalJson::write(array);
    // Equal numbers of commas mean equally long lists, so indexing expectedItems below stays in
    // range. Splitting at commas works because no number or null contains one.
    ASSERT_EQ(ours.count(','), expected.count(','));
    const QList<QByteArray> ourItems = ours.mid(1, ours.size() - 2).split(',');
    const QList<QByteArray> expectedItems = expected.mid(1, expected.size() - 2).split(',');
    for (qsizetype i = 0; i < ourItems.size(); ++i)
        EXPECT_EQ(ourItems[i], expectedItems[i]) << "value " << values[size_t(i)];
}

TEST(CanonicalJsonTest, LargeIntegersStayExact) {
    struct Case {
        qint64 value;
        const char* expected;
    };
    // A detour through double would turn 9007199254740993 into 9007199254740992, and the largest
    // qint64 into 2^63, one too many.
    const Case cases[] = {
        {9007199254740993, "9007199254740993"}, // not representable as a double
        {std::numeric_limits<qint64>::max(), "9223372036854775807"},
        {std::numeric_limits<qint64>::min(), "-9223372036854775808"},
        {-7, "-7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanonicalJson::write(QJsonValue(c.value)), QByteArray(c.expected));
}

TEST(CanonicalJsonTest, EscapesStrings) {
    struct Case {
        QString text;
        QByteArray expected;
    };
    const Case cases[] = {
        {QStringLiteral("a/b"), R"("a\/b")"},
        {QStringLiteral("\"\\"), R"("\"\\")"},
        {QStringLiteral("\b\f\n\r\t"), R"("\b\f\n\r\t")"},
        {QString(QChar(0)) + QChar(0x1f) + QChar(0x0b), R"("\u0000\u001f\u000b")"},
        {QStringLiteral("\x7f"), "\"\x7f\""},
        {QString::fromUtf8("ä😀\u2028"), "\"ä😀\u2028\""},
        {QString(QChar(0xD83D)) + u'x', "\"\xEF\xBF\xBDx\""}, // lone high surrogate
        {QString(QChar(0xDE00)), "\"\xEF\xBF\xBD\""},         // lone low surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanonicalJson::write(c.text), c.expected) << c.expected.toStdString();
}

TEST(CanonicalJsonTest, ValuesWithoutAJsonFormAreNull) {
    EXPECT_EQ(CanonicalJson::write(QJsonValue(QJsonValue::Undefined)), QByteArray("null"));
    EXPECT_EQ(CanonicalJson::write(QJsonValue(std::nan(""))), QByteArray("null"));
    EXPECT_EQ(CanonicalJson::write(CanonicalJson::fromDate(QDateTime())), QByteArray("null"));
}

TEST(CanonicalJsonTest, DataIsPaddedBase64) {
    struct Case {
        QByteArray data;
        QByteArray json;
    };
    // One byte over a group of three needs two padding signs, two bytes need one, and six bytes
    // none. The last case yields + and / from the standard alphabet; the backslash belongs to the
    // JSON text, so toData sees a plain slash.
    const Case cases[] = {
        {"", R"("")"},
        {"f", R"("Zg==")"},
        {"fo", R"("Zm8=")"},
        {"foobar", R"("Zm9vYmFy")"},
        {"\xfb\xff", R"("+\/8=")"},
    };
    for (const Case& c : cases) {
        const QJsonValue value = CanonicalJson::fromData(c.data);
        EXPECT_EQ(CanonicalJson::write(value), c.json);
        EXPECT_EQ(CanonicalJson::toData(value), c.data);
    }
    // Decoding is strict: missing or short padding, a foreign character, a trailing newline and
    // the URL alphabet are refused. A lenient decoder would read -_8= as the same two bytes as
    // +/8=, and one value would have several spellings.
    for (const char* bad : {"Zg", "Zg=", "Z!==", "Zm9v\n", "-_8="})
        EXPECT_FALSE(CanonicalJson::toData(QJsonValue(QString::fromLatin1(bad)))) << bad;
    EXPECT_FALSE(CanonicalJson::toData(QJsonValue(1)));
}

TEST(CanonicalJsonTest, DatesAreMillisecondsSince1970) {
    struct Case {
        QDateTime date;
        QByteArray json;
    };
    // The first two are the same instant, 10:05 at one hour east of UTC being 9:05 UTC. The way
    // back passes for both because QDateTime compares instants and not zones.
    const Case cases[] = {
        {QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7, 120), Qt::UTC), "1741079107120"},
        {QDateTime(QDate(2025, 3, 4), QTime(10, 5, 7, 120), Qt::OffsetFromUTC, 3600), "1741079107120"},
        {QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC), "-1"},
        {QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), "0"},
    };
    for (const Case& c : cases) {
        const QJsonValue value = CanonicalJson::fromDate(c.date);
        EXPECT_EQ(CanonicalJson::write(value), c.json);
        EXPECT_EQ(CanonicalJson::toDate(value), c.date);
    }
    // A fraction from another writer goes to the earlier millisecond.
    EXPECT_EQ(CanonicalJson::toDate(QJsonValue(1.5)), QDateTime::fromMSecsSinceEpoch(1, Qt::UTC));
    // Rounding goes down and not towards zero, which would give 0 here.
    EXPECT_EQ(CanonicalJson::toDate(QJsonValue(-0.5)), QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC));
    // Digits in a string are not taken for a number.
    EXPECT_FALSE(CanonicalJson::toDate(QJsonValue(QStringLiteral("1741079107120"))));
}
