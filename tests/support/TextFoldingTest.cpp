/*
 * Checks the folding that makes spellings comparable: decomposition, removal of non-spacing marks,
 * then full case folding. Python's unicodedata gives the expected text for a fixed list of
 * samples, which the tests of offsets and idempotence use again. Folding can make a text longer or
 * shorter, so a hit in the folded text has to go through mapRange before it names a place in the
 * original.
 */
#include "Support/TextFolding.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using support::fold;
using support::foldWithOffsets;
using support::TextRange;

namespace {

// Characters whose decomposition and case folding have not changed between the Unicode versions of
// Python and ICU on this machine.
const QStringList oracleCases = {
    QStringLiteral("Straße"),
    QStringLiteral("STRASSE ẞ"),
    QStringLiteral("İstanbul ı"),
    QStringLiteral("Ǆemal ǅ ǆ Ǳ"),
    QStringLiteral("Müller MÜLLER Mu\u0308ller"),
    QStringLiteral("Café Ångström \u212B"),
    QStringLiteral("ΣΊΣΥΦΟΣ ς ᾳ ΐ"),
    QStringLiteral("ﬁ ﬀ ŉ ǰ µ K"),
    QStringLiteral("Ⅻ Ⓐ Ａ"),
    QStringLiteral("a\u0316\u0301\u0300b \u0345 \u0301start"),
    QStringLiteral("한국어 ø æ Œ ł đ"),
    QStringLiteral("👨‍👩‍👧 🇩🇪 👍🏽 𝐀"),
    QStringLiteral("ǅ\u0301 Ḯ ǖ"),
    QString(),
};

} // namespace

TEST(TextFolding, MatchesNfdWithoutNonSpacingMarksThenFullCaseFold) {
    // The order of steps matters. "ᾳ" decomposes into α and U+0345, a mark that is dropped,
    // whereas case folding first would turn it into "αι" and the iota would stay.
    const char* script = "import json, sys, unicodedata\n"
                         "def fold(s):\n"
                         "    d = unicodedata.normalize('NFD', s)\n"
                         "    return ''.join(c for c in d if unicodedata.category(c) != 'Mn').casefold()\n"
                         "print(json.dumps([fold(s) for s in json.load(sys.stdin)]))\n";
    // JSON carries the empty sample, which a list of lines could lose. On the way back json.dumps
    // escapes what is not ASCII, so the output encoding of Python plays no part.
    const QByteArray input = QJsonDocument(QJsonArray::fromStringList(oracleCases)).toJson();
    const auto result =
        testsupport::run(testsupport::python(), {QStringLiteral("-c"), QString::fromUtf8(script)}, input);
    const QJsonArray expected = QJsonDocument::fromJson(result.out).array();
    // A script without a usable answer gives an empty array; the test ends here before anything is
    // indexed.
    ASSERT_EQ(expected.size(), oracleCases.size());
    for (qsizetype i = 0; i < oracleCases.size(); ++i) {
        EXPECT_EQ(fold(oracleCases[i]), expected[i].toString()) << oracleCases[i].toStdString();
        EXPECT_EQ(foldWithOffsets(oracleCases[i]).text, expected[i].toString())
            << oracleCases[i].toStdString();
    }
}

TEST(TextFolding, OffsetsPointAtTheOriginalCharacter) {
    for (const QString& text : oracleCases) {
        const auto folded = foldWithOffsets(text);
        // There is one offset more than there are folded units. It holds the original length, so a
        // range that reaches the end has an end to map to.
        ASSERT_EQ(folded.offsets.size(), folded.text.size() + 1) << text.toStdString();
        EXPECT_EQ(folded.offsets.last(), text.size());
        // Folding one original character on its own yields exactly the units attributed to it.
        QHash<qsizetype, QString> produced;
        // Collects the folded units by the original position they came from. "Straße" gives
        // "strasse" with offsets 0 1 2 3 4 4 5 and the closing 6, so position 4 collects "ss".
        for (qsizetype i = 0; i < folded.text.size(); ++i)
            produced[folded.offsets[i]].append(folded.text[i]);
        // Steps by whole characters, two units for a surrogate pair. A dropped mark has no entry
        // in the hash, and value() then returns an empty string, which is also what the mark folds
        // to alone.
        for (qsizetype i = 0; i < text.size(); i += text[i].isHighSurrogate() ? 2 : 1) {
            const QString character = text.mid(i, text[i].isHighSurrogate() ? 2 : 1);
            EXPECT_EQ(produced.value(i), fold(character)) << text.toStdString() << " at " << i;
        }
    }
}

TEST(TextFolding, MapsFoldedRangesBackToTheOriginal) {
    struct Case {
        QString original;
        QString needle; // sought in the folded text
        TextRange expected;
    };
    // Expected ranges are start and length in the original. "Straße Über" folds to "strasse uber",
    // where "uber" starts at 8; the extra s of "ß" makes that 7 in the original.
    const Case cases[] = {
        {QStringLiteral("Straße Über"), QStringLiteral("uber"), {7, 4}},
        {QStringLiteral("Straße Über"), QStringLiteral("strasse"), {0, 6}},
        {QStringLiteral("Straße Über"), QStringLiteral("sse"), {4, 2}},
        {QStringLiteral("Straße Über"), QStringLiteral("e u"), {5, 3}},
        // Half of the "ss" from "ß" still covers the whole "ß".
        {QStringLiteral("Straße Über"), QStringLiteral("as"), {3, 2}},
        // Dropped combining marks stay with their base letter.
        {QStringLiteral("Mu\u0308ller"), QStringLiteral("mu"), {0, 3}},
        {QStringLiteral("Mu\u0308ller"), QStringLiteral("ller"), {3, 4}},
        {QStringLiteral("x e\u0301\u0323"), QStringLiteral("e"), {2, 3}},
        {QStringLiteral("😀É"), QStringLiteral("e"), {2, 1}},
        {QStringLiteral("😀É"), QStringLiteral("😀"), {0, 2}},
    };
    for (const Case& c : cases) {
        const auto folded = foldWithOffsets(c.original);
        const qsizetype at = folded.text.indexOf(c.needle);
        // Without a hit, at would be -1, which is no start for mapRange.
        ASSERT_GE(at, 0) << c.needle.toStdString();
        const TextRange range = folded.mapRange(at, c.needle.size());
        EXPECT_EQ(range, c.expected) << c.original.toStdString() << " / " << c.needle.toStdString()
                                     << ": got " << range.start << "+" << range.length;
    }
}

TEST(TextFolding, SplittingASurrogatePairStillCoversTheWholeCharacter) {
    const auto folded = foldWithOffsets(QStringLiteral("a😀b"));
    // The first range covers only the first half of the emoji, the second its second half and the
    // "b". Both grow outward to the start or end of the character.
    EXPECT_EQ(folded.mapRange(1, 1), (TextRange{1, 2}));
    EXPECT_EQ(folded.mapRange(2, 2), (TextRange{1, 3}));
}

TEST(TextFolding, IsIdempotentAndEqualisesSpellings) {
    // Text that is already folded can be folded again without harm, so callers need not keep track
    // of it.
    for (const QString& text : oracleCases)
        EXPECT_EQ(fold(fold(text)), fold(text)) << text.toStdString();
    EXPECT_EQ(fold(QStringLiteral("JÖRG")), fold(QStringLiteral("Jorg")));
    EXPECT_EQ(fold(QStringLiteral("Café")), fold(QStringLiteral("cafe\u0301")));
    // Folding drops the dots of an umlaut but does not spell it out as "ue".
    EXPECT_NE(fold(QStringLiteral("Müller")), fold(QStringLiteral("Mueller")));
}
