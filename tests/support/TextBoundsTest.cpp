/*
 * Checks how text from outside is made fit for single-line fields, long notes and the display of
 * file names. Lengths are counted in UTF-16 code units, as QString does, and a cut gives up one
 * unit rather than split a surrogate pair. The three kinds differ in what they do with control
 * characters: a line turns them into spaces, a long text keeps breaks and tabs but loses NULs, and
 * a file name also drops direction marks.
 */
#include "Support/TextBounds.h"

#include <gtest/gtest.h>

namespace {

// One table row, used for pasted lines and for file names alike: the input, the expected result
// and a label for the failure message.
struct LineCase {
    const char* what;
    QString pasted;
    QString stored;
};

// What a paste into a single-line field may bring: every control character becomes a space, the
// rest stays as it came (no trimming, no joining of spaces: the field's owner decides that).
TEST(TextBoundsTest, OneLineTurnsEveryControlCharacterIntoASpace) {
    // Each control character gives its own space, so "Jour\r\nfixe" keeps its length of 10. U+2028
    // and U+2029 are separators and not control characters in Unicode, so a check for that
    // category alone would miss them. The split literals keep a following "b" or "c" out of the
    // hex escape.
    const QList<LineCase> cases = {
        {"tab", QStringLiteral("Jour\tfixe"), QStringLiteral("Jour fixe")},
        {"line feed", QStringLiteral("Jour\nfixe"), QStringLiteral("Jour fixe")},
        {"carriage return and line feed", QStringLiteral("Jour\r\nfixe"), QStringLiteral("Jour  fixe")},
        {"vertical tab and form feed", QStringLiteral("a\vb\fc"), QStringLiteral("a b c")},
        {"NUL", QString::fromUtf16(u"a\0b", 3), QStringLiteral("a b")},
        {"escape and delete", QStringLiteral("a\x1b" "b\x7f" "c"), QStringLiteral("a b c")},
        {"next line (C1)", QStringLiteral("a\u0085b"), QStringLiteral("a b")},
        {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), QStringLiteral("a b c")},
        {"letters, umlauts and emoji stay", QStringLiteral("Übergabe 👍🏽 Straße"), QStringLiteral("Übergabe 👍🏽 Straße")},
        {"no-break space stays", QStringLiteral("a\u00A0b"), QStringLiteral("a\u00A0b")},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(support::oneLine(c.pasted), c.stored) << c.what;
}

TEST(TextBoundsTest, CutsAtTheLimitButNeverBetweenTheHalvesOfASurrogatePair) {
    const QString emoji = QStringLiteral("😀"); // two code units
    ASSERT_EQ(emoji.size(), 2);
    // "ab😀c": a limit of 3 would end between the emoji's halves.
    const QString text = QStringLiteral("ab") + emoji + QStringLiteral("c");
    EXPECT_EQ(support::cutText(text, 3), QStringLiteral("ab"));
    EXPECT_EQ(support::cutText(text, 4), QStringLiteral("ab") + emoji);
    EXPECT_EQ(support::cutText(text, 2), QStringLiteral("ab"));
    EXPECT_EQ(support::cutText(text, 10), text);
    EXPECT_EQ(support::cutText(text, 0), QString());

    const QString flood = emoji.repeated(400);
    const QString line = support::oneLine(flood);
    // Holds as long as the limit is even and at most 800, the length of the 400 pairs.
    EXPECT_EQ(line.size(), support::lineTextLimit);
    EXPECT_TRUE(line.back().isLowSurrogate());
    // The "x" shifts the pairs to odd positions, so the limit falls inside one and the text ends a
    // unit earlier.
    const QString odd = support::oneLine(QStringLiteral("x") + flood);
    EXPECT_EQ(odd.size(), support::lineTextLimit - 1);
    EXPECT_TRUE(odd.back().isLowSurrogate());
}

TEST(TextBoundsTest, ALongTextOfMegabytesIsCutToItsBoundAndLosesItsNulls) {
    const QString tenMegabytes = QString::fromUtf16(u"Notiz\0\n", 7).repeated(10 * 1024 * 1024 / 7);
    const QString kept = support::longText(tenMegabytes);
    EXPECT_LE(kept.size(), support::longTextLimit);
    // Six of seven units survive. Cutting before the NULs are dropped leaves about 6/7 of the
    // limit, cutting afterwards all of it; 5/7 allows both.
    EXPECT_GT(kept.size(), support::longTextLimit * 5 / 7);
    EXPECT_FALSE(kept.contains(QChar(u'\0')));
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Notiz\nNotiz\n")));
    // Line breaks and tabs belong to a long text.
    EXPECT_EQ(support::longText(QStringLiteral("a\tb\r\nc")), QStringLiteral("a\tb\r\nc"));
}

TEST(TextBoundsTest, AFileNameIsShownWithoutItsDirectionMarks) {
    // Direction marks change the order on screen: with U+202E the first name would look like
    // "Notizfdp.txt". They vanish without a space, unlike the line break, and letters that run
    // right to left stay.
    const QList<LineCase> cases = {
        {"right-to-left override", QStringLiteral("Notiz\u202Etxt.pdf"), QStringLiteral("Notiztxt.pdf")},
        {"embeddings and pop", QStringLiteral("a\u202A\u202B\u202C\u202Db.txt"), QStringLiteral("ab.txt")},
        {"isolates", QStringLiteral("\u2066a\u2067b\u2068c\u2069.md"), QStringLiteral("abc.md")},
        {"marks", QStringLiteral("a\u200E\u200Fb\u061C.csv"), QStringLiteral("ab.csv")},
        {"a line break in a name", QStringLiteral("Zeile\nzwei.txt"), QStringLiteral("Zeile zwei.txt")},
        {"Hebrew letters stay", QStringLiteral("שלום.txt"), QStringLiteral("שלום.txt")},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(support::shownFileName(c.pasted), c.stored) << c.what;
}

} // namespace
