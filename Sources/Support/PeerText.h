#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace support {

// The longest credential taken from a peer; real ones (account sessions, OAuth tokens) stay far below.
inline constexpr qsizetype maxTokenLength = 8 * 1024;

// Whether a peer's credential can be stored and sent as a header as it is: not empty, at most
// `maxTokenLength` characters, each a visible ASCII character (no space, no control character).
bool isWellFormedToken(QStringView token);

// Whether a header value could go on the wire without ending its line: no control character
// (tab aside) and no DEL.
bool isSafeHeaderValue(const QByteArray& value);

// `text` without bidirectional controls, cut to `maxLength` characters (never inside a surrogate
// pair).
QString withoutBidiControls(const QString& text, qsizetype maxLength = -1);

// A peer's text for a log line: line breaks and other controls become spaces, and it is cut to
// `maxLength` characters with an ellipsis.
QString forLog(const QString& text, qsizetype maxLength = 200);

} // namespace support
