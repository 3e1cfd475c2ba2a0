#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace storage::PulledEntries {

// What another program writes into the shared file reaches the library only when a person could
// have typed it here: a term that is not blank, wrong spellings that are neither blank nor the
// term itself (ignoring case) nor listed twice, no control characters, sane lengths. Saving a term
// rewrites every stored transcript of its scope, so a row that fails is never applied.
// Each returns the German reason, or nothing when the entry may come in.
std::optional<QString> termProblem(const QString& term, const QStringList& aliases);
// A filler word is removed from every stored segment; it must be a word someone could type.
std::optional<QString> fillerProblem(const QString& word);

// The report the dictionary shows for a refused term, filler word or unreadable row.
QString refusedTerm(const QString& term, const QString& reason);
QString refusedFiller(const QString& word, const QString& reason);
QString unreadableRow(const QString& table, qint64 rowid);

} // namespace storage::PulledEntries
