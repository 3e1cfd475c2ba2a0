#include "Storage/Library/DictionaryCorrection.h"

#include "Storage/Database/FillerFilter.h"
#include "Support/Regex.h"

#include <algorithm>

namespace storage::DictionaryCorrection {

QString apply(const QList<DictionaryTerm>& terms, const QString& text, bool removingFillers) {
    QString result = removingFillers ? FillerFilter::apply(text) : text;
    for (const DictionaryTerm& term : terms) {
        const QString replacement = support::Regex::escapedTemplate(term.term);
        for (const QString& alias : term.aliases) {
            const bool blank = std::all_of(alias.cbegin(), alias.cend(), [](QChar ch) {
                return ch == u'\t' || ch.category() == QChar::Separator_Space;
            });
            if (blank) continue;
            // The alias as stored, so that blanks around it must match too.
            const auto pattern = support::Regex::make(QStringLiteral(R"((?<![\p{L}\p{N}]))") +
                                                          support::Regex::escapedPattern(alias) +
                                                          QStringLiteral(R"((?![\p{L}\p{N}]))"),
                                                      support::Regex::Option::caseInsensitive);
            if (!pattern) continue;
            result = pattern->replaceAll(result, replacement);
        }
    }
    return result;
}

} // namespace storage::DictionaryCorrection
