#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <optional>

namespace support {

// JSON in the one canonical form the library stores and signs: object keys sorted by their
// UTF-16 code units, no insignificant whitespace, "/" written as "\/", other non-ASCII text as
// raw UTF-8, control characters escaped. Integral numbers that fit in 64 bits are written
// without a fraction; other numbers in their shortest round-trip form.
//
// Details of the form:
// - Escapes: \" \\ \/ \b \f \n \r \t, and \u00xx (lower-case hex) for the other characters
//   below U+0020. DEL, U+2028 and U+2029 stay raw. An unpaired surrogate becomes U+FFFD.
// - Integral numbers (also -0.0) within the 64-bit signed range print as plain integers ("0",
//   "-7", "9007199254740993" when the QJsonValue holds that qint64 exactly).
// - Other numbers: the shortest digits that read back as the same double, in decimal notation
//   when 1e-4 <= |x| < 1e16 and otherwise as d.ddde±XX ("0.0001", "1e-05", "1e+20").
// - NaN, infinities and QJsonValue::Undefined have no JSON form and are written as null.
// - An empty array is "[]", an empty object "{}".
namespace CanonicalJson {

QByteArray write(const QJsonValue& value);

// Helpers for values JSON has no type for, in the canonical encodings.
QJsonValue fromData(const QByteArray& data); // base64 text (standard alphabet, padded)
QJsonValue fromDate(const QDateTime& date);  // milliseconds since 1970 (integer); invalid: null

// The inverses, for reading stored JSON back. toData accepts only strict padded base64;
// toDate takes any number and truncates a fraction toward the past (see StorageDate).
std::optional<QByteArray> toData(const QJsonValue& value);
std::optional<QDateTime> toDate(const QJsonValue& value);

} // namespace CanonicalJson
} // namespace support
