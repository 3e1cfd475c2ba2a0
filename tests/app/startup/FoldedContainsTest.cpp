#include "App/Sources/MainWindow/FoldedContains.h"

#include "Support/TextFolding.h"

#include <gtest/gtest.h>

namespace {

// foldedContains answers as the folded text does: every Latin-1 unit between neighbours and at
// both ends, then texts where a match starts inside an expansion ("ß"), runs into a unit beyond
// Latin-1, or meets combining marks and characters that fold to several.
TEST(FoldedContains, AnswersAsTheFoldedTextDoes) {
    const auto check = [](const QString& text, const QString& needle) {
        const QString folded = support::fold(needle);
        EXPECT_EQ(app::foldedContains(text, folded), support::fold(text).contains(folded))
            << text.toStdString() << " / " << needle.toStdString();
    };
    for (char16_t unit = 0; unit < 256; ++unit) {
        const QString alone(QChar{unit});
        const QString text = QStringLiteral("x") + alone + QStringLiteral("Y");
        for (const QString& needle : {alone, text, support::fold(alone).right(1) + QStringLiteral("y"),
                                      QStringLiteral("x") + support::fold(alone).left(1), QStringLiteral("xy")}) {
            check(text, needle);
            check(alone, needle);
        }
    }
    const QString texts[] = {"Straße",     "STRASSE",     "aßb",       "Maß",         "Müller 😀",  "😀 Müller",
                             "Mu\u0308ller", "İstanbul",   "ǅemal",     "ﬁnal",        "Ærø µ",       "Kaltenbrunner",
                             "Ab ab AB",   "ΣΊΣΥΦΟΣ",     "",          QString(QChar(0)) + "a", "Café Ångström"};
    const QString needles[] = {"strasse", "sse",  "ss",     "sb",  "ass",   "s",       "müller", "r 😀", "😀",
                               "istanbul", "i̇",   "dž",     "fi",  "μ",     "ærø",     "bruner", "brunner",
                               "ab ab",   "σίσυφοσ", "x", "",    "cafe ang", "\u0000a", "lérx"};
    for (const QString& text : texts)
        for (const QString& needle : needles)
            check(text, needle);
    EXPECT_TRUE(app::foldedContains(QStringLiteral("Die Straße"), QStringLiteral("strasse")));
    EXPECT_TRUE(app::foldedContains(QStringLiteral("Angebot für MÜLLER"), QStringLiteral("muller")));
    EXPECT_FALSE(app::foldedContains(QStringLiteral("Kaltenbrunner"), QStringLiteral("bruner")));
}

} // namespace
