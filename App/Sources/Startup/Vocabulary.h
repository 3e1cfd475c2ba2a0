#pragma once

#include <QList>
#include <QStringList>
#include <QUuid>

namespace storage {
class AppDatabase;
}

namespace app {

// What a transcription is primed with: the terms a recogniser should favour for a meeting.
namespace Vocabulary {

// The most entries handed to a recogniser.
constexpr int limit = 500;

// The vocabulary of a scope chain (project, then area) and the names of the people expected to
// speak: the dictionary's terms that apply there, scoped ones first, then the new names, at most
// `limit`. Empty when the library cannot be read: a recogniser works without a vocabulary.
QStringList terms(storage::AppDatabase& database, const QList<QUuid>& chain, const QStringList& names);

} // namespace Vocabulary
} // namespace app
