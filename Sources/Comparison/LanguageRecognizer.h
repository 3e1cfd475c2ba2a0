#pragma once

#include <QString>
#include <optional>

namespace comparison {

// Names the dominant language of a short text, German or English only, over CLD2. Of CLD2's three
// top languages the better of German and English wins; none when neither is among them. Holds no
// state between texts; one object per caller and thread.
class LanguageRecognizer {
public:
    enum class Language { german, english };

    std::optional<Language> dominantLanguage(const QString& text) const;
};

} // namespace comparison
