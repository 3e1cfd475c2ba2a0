#include "Support/CaseFolding.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

// ICU's full case folding of the whole text, the slow way round.
QString icuFolded(const QString& text) {
    UChar buffer[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(buffer, 64, reinterpret_cast<const UChar*>(text.utf16()),
                                         int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

TEST(CaseFolding, TheLatinQuickPathFoldsEveryUnitAsIcuDoes) {
    for (char16_t unit = 0; unit <= 0xFF; ++unit) {
        const QString text = QStringLiteral("a") + QChar(unit) + QStringLiteral("Z");
        EXPECT_EQ(support::caseFolded(text), icuFolded(text)) << "U+" << std::hex << int(unit);
    }
}

TEST(CaseFolding, FullFoldingBeyondLatin) {
    const struct {
        QString text, folded;
    } cases[] = {
        {"Straße STRASSE", "strasse strasse"},
        {"ΣΊΣΥΦΟΣ σίσυφος", "σίσυφοσ σίσυφοσ"},
        {"\u212A\u017F", "ks"},               // Kelvin sign, long s
        {"\uFB01nal", "final"},               // ligature fi
        {"\u0130", "i\u0307"},                // capital I with dot: two code points
        {"Mu\u0308ller", "mu\u0308ller"},     // marks stay where they are
        {"😀 Ab", "😀 ab"},                    // surrogate pairs pass unchanged
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(support::caseFolded(c.text), c.folded) << c.text.toStdString();
}

// The quick search must find exactly what searching the folded text finds, also where a unit
// folds to two ("ß") or to one beyond Latin-1 ("µ"), wherever in the text that unit stands.
TEST(CaseFolding, ContainsFindsWhatTheFoldedTextHolds) {
    const QString texts[] = {"Straße",  "STRASSE", "xµy",       "Kaltenbrunner", "", "abc\u0130", "Stras",
                             "ßtrasse", "Maße ss", "σίσυφος", "Ab ab AB",      "K8S", "a\u212Ab"};
    const QString needles[] = {"strasse", "ss", "μ", "µ", "bruner", "brunner", "", "i\u0307", "ab ab", "k8s", "kb",
                               "σίσυφοσ", "sse", "ß", "e s"};
    for (const QString& text : texts)
        for (const QString& needle : needles) {
            const QString folded = support::caseFolded(needle);
            EXPECT_EQ(support::caseFoldedContains(text, folded), support::caseFolded(text).contains(folded))
                << text.toStdString() << " / " << needle.toStdString();
        }
    EXPECT_TRUE(support::caseFoldedContains(QStringLiteral("Die Straße"), QStringLiteral("strasse")));
    EXPECT_FALSE(support::caseFoldedContains(QStringLiteral("Kaltenbrunner"), QStringLiteral("bruner")));
}

} // namespace
