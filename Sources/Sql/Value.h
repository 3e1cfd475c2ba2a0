#pragma once

#include "Sql/DatabaseError.h"
#include "Support/EnumText.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <concepts>
#include <optional>
#include <variant>
#include <vector>

namespace sql {

// One SQLite value as stored: NULL, INTEGER, REAL, TEXT or BLOB.
using Value = std::variant<std::monostate, qint64, double, QString, QByteArray>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// How a C++ value is stored and read back. The storage conventions of the library live here:
//   QUuid      -> BLOB of the 16 raw bytes; read from that BLOB or 36-character hyphenated TEXT
//   QDateTime  -> TEXT "yyyy-MM-dd HH:mm:ss.SSS" UTC; read from the date texts, or from
//                 INTEGER/REAL seconds since 1970
//   bool       -> INTEGER 0/1; read: non-zero is true
//   QStringList-> TEXT holding a canonical JSON list ("[]" when empty)
//   text enums -> TEXT of the case; any other text fails the read
//   optional   -> NULL when absent
// `decode` throws DatabaseError (decoding) when the stored value does not fit.
template <class T> struct Codec;

template <> struct Codec<qint64> {
    static Value encode(qint64 v) { return v; }
    static qint64 decode(const Value& v);
};

template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, qint64>) struct Codec<T> {
    static Value encode(T v) { return static_cast<qint64>(v); }
    static T decode(const Value& v) { return static_cast<T>(Codec<qint64>::decode(v)); }
};

template <> struct Codec<bool> {
    static Value encode(bool v) { return qint64(v ? 1 : 0); }
    static bool decode(const Value& v);
};

template <> struct Codec<double> {
    static Value encode(double v) { return v; }
    static double decode(const Value& v);
};

template <> struct Codec<QString> {
    static Value encode(const QString& v) { return v; }
    static QString decode(const Value& v);
};

template <> struct Codec<QByteArray> {
    static Value encode(const QByteArray& v) { return v; }
    static QByteArray decode(const Value& v);
};

template <> struct Codec<QUuid> {
    static Value encode(const QUuid& v) { return v.toRfc4122(); }
    static QUuid decode(const Value& v);
};

template <> struct Codec<QDateTime> {
    static Value encode(const QDateTime& v);
    static QDateTime decode(const Value& v);
};

template <> struct Codec<QStringList> {
    static Value encode(const QStringList& v);
    static QStringList decode(const Value& v);
};

template <support::TextEnum E> struct Codec<E> {
    static Value encode(E v) { return QString(toString(v)); }
    static E decode(const Value& v) {
        const QString text = Codec<QString>::decode(v);
        if (auto e = support::parseEnum<E>(text)) return *e;
        throw DatabaseError::decoding(QStringLiteral("unknown case \"%1\"").arg(text));
    }
};

template <class T> struct Codec<std::optional<T>> {
    static Value encode(const std::optional<T>& v) { return v ? Codec<T>::encode(*v) : Value{}; }
    static std::optional<T> decode(const Value& v) {
        if (isNull(v)) return std::nullopt;
        return Codec<T>::decode(v);
    }
};

// A value that is already in stored form passes through.
template <> struct Codec<Value> {
    static Value encode(const Value& v) { return v; }
    static Value decode(const Value& v) { return v; }
};

template <class T> Value encode(const T& v) {
    return Codec<T>::encode(v);
}

// Statement arguments, bound in order to the "?" placeholders.
using Arguments = std::vector<Value>;

template <class... Ts> Arguments args(const Ts&... values) {
    return Arguments{Codec<std::remove_cvref_t<Ts>>::encode(values)...};
}
// String literals bind as text.
template <std::size_t N> struct Codec<char[N]> {
    static Value encode(const char (&v)[N]) { return QString::fromUtf8(v); }
};

// A list of ids bound as one argument, for "id IN (SELECT uuid_blob(value) FROM json_each(?))",
// so that a list of any length stays one bound parameter instead of one per id.
Value uuidList(const QList<QUuid>& ids);
// The same for texts and integers: "x IN (SELECT value FROM json_each(?))".
Value textList(const QStringList& texts);
Value integerList(const QList<qint64>& values);

// A short description of a value's storage class, for error messages (never the value itself).
QString storageClassName(const Value& v);

} // namespace sql
