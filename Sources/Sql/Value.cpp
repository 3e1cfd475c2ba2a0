/*
 * Converts between C++ values and the five SQLite storage classes, and builds the JSON texts that
 * carry a whole list as one bound argument. Each decoder tries the storage classes it accepts and
 * ends in the shared mismatch error, so a stored value that does not fit throws instead of
 * becoming a default. Dates and string lists reuse the text and byte decoders for their raw input.
 * The functions share no mutable state, so they need no order of calls.
 */
#include "Value.h"

#include "Support/CanonicalJson.h"
#include "Support/StorageDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace sql {

namespace {

// Never returns, which lets the decoders end in this call without a return statement.
[[noreturn]] void mismatch(const Value& v, const char* wanted) {
    throw DatabaseError::decoding(
        QStringLiteral("cannot read %1 as %2").arg(storageClassName(v), QString::fromLatin1(wanted)));
}

} // namespace

// The numbers are the positions of the alternatives in Value, so reordering that variant means
// reordering these cases.
QString storageClassName(const Value& v) {
    switch (v.index()) {
    case 0:
        return QStringLiteral("NULL");
    case 1:
        return QStringLiteral("INTEGER");
    case 2:
        return QStringLiteral("REAL");
    case 3:
        return QStringLiteral("TEXT");
    default:
        return QStringLiteral("BLOB");
    }
}

qint64 Codec<qint64>::decode(const Value& v) {
    if (auto i = std::get_if<qint64>(&v)) return *i;
    // 3.0 reads as 3, while 3.5, NaN and the infinities throw. The bound lies a little under 2^63
    // (about 9.223e18), so the cast cannot overflow.
    if (auto d = std::get_if<double>(&v)) {
        // SQLite hands back REAL for integral values stored in REAL-affinity columns.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18)
            return static_cast<qint64>(*d);
    }
    mismatch(v, "integer");
}

bool Codec<bool>::decode(const Value& v) {
    if (auto i = std::get_if<qint64>(&v)) return *i != 0;
    if (auto d = std::get_if<double>(&v)) return *d != 0.0;
    mismatch(v, "Boolean");
}

double Codec<double>::decode(const Value& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    // Integers beyond 2^53 in magnitude may be rounded here.
    if (auto i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
    mismatch(v, "double");
}

QString Codec<QString>::decode(const Value& v) {
    if (auto s = std::get_if<QString>(&v)) return *s;
    // Invalid UTF-8 does not throw: Qt puts replacement characters in its place.
    if (auto b = std::get_if<QByteArray>(&v)) return QString::fromUtf8(*b);
    mismatch(v, "text");
}

QByteArray Codec<QByteArray>::decode(const Value& v) {
    if (auto b = std::get_if<QByteArray>(&v)) return *b;
    if (auto s = std::get_if<QString>(&v)) return s->toUtf8();
    mismatch(v, "data");
}

QUuid Codec<QUuid>::decode(const Value& v) {
    if (auto b = std::get_if<QByteArray>(&v)) {
        if (b->size() == 16) return QUuid::fromRfc4122(*b);
    } else if (auto s = std::get_if<QString>(&v)) {
        // The length check keeps out other spellings Qt can parse, such as the 38 characters with
        // braces.
        if (s->size() == 36) {
            const QUuid id = QUuid::fromString(*s);
            // fromString also returns the null id for text it cannot parse, so a null result
            // counts only when the text really spells it.
            if (!id.isNull() || *s == QStringLiteral("00000000-0000-0000-0000-000000000000")) return id;
        }
    }
    mismatch(v, "UUID");
}

Value Codec<QDateTime>::encode(const QDateTime& v) {
    const QString text = support::StorageDate::encode(v);
    // An empty text would read back as no date at all; refuse to store it.
    if (text.isEmpty()) throw DatabaseError::misuse(QStringLiteral("date outside the storable range"));
    return text;
}

QDateTime Codec<QDateTime>::decode(const Value& v) {
    if (std::holds_alternative<qint64>(v) || std::holds_alternative<double>(v)) {
        const double seconds = std::holds_alternative<qint64>(v) ? static_cast<double>(std::get<qint64>(v))
                                                                 : std::get<double>(v);
        const QDateTime date = support::StorageDate::fromUnixSeconds(seconds);
        if (date.isValid()) return date;
        mismatch(v, "date");
    }
    if (std::holds_alternative<QString>(v) || std::holds_alternative<QByteArray>(v)) {
        // A BLOB is read as UTF-8 text first; text that is no date falls through to the mismatch.
        if (auto date = support::StorageDate::decode(Codec<QString>::decode(v))) return *date;
    }
    mismatch(v, "date");
}

Value Codec<QStringList>::encode(const QStringList& v) {
    return QString::fromUtf8(support::CanonicalJson::write(QJsonArray::fromStringList(v)));
}

QStringList Codec<QStringList>::decode(const Value& v) {
    // NULL and numbers already throw here, with "data" as the wanted type.
    const QByteArray json = Codec<QByteArray>::decode(v);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) mismatch(v, "JSON list of texts");
    QStringList result;
    for (const QJsonValue& item : doc.array()) {
        // One item of another type fails the whole list; toString would silently turn it into an
        // empty text.
        if (!item.isString()) mismatch(v, "JSON list of texts");
        result.append(item.toString());
    }
    return result;
}

Value uuidList(const QList<QUuid>& ids) {
    // Written directly, as Qt's compact JSON of the ids' texts: a list is built for every
    // statement over a set of meetings, and the JSON document made it the statement's main cost.
    if (ids.isEmpty()) return QStringLiteral("[]");
    static constexpr char hex[] = "0123456789abcdef";
    constexpr qsizetype perId = 39; // the quoted 36 characters and a comma or the closing bracket
    // Two ids take 1 + 2 * 39 = 79 characters. The buffer starts uninitialized, so the loop has to
    // fill exactly this many.
    QString text(1 + perId * ids.size(), Qt::Uninitialized);
    QChar* out = text.data();
    *out++ = u'[';
    for (const QUuid& id : ids) {
        // Most significant byte first, so the hex digits come out in the order of the usual UUID
        // text.
        const unsigned char bytes[16] = {
            uchar(id.data1 >> 24), uchar(id.data1 >> 16), uchar(id.data1 >> 8), uchar(id.data1),
            uchar(id.data2 >> 8),  uchar(id.data2),       uchar(id.data3 >> 8), uchar(id.data3),
            id.data4[0],           id.data4[1],           id.data4[2],          id.data4[3],
            id.data4[4],           id.data4[5],           id.data4[6],          id.data4[7]};
        *out++ = u'"';
        for (int i = 0; i < 16; ++i) {
            // Hyphens before bytes 4, 6, 8 and 10 give the groups of 8-4-4-4-12 digits.
            if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = u'-';
            const unsigned char byte = bytes[i];
            *out++ = QLatin1Char(hex[byte >> 4]);
            *out++ = QLatin1Char(hex[byte & 0xf]);
        }
        *out++ = u'"';
        *out++ = u',';
    }
    // Turns the last id's comma into the closing bracket. With no ids this would overwrite the
    // opening one, hence the early return above.
    out[-1] = u']';
    return text;
}

Value textList(const QStringList& texts) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Order and duplicates are kept: 3, 1, 3 becomes "[3,1,3]". An empty list gives "[]", which
// json_each expands to no rows.
Value integerList(const QList<qint64>& values) {
    QJsonArray array;
    for (qint64 v : values)
        array.append(v);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace sql
