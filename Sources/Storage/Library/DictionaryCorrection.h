#pragma once

#include "Storage/People/TaskRecords.h"
#include "Support/Regex.h"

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

// apply() for many texts with the same terms: the patterns are made once. Immutable once made, so
// one corrector may serve several threads.
class Corrector {
public:
    explicit Corrector(const QList<DictionaryTerm>& terms);
    QString apply(const QString& text, bool removingFillers) const;

private:
    struct Alias {
        QString folded; // case-folded: every match holds it ignoring case
        support::Regex pattern;
        QString replacement;
    };
    QList<Alias> aliases_;
};

} // namespace DictionaryCorrection
} // namespace storage
