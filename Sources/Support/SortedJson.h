#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

namespace support {

// The JSON written for readers outside the library (MCP clients, settings files, delivery bodies
// and the delivery queue file): the members of every
// object in ascending code-point order of their keys, "/" written plainly, text outside ASCII as
// UTF-8, control characters escaped, whole numbers without a fraction, numbers JSON cannot hold
// (NaN, infinities) and undefined values as null. Pure; any thread; never fails.
namespace SortedJson {

// False for the texts Qt's reader takes although they are no JSON: numbers such as ".5", "1." or
// "1.e5", unknown escapes such as "\x41", control characters inside strings. Everything else is
// left to the reader (true).
bool wellFormed(const QByteArray& text);

// The object `text` holds; nothing when it is no JSON object (Qt's reader or wellFormed refuses
// it, or it holds another value). Every string keeps what was written, also a U+FEFF at its start;
// only a byte-order mark before the whole text is skipped.
std::optional<QJsonObject> readObject(const QByteArray& text);

// On one line, without any white space between tokens.
QByteArray compact(const QJsonValue& value);

// Indented by two spaces, one member or element per line, "key": value.
QByteArray pretty(const QJsonValue& value);

// `text` as the JSON string compact and pretty write for it, appended to `out`: for writers that
// make a known shape of JSON without building its values first.
void appendString(QByteArray& out, QStringView text);
// The same for text that is valid UTF-8 already (such as what compact or pretty wrote).
void appendUtf8String(QByteArray& out, QByteArrayView utf8);

} // namespace SortedJson
} // namespace support
