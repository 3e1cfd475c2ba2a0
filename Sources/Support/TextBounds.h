#pragma once

#include <QString>

namespace support {

// How much text one thing the user types or pastes may hold, in UTF-16 code units: a line (a
// title, a name, a tag, a term) a few hundred, a long text (notes, a template's instructions)
// far more but not without end, so that a paste of megabytes never reaches layout or storage.
inline constexpr qsizetype lineTextLimit = 500;
inline constexpr qsizetype linkTextLimit = 2048; // a web address, which may carry a long token
inline constexpr qsizetype longTextLimit = 1024 * 1024;

// `text` cut to at most `limit` code units, never between the two halves of a surrogate pair.
QString cutText(const QString& text, qsizetype limit);

// Whether `ch` ends a line or is any other control character (C0, DEL, C1, the Unicode line and
// paragraph separators): what a single-line field must not hold.
bool breaksLine(QChar ch);

// `text` as one line of at most `limit` code units: tabs, line breaks and the other control
// characters become spaces (the text is cut first, so a paste of megabytes costs nothing more).
QString oneLine(const QString& text, qsizetype limit = lineTextLimit);

// `text` as a long text of at most `limit` code units, without NUL, which would end the text for
// every C reader of it (SQLite's text functions among them).
QString longText(const QString& text, qsizetype limit = longTextLimit);

// `name` (a file's or attachment's) as it may be shown: the direction marks and overrides that
// would make "Notiz\u202Etxt.pdf" read as another type are removed, as are control characters.
QString shownFileName(const QString& name);

} // namespace support
