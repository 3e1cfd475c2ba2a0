#pragma once

#include "Storage/People/TaskRecords.h"

#include <QList>
#include <QString>

namespace storage {

// Word-boundary correction with the custom dictionary. Pure; never fails; any thread.
namespace DictionaryCorrection {

// `text` with filler words removed first when `removingFillers` is set (FillerFilter, no
// language), then, for each term in list order and each of its aliases in stored order, every
// case-insensitive whole-word occurrence of the alias (not touching a letter or number on either
// side) replaced by the term's `term`, taken literally. Diacritics count: "Muller" does not match
// "Müller". An alias that is empty or only spaces and tabs is skipped.
QString apply(const QList<DictionaryTerm>& terms, const QString& text, bool removingFillers);

} // namespace DictionaryCorrection
} // namespace storage
