/*
 * Checks the unpadded base64url codec in both directions, then the helpers that read an account ID
 * and a token marker out of a credential. Those helpers work on the first non-empty dot-separated
 * part, decoded as a JSON object. The credential cases build their payloads with the same encode,
 * so a codec error shows up in both groups. Malformed input is expected to end in nullopt or
 * false.
 */
#include "ZenthAccess/Base64URL.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using zenthaccess::Base64URL::credentialID;
using zenthaccess::Base64URL::decode;
using zenthaccess::Base64URL::encode;
using zenthaccess::ZenthCredential::authorization;
using zenthaccess::ZenthCredential::isToken;

QString payloadPart(const QByteArray& json) {
    return encode(json);
}

TEST(Base64URLTest, Rfc4648VectorsWithoutPaddingAndBack) {
    // RFC 4648, section 10, with the padding removed.
    const std::pair<QByteArray, QString> cases[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(encode(bytes), text);
        EXPECT_EQ(decode(text), bytes);
    }
}

TEST(Base64URLTest, UsesTheUrlAlphabetAndRejectsWhatIsNotBase64url) {
    // 0xfb 0xff 0xbf is "+/+/" in the standard alphabet (RFC 4648 section 5 table).
    EXPECT_EQ(encode(QByteArray::fromHex("fbffbf")), "-_-_");
    EXPECT_EQ(decode("-_-_"), QByteArray::fromHex("fbffbf"));
    // 32 bytes are 256 bits, which take 43 characters of 6 bits; 64 bytes take 86. The device
    // identity tests expect the same lengths for a public key and a signature.
    EXPECT_EQ(encode(QByteArray(32, 'x')).size(), 43);
    EXPECT_EQ(encode(QByteArray(64, 'x')).size(), 86);
    // A lone fifth character carries only 6 bits, too few for another byte, so the whole text is
    // refused, not cut to "foo".
    EXPECT_EQ(decode("Zm9vY"), std::nullopt); // length 1 modulo 4
    EXPECT_EQ(decode("Zm9v!g"), std::nullopt);
    EXPECT_EQ(decode("Zg=="), QByteArray("f")); // padded input still decodes
}

TEST(Base64URLTest, ReadsTheCredentialPayload) {
    const QString good = payloadPart(R"({"t":"tok","lid":"acct-7"})");
    struct Case {
        QString credential;
        std::optional<QString> lid;
        bool token;
    };
    // The ID and the token marker are judged separately: a payload may have a "lid" without being
    // a token. Both must be strings, and "tok" is compared with its case, so "TOK" and the number
    // 1 do not count.
    const Case cases[] = {
        {good + ".sig", QStringLiteral("acct-7"), true},
        {".." + good + ".sig", QStringLiteral("acct-7"), true}, // leading dots are skipped
        {payloadPart(R"({"lid":"a"})") + ".x", QStringLiteral("a"), false},
        {payloadPart(R"({"t":1,"lid":5})") + ".x", std::nullopt, false},
        {payloadPart(R"({"t":"TOK"})") + ".x", std::nullopt, false},
        {payloadPart(R"(["tok"])") + ".x", std::nullopt, false},
        {QStringLiteral("not*base64.x"), std::nullopt, false},
        {QStringLiteral("..."), std::nullopt, false},
        {QString(), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credential.toStdString());
        EXPECT_EQ(credentialID(c.credential), c.lid);
        EXPECT_EQ(isToken(c.credential), c.token);
    }
    EXPECT_EQ(authorization("abc.def"), "Token abc.def");
}

} // namespace
