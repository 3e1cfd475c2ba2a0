#pragma once

#include "Storage/People/Contact.h"
#include "Support/TextRange.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace storage {

// Finds "@" mentions of people in notes, summaries and task texts. Pure functions of their
// arguments: no state, never fail, callable from any thread. Every range counts UTF-16 code units
// of the scanned text and covers the whole mention, the "@" included.
namespace MentionScanner {

struct Match {
    QUuid contactId;
    support::TextRange range;
    friend bool operator==(const Match&, const Match&) = default;
};

struct UnknownMention {
    QString name; // as written after the "@": one or two capitalised words
    support::TextRange range;
    friend bool operator==(const UnknownMention&, const UnknownMention&) = default;
};

struct ActiveQuery {
    support::TextRange range; // from the "@" to the end of the word at the cursor
    QString query;            // the typed part plus the rest of that word, without the "@"
    friend bool operator==(const ActiveQuery&, const ActiveQuery&) = default;
};

// The mentions of `contacts` (by name or alias, ignoring case and diacritics) in `text`, sorted by
// location and never overlapping. Longer names win over names that are a prefix of them, and a
// mention must not be glued to a letter, digit or "-" on either side.
QList<Match> matches(const QString& text, const QList<Contact>& contacts);

// "@" mentions of capitalised names that no contact resolves, in text order; a mention that
// overlaps a resolved one is left out.
QList<UnknownMention> unknown(const QString& text, const QList<Contact>& contacts);

// The half-typed mention the cursor (a UTF-16 offset) is in, for completion; nothing when the
// text before the cursor does not end in a plausible mention.
std::optional<ActiveQuery> activeQuery(const QString& text, qsizetype cursor);

} // namespace MentionScanner
} // namespace storage
