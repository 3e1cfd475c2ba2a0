/*
 * Checks that splitting breaks at every single newline character, keeps the empty pieces and
 * leaves similar characters inside a line.
 */
#include "Support/Lines.h"

#include <gtest/gtest.h>

using support::splitLines;

TEST(Lines, SplitsAtEveryNewlineCharacterKeepingEmptyPieces) {
    struct Case {
        QString text;
        QStringList lines;
    };
    // CR and LF count separately, so "a\r\nb" has an empty piece between them. There is one piece
    // more than there are newline characters: "a\n\nb\n" gives four, and an empty text still gives
    // one.
    const Case cases[] = {
        {QString(), {QString()}},
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\n\nb\n"), {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {QStringLiteral("\n"), {QString(), QString()}},
        {QStringLiteral("a\u000Bb\u000Cc\rd\u0085e\u2028f\u2029g"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
          QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g")}},
        // Neighbours of the newline set do not split.
        {QStringLiteral("a\tb\u000E\u0084\u2027\u202A\u00A0c"),
         {QStringLiteral("a\tb\u000E\u0084\u2027\u202A\u00A0c")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text.toStdString();
}
