/*
 * Checks the helpers that accept or clean text before it is used as a token, a header value,
 * displayed text or a log line. Tokens and header values are only accepted or refused, while the
 * other two helpers return a changed string.
 */
#include "Support/PeerText.h"

#include <gtest/gtest.h>

namespace {

using namespace support;

TEST(PeerText, ATokenIsVisibleAsciiNotEmptyAndBounded) {
    const struct {
        QString token;
        bool wellFormed;
    } cases[] = {
        {QStringLiteral("eyJ0Ijoi.dG9r-_~+/="), true},
        {QString(maxTokenLength, u'a'), true},
        {QString(maxTokenLength + 1, u'a'), false},
        {QString(), false},
        {QStringLiteral("tok\r\nX-Injected: yes"), false},
        {QStringLiteral("tok en"), false},
        {QStringLiteral("tok\tn"), false},
        {QStringLiteral("tök"), false},
        {QStringLiteral("tok\x7f"), false},
    };
    // The message shows only the first 40 characters, since two of the tokens are about
    // maxTokenLength long.
    for (const auto& c : cases)
        EXPECT_EQ(isWellFormedToken(c.token), c.wellFormed) << c.token.left(40).toStdString();
}

TEST(PeerText, AHeaderValueHasNoControlCharacterButATab) {
    EXPECT_TRUE(isSafeHeaderValue("Bearer a\tb"));
    // The last value needs its explicit length, because a plain C string would end at the NUL and
    // leave just "a".
    for (const QByteArray& value : {QByteArray("a\r\nb"), QByteArray("a\nb"), QByteArray("a\x7f"), QByteArray("a\0b", 3)})
        EXPECT_FALSE(isSafeHeaderValue(value)) << value.toStdString();
}

TEST(PeerText, DirectionMarksGoAndTheCutKeepsSurrogatePairsWhole) {
    EXPECT_EQ(withoutBidiControls(QStringLiteral("Rechnung \u202Efdp.exe\u2069")), QStringLiteral("Rechnung fdp.exe"));
    EXPECT_EQ(withoutBidiControls(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    // "a" and a musical symbol (two UTF-16 units): a cut at two keeps only "a".
    const QString clef = QStringLiteral("a") + QString::fromUcs4(U"\U0001D11E");
    EXPECT_EQ(withoutBidiControls(clef, 2), QStringLiteral("a"));
    EXPECT_EQ(withoutBidiControls(clef, 3), clef);
}

TEST(PeerText, ALogLineIsOneLineAndCut) {
    // CR and LF each become one space, hence the two spaces.
    EXPECT_EQ(forLog(QStringLiteral("boom\r\n2026-12-30 INFO signed in")), QStringLiteral("boom  2026-12-30 INFO signed in"));
    const QString cut = forLog(QString(300 * 1024, u'x'));
    // 200 characters are kept and the ellipsis is added after them.
    EXPECT_EQ(cut.size(), 201);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_EQ(forLog(QStringLiteral("kurz")), QStringLiteral("kurz"));
}

} // namespace
