/*
 * Turns points in time into fixed-width text and back, and reads Unix seconds, all in whole
 * milliseconds counted from 1970. Writing splits that count into a day number and a time of day
 * and appends padded digits; reading walks a Cursor once from left to right and joins the same two
 * parts again. Julian day numbers link the count to QDate in both directions. No state is kept
 * between calls, and failure comes back as an empty string, an empty optional or an invalid
 * QDateTime.
 */
#include "StorageDate.h"

#include <QDate>
#include <array>
#include <charconv>
#include <cmath>

namespace support::StorageDate {

namespace {

constexpr qint64 msPerDay = 86'400'000;
// QDate counts in Julian days. encode adds this number and decode subtracts it, so both must use
// the same one.
constexpr qint64 julianDayOf1970 = 2'440'588;

// Floor division: days before 1970 must round toward the past, not toward zero.
qint64 floorDiv(qint64 a, qint64 b) {
    // For a = -1 and b = 86400000, q is 0 with a remainder and differing signs, so the result is
    // -1: encode then gets day -1 and 86399999 ms, which is 23:59:59.999.
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Fills the digits from the right, so 7 at width 3 gives "007". The width may be at most 4, the
// value must not be negative, and digits beyond the width would be lost from the front.
void appendNumber(QString& out, int value, int width) {
    std::array<char16_t, 4> digits{};
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out.append(QStringView(digits.data(), width));
}

QDateTime utcFromMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Reads the text left to right; every accessor fails softly so decode() has one exit for "no".
class Cursor {
public:
    explicit Cursor(QStringView text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    bool take(char16_t c) {
        // A mismatch leaves pos_ alone, so callers can try one character after another, as with '
        // ' and 'T'.
        if (atEnd() || text_[pos_].unicode() != c) return false;
        ++pos_;
        return true;
    }
    bool peekIs(char16_t c) const { return !atEnd() && text_[pos_].unicode() == c; }
    bool peekDigit() const { return !atEnd() && isAsciiDigit(text_[pos_].unicode()); }

    // Exactly `width` ASCII digits (QChar::isDigit would also take other scripts' digits).
    std::optional<int> number(int width) {
        // The length is checked before any digit is read, and pos_ moves only once all of them
        // have passed.
        if (pos_ + width > text_.size()) return std::nullopt;
        int value = 0;
        for (int i = 0; i < width; ++i) {
            const char16_t c = text_[pos_ + i].unicode();
            if (!isAsciiDigit(c)) return std::nullopt;
            value = value * 10 + (c - u'0');
        }
        pos_ += width;
        return value;
    }

    // 1 to 9 fraction digits, truncated to milliseconds.
    std::optional<int> fractionMs() {
        int ms = 0;
        int count = 0;
        while (peekDigit()) {
            // Digits after the third are counted and skipped: "1239" gives 123.
            if (count < 3) ms = ms * 10 + (text_[pos_].unicode() - u'0');
            ++count;
            ++pos_;
        }
        if (count < 1 || count > 9) return std::nullopt;
        // A short fraction is scaled up, so "5" means 500 ms, not 5.
        for (int i = count; i < 3; ++i)
            ms *= 10;
        return ms;
    }

private:
    static bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    QStringView text_;
    qsizetype pos_ = 0;
};

// The zone suffix as an offset east of UTC in milliseconds.
std::optional<qint64> zoneOffsetMs(Cursor& in) {
    if (in.take(u'Z')) return 0;
    int sign = 0;
    if (in.take(u'+'))
        sign = 1;
    else if (in.take(u'-'))
        sign = -1;
    else
        return std::nullopt;
    const auto hours = in.number(2);
    if (!hours || *hours > 23) return std::nullopt;
    int minutes = 0;
    if (!in.atEnd()) {
        in.take(u':'); // "+hh:mm" and "+hhmm" alike
        const auto mm = in.number(2);
        if (!mm || *mm > 59) return std::nullopt;
        minutes = *mm;
    }
    // "+05:30" gives 19800000, "-05:30" the same amount negated.
    return sign * (qint64(*hours) * 3'600'000 + qint64(minutes) * 60'000);
}

} // namespace

QString encode(const QDateTime& date) {
    if (!date.isValid()) return {};
    const qint64 ms = date.toMSecsSinceEpoch();
    const qint64 days = floorDiv(ms, msPerDay);
    // Because the division rounds down, this stays within 0 to 86399999 before 1970 too, and the
    // fields below are never negative.
    const qint64 msOfDay = ms - days * msPerDay;
    const QDate day = QDate::fromJulianDay(julianDayOf1970 + days);
    // Must come before the year is written, as appendNumber has room for four digits and no sign.
    if (!day.isValid() || day.year() < 1 || day.year() > 9999) return {};

    QString out;
    out.reserve(23);
    appendNumber(out, day.year(), 4);
    out.append(u'-');
    appendNumber(out, day.month(), 2);
    out.append(u'-');
    appendNumber(out, day.day(), 2);
    out.append(u' ');
    appendNumber(out, int(msOfDay / 3'600'000), 2);
    out.append(u':');
    appendNumber(out, int(msOfDay / 60'000 % 60), 2);
    out.append(u':');
    appendNumber(out, int(msOfDay / 1000 % 60), 2);
    out.append(u'.');
    appendNumber(out, int(msOfDay % 1000), 3);
    return out;
}

std::optional<QDateTime> decode(const QString& text) {
    Cursor in(text);
    const auto year = in.number(4);
    if (!year || !in.take(u'-')) return std::nullopt;
    const auto month = in.number(2);
    if (!month || !in.take(u'-')) return std::nullopt;
    const auto dayOfMonth = in.number(2);
    if (!dayOfMonth) return std::nullopt;
    // QDate rejects year 0 (it has none) and 30 February and the like.
    const QDate day(*year, *month, *dayOfMonth);
    if (!day.isValid()) return std::nullopt;

    // A bare date skips the block below and keeps both zeros.
    qint64 msOfDay = 0;
    qint64 offset = 0;
    if (!in.atEnd()) {
        if (!in.take(u' ') && !in.take(u'T')) return std::nullopt;
        const auto hour = in.number(2);
        if (!hour || *hour > 23 || !in.take(u':')) return std::nullopt;
        const auto minute = in.number(2);
        if (!minute || *minute > 59) return std::nullopt;
        int second = 0;
        int fraction = 0;
        if (in.take(u':')) {
            const auto ss = in.number(2);
            if (!ss || *ss > 59) return std::nullopt;
            second = *ss;
            // A fraction is accepted only after seconds; after "HH:mm" the point reaches
            // zoneOffsetMs and is refused.
            if (in.take(u'.')) {
                const auto ms = in.fractionMs();
                if (!ms) return std::nullopt;
                fraction = *ms;
            }
        }
        msOfDay = qint64(*hour) * 3'600'000 + qint64(*minute) * 60'000 + qint64(second) * 1000 + fraction;
        if (!in.atEnd()) {
            const auto zone = zoneOffsetMs(in);
            if (!zone || !in.atEnd()) return std::nullopt;
            // The offset is east of UTC and is therefore subtracted: "1970-01-01T01:00+02:00"
            // gives 3600000 - 7200000 = -3600000, which is 23:00 UTC the day before.
            offset = *zone;
        }
    }
    // A whole-minute offset keeps the truncated fraction the earlier millisecond.
    const qint64 ms = (day.toJulianDay() - julianDayOf1970) * msPerDay + msOfDay - offset;
    // An offset can carry the result out of the years encode writes: "0001-01-01T00:00+01:00" lies
    // an hour before year 1, and encode gives an empty string for it.
    return utcFromMs(ms);
}

QDateTime fromUnixSeconds(double seconds) {
    // The bound also keeps whole * 1000 + fraction below about 1e18, well inside qint64.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e15) return {};
    // Fixed notation of a double below 1e15 needs at most ~16 integer and ~340 fraction digits.
    std::array<char, 512> buffer{};
    // Without a precision argument to_chars writes the shortest digits that read back as the same
    // double. Working on those digits avoids the rounding error of multiplying by 1000.
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    if (error != std::errc()) return {};

    const char* p = buffer.data();
    const bool negative = *p == '-';
    if (negative) ++p;
    qint64 whole = 0;
    for (; p != end && *p != '.'; ++p)
        whole = whole * 10 + (*p - '0');
    int fraction = 0;
    int taken = 0;
    bool rest = false;
    // Steps over the point; a whole number has none and is already at the end.
    if (p != end) ++p;
    for (; p != end; ++p) {
        if (taken < 3) {
            fraction = fraction * 10 + (*p - '0');
            ++taken;
        } else if (*p != '0') {
            rest = true;
        }
    }
    for (; taken < 3; ++taken)
        fraction *= 10;

    // For -0.0005 whole and fraction are both 0 but rest is set, so the magnitude becomes 1 and
    // the result is -1 ms.
    qint64 magnitude = whole * 1000 + fraction;
    // Toward the past: a negative time with a sub-millisecond rest goes one further back.
    if (negative && rest) ++magnitude;
    return utcFromMs(negative ? -magnitude : magnitude);
}

} // namespace support::StorageDate
