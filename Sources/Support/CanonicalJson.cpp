/*
 * Serialises a JSON value by recursive descent, appending straight to one byte buffer, so that
 * equal values give equal bytes. Object keys pass through the same string writer as text values,
 * and numbers are split into exact integers and shortest-form doubles. The conversions at the end
 * carry bytes and dates through JSON strings and numbers, and their inverses return nothing for a
 * value of the wrong type or form.
 */
#include "CanonicalJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace support::CanonicalJson {

namespace {

// Expects a code point that is not a surrogate; the string writer replaces lone ones first.
// Example: U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

void writeString(QByteArray& out, QStringView text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Each `continue` here moves the loop on to the next unit, so only units without a short
        // escape reach the tests below the switch.
        switch (c) {
        case u'"':
            out.append("\\\"");
            continue;
        case u'\\':
            out.append("\\\\");
            continue;
        case u'/':
            out.append("\\/");
            continue;
        case u'\b':
            out.append("\\b");
            continue;
        case u'\f':
            out.append("\\f");
            continue;
        case u'\n':
            out.append("\\n");
            continue;
        case u'\r':
            out.append("\\r");
            continue;
        case u'\t':
            out.append("\\t");
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            // The low half was consumed with the high one; without this step it would be written
            // again as U+FFFD.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    out.append('"');
}

void writeNumber(QByteArray& out, const QJsonValue& value) {
    const double d = value.toDouble();
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    // toInteger gives the default back for non-integral or out-of-range numbers; asking with two
    // defaults tells that apart from a real result, and keeps qint64 values beyond 2^53 exact.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    // Large enough for either form: a qint64 takes at most 20 characters, and the bounds below
    // keep fixed notation from running to hundreds of digits.
    std::array<char, 64> buffer{};
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    std::to_chars_result result;
    // For 7 both calls return 7, so it is an integer. For 1.5 they return the defaults 0 and 1,
    // which differ.
    if (a == b) {
        result = std::to_chars(first, last, a);
    } else {
        const double magnitude = std::fabs(d);
        const auto format = (magnitude >= 1e-4 && magnitude < 1e16) ? std::chars_format::fixed
                                                                    : std::chars_format::scientific;
        // Without a precision argument to_chars picks the shortest digits that round-trip; the
        // format only chooses the notation. It also ignores the locale, so the decimal separator
        // is a point everywhere.
        result = std::to_chars(first, last, d, format);
    }
    out.append(first, result.ptr - first);
}

bool utf16Less(const QString& a, const QString& b) {
    // By code unit, so a key beyond U+FFFF (a surrogate pair) sorts before U+E000..U+FFFF.
    return std::lexicographical_compare(a.constData(), a.constData() + a.size(), b.constData(), b.constData() + b.size());
}

// Recurses once per level of nesting, so stack use grows with the depth of the value.
void writeValue(QByteArray& out, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // Undefined has to produce something here, since a key or comma may already have been
        // written before it.
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        writeNumber(out, value);
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out.append('[');
        bool first = true;
        for (const QJsonValue& element : array) {
            if (!first) out.append(',');
            first = false;
            writeValue(out, element);
        }
        out.append(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // Qt 6.4's QJsonObject happens to iterate in this order, but does not promise it.
        std::vector<QString> keys;
        keys.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it)
            keys.push_back(it.key());
        std::sort(keys.begin(), keys.end(), utf16Less);
        out.append('{');
        bool first = true;
        for (const QString& key : keys) {
            if (!first) out.append(',');
            first = false;
            writeString(out, key);
            out.append(':');
            // Looked up by key because the sorted list no longer matches the object's iteration
            // order. Keys are unique within an object, so each member is written once.
            writeValue(out, object.value(key));
        }
        out.append('}');
        break;
    }
    }
}

} // namespace

QByteArray write(const QJsonValue& value) {
    QByteArray out;
    writeValue(out, value);
    return out;
}

QJsonValue fromData(const QByteArray& data) {
    // Base64 is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(data.toBase64());
}

QJsonValue fromDate(const QDateTime& date) {
    if (!date.isValid()) return QJsonValue(QJsonValue::Null);
    // Passed as qint64 rather than double, so the writer prints a plain integer.
    return QJsonValue(qint64(date.toMSecsSinceEpoch()));
}

std::optional<QByteArray> toData(const QJsonValue& value) {
    // An empty string passes all the checks and decodes to empty data, which is distinct from
    // nothing.
    if (!value.isString()) return std::nullopt;
    const QByteArray text = value.toString().toLatin1();
    // fromBase64Encoding also accepts missing padding; the canonical form always pads.
    if (text.size() % 4 != 0) return std::nullopt;
    // The strict option matters: by default Qt skips characters outside the alphabet, and
    // different texts would then decode to the same bytes.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

std::optional<QDateTime> toDate(const QJsonValue& value) {
    // Null, which an invalid date is stored as, ends here and reads back as nothing.
    if (!value.isDouble()) return std::nullopt;
    const qint64 a = value.toInteger(0);
    if (a == value.toInteger(1)) return QDateTime::fromMSecsSinceEpoch(a, Qt::UTC);
    // Reached by numbers with a fraction and by those outside the qint64 range, such as 1e20, for
    // which the two defaults came back.
    const double ms = value.toDouble();
    // A whole double is exact, so floor() is the truncation toward the past.
    if (!std::isfinite(ms) || std::fabs(ms) >= 9e18) return std::nullopt;
    // floor() rather than a bare cast, which would truncate toward zero: -1.5 becomes -2, not -1.
    // The bound above keeps the cast within qint64, whose maximum is about 9.22e18.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(ms)), Qt::UTC);
}

} // namespace support::CanonicalJson
