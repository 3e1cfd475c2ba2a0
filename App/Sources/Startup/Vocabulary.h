#pragma once

#include <QList>
#include <QStringList>
#include <QUuid>

namespace app {

// What a transcription is primed with: the terms a recogniser should favour for a meeting.
namespace Vocabulary {

// The most entries handed to a recogniser.
constexpr int limit = 500;

// `terms` as given, then each of `names` trimmed of spaces and tabs, leaving out empty names and
// any that an earlier entry already spells (ignoring case); at most `max` entries in all.
QStringList merged(const QStringList& terms, const QStringList& names, int max = limit);

// The vocabulary of a scope chain (project, then area) and the names of the people expected to
// speak. The custom dictionary has no terms to give yet, so the names alone make it.
QStringList terms(const QList<QUuid>& chain, const QStringList& names);

} // namespace Vocabulary
} // namespace app
