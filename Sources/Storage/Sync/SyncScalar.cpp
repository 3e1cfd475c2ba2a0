/*
 * Holds one database value tagged with its kind and moves it between three forms: the SQL variant,
 * a JSON object with a single key naming the kind, and a hash. The hash is taken over the bytes
 * appendJson writes, so a change to that output changes the hashes as well. fromJson reads the
 * same shape back and throws SyncDecodingError on input that does not fit.
 */
#include "Storage/Sync/SyncScalar.h"

#include "Support/StorageDate.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <charconv>
#include <cmath>

namespace storage {

// Gives one general sentence for every failure; the detail passed when throwing does not appear in
// it.
QString SyncDecodingError::description() const {
    return QStringLiteral("Ein Synchronisierungswert ist nicht lesbar.");
}

SyncScalar SyncScalar::fromInt(qint64 v) {
    SyncScalar s;
    s.kind = Kind::integer;
    s.integer = v;
    return s;
}

SyncScalar SyncScalar::fromReal(double v) {
    SyncScalar s;
    s.kind = Kind::real;
    s.real = v;
    return s;
}

SyncScalar SyncScalar::fromText(QString v) {
    SyncScalar s;
    s.kind = Kind::text;
    s.text = std::move(v);
    return s;
}

SyncScalar SyncScalar::fromBlob(QByteArray v) {
    SyncScalar s;
    s.kind = Kind::blob;
    s.blob = std::move(v);
    return s;
}

// The case numbers are positions in the sql::Value variant and must follow its order, since
// std::get throws when the type does not match. Any other position becomes null.
SyncScalar SyncScalar::from(const sql::Value& stored) {
    switch (stored.index()) {
    case 1:
        return fromInt(std::get<qint64>(stored));
    case 2:
        return fromReal(std::get<double>(stored));
    case 3:
        return fromText(std::get<QString>(stored));
    case 4:
        return fromBlob(std::get<QByteArray>(stored));
    default:
        return null();
    }
}

sql::Value SyncScalar::stored() const {
    switch (kind) {
    case Kind::integer:
        return integer;
    case Kind::real:
        return real;
    case Kind::text:
        return text;
    case Kind::blob:
        return blob;
    case Kind::null:
        break;
    }
    return sql::Value{};
}

// Kinds are compared first, so integer 1 and real 1.0 differ. A real holding NaN is unequal even
// to itself.
bool SyncScalar::operator==(const SyncScalar& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case Kind::integer:
        return integer == other.integer;
    case Kind::real:
        return real == other.real;
    case Kind::text:
        return text == other.text;
    case Kind::blob:
        return blob == other.blob;
    case Kind::null:
        return true;
    }
    return false;
}

// The kind is mixed into the seed, so equal payloads of different kinds tend to land apart, while
// equal scalars still hash alike.
size_t qHash(const SyncScalar& scalar, size_t seed) {
    switch (scalar.kind) {
    case SyncScalar::Kind::integer:
        return ::qHash(scalar.integer, seed ^ 1);
    case SyncScalar::Kind::real:
        return ::qHash(scalar.real, seed ^ 2);
    case SyncScalar::Kind::text:
        return ::qHash(scalar.text, seed ^ 3);
    case SyncScalar::Kind::blob:
        return ::qHash(scalar.blob, seed ^ 4);
    case SyncScalar::Kind::null:
        break;
    }
    return seed;
}

void appendJsonString(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    // Runs of bytes that need no escape are copied whole: a transcript is tens of kilobytes.
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    for (const char* p = run; p != end; ++p) {
        // Without the unsigned cast, bytes of multi-byte UTF-8 characters could be negative where
        // char is signed and be taken for control characters. As it is, they pass through
        // unescaped.
        const auto u = uchar(*p);
        if (u >= 0x20 && u != '"' && u != '\\') continue;
        // Flushes the plain bytes before this one and restarts the run after it. For a"b that
        // writes a, then the escaped quote, and the append after the loop writes b.
        out.append(run, p - run);
        run = p + 1;
        switch (u) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.append(hex[u >> 4]);
            out.append(hex[u & 15]);
        }
    }
    out.append(run, end - run);
    out.append('"');
}

// Integer 5 becomes {"int":{"_0":5}}. The closing braces are shared by all kinds but null, which
// writes its own.
bool SyncScalar::appendJson(QByteArray& out) const {
    switch (kind) {
    case Kind::null:
        out.append("{\"null\":{}}");
        return true;
    case Kind::integer:
        out.append("{\"int\":{\"_0\":");
        out.append(QByteArray::number(integer));
        break;
    case Kind::real: {
        // JSON has no infinity or NaN. The check comes before anything is appended, so out is
        // unchanged on failure.
        if (!std::isfinite(real)) return false;
        char digits[32];
        // Writes the shortest digits that read back as the same double, independent of locale; 1.0
        // comes out as 1. The longest such result is 24 characters, so the buffer suffices. No
        // terminator is written, hence the explicit length below.
        const auto end = std::to_chars(digits, digits + sizeof digits, real).ptr;
        out.append("{\"real\":{\"_0\":");
        out.append(digits, end - digits);
        break;
    }
    case Kind::text:
        out.append("{\"text\":{\"_0\":");
        appendJsonString(out, text);
        break;
    case Kind::blob:
        out.append("{\"blob\":{\"_0\":\"");
        out.append(blob.toBase64());
        out.append('"');
        break;
    }
    out.append("}}");
    return true;
}

QString SyncScalar::hash() const {
    QByteArray json;
    // A real that is not finite has no JSON, so infinities and NaN all get the hash of empty
    // input.
    if (!appendJson(json)) json.clear();
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> SyncScalar::string() const {
    if (kind == Kind::text) return text;
    return std::nullopt;
}

// Decodes through the same codec as database columns. Null, blobs, invalid dates and exceptions
// from the codec all give an empty result.
std::optional<QDateTime> SyncScalar::date() const {
    try {
        switch (kind) {
        case Kind::text:
        case Kind::integer:
        case Kind::real: {
            const QDateTime d = sql::Codec<QDateTime>::decode(stored());
            if (d.isValid()) return d;
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SyncScalar SyncScalar::fromJson(const QJsonValue& json) {
    if (!json.isObject()) throw SyncDecodingError(QStringLiteral("Expected an object."));
    const QJsonObject o = json.toObject();
    static const QStringList cases = {QStringLiteral("null"), QStringLiteral("int"), QStringLiteral("real"),
                                      QStringLiteral("text"), QStringLiteral("blob")};
    QString found;
    int count = 0;
    for (const QString& name : cases)
        if (o.contains(name)) {
            found = name;
            ++count;
        }
    // Exactly one known key must be present: {} and an object with both "int" and "text" are
    // rejected. Unknown keys beside it are ignored.
    if (count != 1) throw SyncDecodingError(QStringLiteral("Invalid number of keys found, expected one."));
    const QJsonValue inner = o.value(found);
    if (!inner.isObject()) throw SyncDecodingError(QStringLiteral("Expected an object for \"%1\".").arg(found));
    if (found == QLatin1String("null")) return null();
    // A missing "_0" yields an undefined value, which fails the type checks below and throws.
    const QJsonValue payload = inner.toObject().value(QStringLiteral("_0"));
    if (found == QLatin1String("int")) {
        if (!payload.isDouble()) throw SyncDecodingError(QStringLiteral("Expected an integer."));
        const double d = payload.toDouble();
        // The smallest qint64 doubles as the marker for "not an integer". For 1.5 the marker comes
        // back while d is 1.5, so it throws; a genuine -9223372036854775808 matches d and is
        // accepted.
        const qint64 i = payload.toInteger(std::numeric_limits<qint64>::min());
        if (i == std::numeric_limits<qint64>::min() && d != -9223372036854775808.0)
            throw SyncDecodingError(QStringLiteral("Expected an integer."));
        return fromInt(i);
    }
    if (found == QLatin1String("real")) {
        if (!payload.isDouble()) throw SyncDecodingError(QStringLiteral("Expected a number."));
        // Whole numbers are accepted here, as appendJson writes 1.0 without a fraction.
        return fromReal(payload.toDouble());
    }
    if (!payload.isString()) throw SyncDecodingError(QStringLiteral("Expected a string."));
    if (found == QLatin1String("text")) return fromText(payload.toString());
    const QByteArray base64 = payload.toString().toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // The length test demands padding: "QQ==" decodes to one byte, while "QQ" is rejected. An
    // empty string gives an empty blob.
    if (!decoded || base64.size() % 4 != 0) throw SyncDecodingError(QStringLiteral("Expected Base64 text."));
    return fromBlob(*decoded);
}

} // namespace storage
