/*
 * Replaces misheard spellings by compiling each usable alias into a pattern once and running the
 * patterns over a text in order. The free apply() builds a Corrector for a single text.
 */
#include "Storage/Library/DictionaryCorrection.h"

#include "Storage/Database/FillerFilter.h"
#include "Support/CaseFolding.h"

#include <algorithm>

namespace storage::DictionaryCorrection {

QString apply(const QList<DictionaryTerm>& terms, const QString& text, bool removingFillers) {
    return Corrector(terms).apply(text, removingFillers);
}

Corrector::Corrector(const QList<DictionaryTerm>& terms) {
    for (const DictionaryTerm& term : terms) {
        const QString replacement = support::Regex::escapedTemplate(term.term);
        for (const QString& alias : term.aliases) {
            // all_of is true for an empty range, so an empty alias is skipped too; its pattern
            // would match between characters.
            const bool blank = std::all_of(alias.cbegin(), alias.cend(), [](QChar ch) {
                return ch == u'\t' || ch.category() == QChar::Separator_Space;
            });
            if (blank) continue;
            // The alias as stored, so that blanks around it must match too.
            const auto pattern = support::Regex::make(QStringLiteral(R"((?<![\p{L}\p{N}]))") +
                                                          support::Regex::escapedPattern(alias) +
                                                          QStringLiteral(R"((?![\p{L}\p{N}]))"),
                                                      support::Regex::Option::caseInsensitive);
            // An alias whose pattern cannot be made is left out; the others still work.
            if (!pattern) continue;
            aliases_.append({support::caseFolded(alias), *pattern, replacement});
        }
    }
}

// Replacements build on each other: a later alias is searched in the text that earlier ones have
// already changed, which is why the check uses `result` and not `text`. The lookarounds in the
// patterns keep an alias "an" from matching inside "Mann".
QString Corrector::apply(const QString& text, bool removingFillers) const {
    QString result = removingFillers ? FillerFilter::apply(text) : text;
    // An alias that the folded text does not hold cannot match, and most texts hold none.
    for (const Alias& alias : aliases_) {
        if (!support::caseFoldedContains(result, alias.folded)) continue;
        result = alias.pattern.replaceAll(result, alias.replacement);
    }
    return result;
}

} // namespace storage::DictionaryCorrection
