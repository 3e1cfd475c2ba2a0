#include "LanguageRecognizer.h"

#include <cld2/public/compact_lang_det.h>

namespace comparison {

std::optional<LanguageRecognizer::Language> LanguageRecognizer::dominantLanguage(const QString& text) const {
    const QByteArray utf8 = text.toUtf8(); // QString's encoder always gives valid UTF-8
    CLD2::Language top[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE};
    int percent[3] = {0, 0, 0};
    int textBytes = 0;
    bool reliable = false;
    CLD2::DetectLanguageSummary(utf8.constData(), int(utf8.size()), true, top, percent, &textBytes,
                                &reliable);
    std::optional<Language> best;
    int bestPercent = -1;
    for (int i = 0; i < 3; ++i) {
        std::optional<Language> language;
        if (top[i] == CLD2::ENGLISH) language = Language::english;
        if (top[i] == CLD2::GERMAN) language = Language::german;
        // Ranked best first: an equal share later in the list does not win.
        if (language && percent[i] > bestPercent) {
            best = language;
            bestPercent = percent[i];
        }
    }
    return best;
}

} // namespace comparison
