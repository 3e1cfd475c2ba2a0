#pragma once

#include "Storage/People/Contact.h"
#include "Storage/People/TaskRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace sql {
class Connection;
}

namespace storage {

// Keeps transcription from being primed with the names of people who have nothing to do with a
// meeting: drops the global dictionary terms that name only unrelated people. Runs inside the
// caller's read transaction and reads only.
namespace PersonTerms {

// Blanks and tabs trimmed at both ends, case and diacritics folded without a locale.
QString nameKey(const QString& text);

// The contact's name keys of at least two characters: the whole name, with two or more words
// (split at " ") also the first and the last word, and every alias.
QSet<QString> forms(const Contact& contact);

// `terms` in their order without every unscoped term whose name key is a form of contacts other
// than the user of whom none is related (relatedContacts). Reads nothing further when there is
// no such term. Throws the database's errors.
QList<DictionaryTerm> filter(const QList<DictionaryTerm>& terms, const QList<QUuid>& chain,
                             const std::optional<QUuid>& meetingId, sql::Connection& db);

// The people related to the meeting and to the first scope of `chain`: speakers and participants
// of the meeting and of that scope's meetings (trash included), every contact assigned as a
// speaker in 3 or more meetings anywhere, and, with a meeting, those of `contacts` who match one
// of its invitees (equal e-mail ignoring case, else equal name key). Throws the database's errors.
QSet<QUuid> relatedContacts(const QList<QUuid>& chain, const std::optional<QUuid>& meetingId,
                            const QList<Contact>& contacts, sql::Connection& db);

} // namespace PersonTerms
} // namespace storage
