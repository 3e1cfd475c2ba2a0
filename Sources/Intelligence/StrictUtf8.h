#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace intelligence {

// The bytes as text when they are well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut off at the end); nothing otherwise. A byte order mark
// stays in the text. Pure; any thread.
std::optional<QString> strictUtf8(const QByteArray& bytes);
// Whether the bytes are such UTF-8, without decoding them.
bool isStrictUtf8(QByteArrayView bytes);

} // namespace intelligence
