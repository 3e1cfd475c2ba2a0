/*
 * Writes JSON with object keys in code-point order and reads objects under extra checks. Both
 * writers use one recursive function that appends to a single buffer; a negative indent makes the
 * output compact. Reading escapes raw byte-order marks inside strings, lets Qt parse the result,
 * and then scans the original bytes for malformed strings and numbers. That scan leaves brackets,
 * commas and words to the parser, so it is no full check by itself.
 */
#include "SortedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace support::SortedJson {

namespace {

// Written into the output's own buffer, made large enough for the worst case first (every byte
// as "\u00XX"): appending piece by piece cost more than the text's length.
void writeUtf8(QByteArrayView utf8, QByteArray& out) {
    const qsizetype start = out.size();
    // The pointer taken next stays valid because the buffer is not resized again until the end,
    // where the unused part is cut off.
    out.resize(start + 6 * utf8.size());
    char* o = out.data() + start;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up go out as they are, so text beyond ASCII stays readable UTF-8.
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            *o++ = c;
            continue;
        }
        *o++ = '\\';
        switch (byte) {
        case '"':
        case '\\':
            *o++ = c;
            break;
        case '\b':
            *o++ = 'b';
            break;
        case '\f':
            *o++ = 'f';
            break;
        case '\n':
            *o++ = 'n';
            break;
        case '\r':
            *o++ = 'r';
            break;
        case '\t':
            *o++ = 't';
            break;
        default: {
            static const char hex[] = "0123456789abcdef";
            *o++ = 'u';
            *o++ = '0';
            *o++ = '0';
            *o++ = hex[byte >> 4];
            *o++ = hex[byte & 0xf];
        }
        }
    }
    out.resize(o - out.constData());
}

void writeString(QStringView text, QByteArray& out) {
    out += '"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A complete pair stays in the pending run, so that toUtf8 sees both halves together.
            ++i;
            continue;
        }
        // A lone surrogate (a client's "\ud800") has no UTF-8 form: escaped, it comes back as sent.
        writeUtf8(text.mid(from, i - from).toUtf8(), out);
        // Surrogates run from d800 to dfff, which is four digits without padding.
        out += "\\u" + QByteArray::number(c.unicode(), 16);
        from = i + 1;
    }
    writeUtf8(text.mid(from).toUtf8(), out);
    out += '"';
}

void writeNumber(const QJsonValue& value, QByteArray& out) {
    const double d = value.toDouble();
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // Integers the parser kept exactly (beyond 2^53 too) print as they came.
    const qint64 whole = value.toInteger(0);
    // For a fraction toInteger gives the default 0, so 1.5 fails the comparison and goes on to the
    // line below. Negative zero compares equal and prints as "0".
    if (static_cast<double>(whole) == d) {
        out += QByteArray::number(whole);
        return;
    }
    // The fewest digits that read back as the same double: 0.1 stays "0.1".
    out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

// Plain code-point order; UTF-16 order differs from it only above the BMP.
bool keyLess(const QString& a, const QString& b) {
    // U+FFFD comes before U+1F600 here, although the emoji's first unit, d83d, is the smaller
    // number.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](QChar x, QChar y) {
        const bool xs = x.isSurrogate(), ys = y.isSurrogate();
        if (xs != ys) return ys; // a surrogate (above U+FFFF) sorts after every BMP unit
        return x.unicode() < y.unicode();
    });
}

void write(const QJsonValue& value, QByteArray& out, int indent, int depth) {
    const auto newline = [&](int level) {
        if (indent < 0) return;
        out += '\n';
        out.append(qsizetype(level) * indent, ' ');
    };
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        writeNumber(value, out);
        break;
    case QJsonValue::String:
        writeString(value.toString(), out);
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        // Empty arrays and objects stay on one line in indented output too.
        if (array.isEmpty()) {
            out += "[]";
            break;
        }
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            write(array.at(i), out, indent, depth + 1);
        }
        newline(depth);
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            break;
        }
        QStringList keys = object.keys();
        // Sorted again because the order in which Qt returns the keys need not be code-point
        // order.
        std::sort(keys.begin(), keys.end(), keyLess);
        out += '{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            writeString(keys.at(i), out);
            out += indent < 0 ? ":" : ": ";
            write(object.value(keys.at(i)), out, indent, depth + 1);
        }
        newline(depth);
        out += '}';
        break;
    }
    }
}

// Qt's reader keeps a string without escapes as its UTF-8 bytes and decodes them on demand, and
// that decoding drops a U+FEFF at the start like a byte-order mark, of keys too. A string with an
// escape is decoded while reading, mark and all, so every raw mark inside a string is written as
// "\ufeff" before reading. Marks outside strings are left as they are.
QByteArray escapeMarksInStrings(const QByteArray& text) {
    static const QByteArray mark = "\xef\xbb\xbf";
    if (!text.contains(mark)) return text;
    QByteArray out;
    // Each mark grows from three bytes to six, hence three more per mark.
    out.reserve(text.size() + text.count(mark) * 3);
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // An escape is copied as two bytes at once, so the quote in "\"" does not end the string.
        if (inString && c == '\\' && i + 1 < text.size()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c == '"') inString = !inString;
        if (inString && QByteArrayView(text).sliced(i).startsWith(mark)) {
            out += "\\ufeff";
            // The loop's own step adds the last byte of the mark.
            i += mark.size() - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

std::optional<QJsonObject> readObject(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(escapeMarksInStrings(text), &error);
    // The scan gets the text as it came, not the copy with escaped marks. A document that is an
    // array gives nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !wellFormed(text))
        return std::nullopt;
    return document.object();
}

bool wellFormed(const QByteArray& text) {
    const qsizetype n = text.size();
    const auto digit = [&](qsizetype i) { return i < n && text.at(i) >= '0' && text.at(i) <= '9'; };
    const auto hex = [&](qsizetype i) {
        return i < n && std::isxdigit(static_cast<unsigned char>(text.at(i)));
    };
    qsizetype i = 0;
    // Each round takes a whole string, a whole number or one other byte. A string that never
    // closes is left to the parser.
    while (i < n) {
        const char c = text.at(i);
        if (c == '"') {
            for (++i; i < n && text.at(i) != '"'; ++i) {
                const auto byte = static_cast<unsigned char>(text.at(i));
                if (byte < 0x20) return false;
                if (byte != '\\') continue;
                if (++i >= n) break;
                const char escape = text.at(i);
                if (escape == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (!hex(++i)) return false;
                } else if (escape == 0 || !std::strchr("\"\\/bfnrt", escape)) {
                    // The zero byte is tested apart because strchr would find it as the end of the
                    // list.
                    return false;
                }
            }
            ++i;
        } else if (c == '-' || digit(i)) {
            if (c == '-') ++i;
            if (!digit(i)) return false;
            // A leading zero is the whole integer part; other digits run on.
            if (text.at(i++) != '0')
                while (digit(i))
                    ++i;
            if (i < n && text.at(i) == '.') {
                if (!digit(++i)) return false;
                while (digit(i))
                    ++i;
            }
            if (i < n && (text.at(i) == 'e' || text.at(i) == 'E')) {
                ++i;
                if (i < n && (text.at(i) == '+' || text.at(i) == '-')) ++i;
                if (!digit(i)) return false;
                while (digit(i))
                    ++i;
            }
            // "012" stops after the 0 and "1.2.3" after "1.2"; the digit or dot that follows gives
            // them away.
            if (i < n && (text.at(i) == '.' || digit(i))) return false;
        } else if (c == '.') {
            // A number without a digit before its dot, such as ".5".
            return false;
        } else {
            ++i;
        }
    }
    return true;
}

QByteArray compact(const QJsonValue& value) {
    QByteArray out;
    write(value, out, -1, 0);
    return out;
}

QByteArray pretty(const QJsonValue& value) {
    QByteArray out;
    write(value, out, 2, 0);
    return out;
}

void appendString(QByteArray& out, QStringView text) {
    writeString(text, out);
}

void appendUtf8String(QByteArray& out, QByteArrayView utf8) {
    out += '"';
    // Nothing decodes or checks these bytes, so they must already be valid UTF-8 for the output to
    // be valid.
    writeUtf8(utf8, out);
    out += '"';
}

} // namespace support::SortedJson
