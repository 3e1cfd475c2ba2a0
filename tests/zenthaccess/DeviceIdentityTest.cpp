/*
 * Checks the device's Ed25519 identity: loading a raw key, signing, and building the signed
 * request headers from method, path, time and body. Signatures are compared with published vectors
 * and then verified by a separate Python process, so signer and verifier cannot share a mistake.
 * The remaining tests cover the inputs of that signed message, namely the millisecond time and the
 * path with its query, and the default device name read from a file.
 */
#include "ZenthAccess/DeviceIdentity.h"

#include "TestSupport.h"
#include "ZenthAccess/Base64URL.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using zenthaccess::DeviceIdentity;
using zenthaccess::HeaderList;
using namespace std::chrono_literals;

// RFC 8032, section 7.1, tests 1 to 3.
struct Vector {
    const char* secret;
    const char* pub;
    const char* message;
    const char* signature;
};
const Vector vectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
     "0595bbe2465"
     "5141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2ea"
     "eb4302aee"
     "b00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e"
     "9716ed28d"
     "c027beceea1ec40a"},
};

// The dereference relies on the vector's secret being exactly 32 bytes; fromRaw gives an empty
// optional for other lengths such as 31.
DeviceIdentity rfcKey() {
    return *DeviceIdentity::fromRaw(QByteArray::fromHex(vectors[0].secret));
}

// Returns the first match, and an empty array for a header that is not there. Absent and empty
// look alike here, which is why the callers also check the size of the list.
QByteArray value(const HeaderList& headers, const QByteArray& name) {
    for (const auto& [key, v] : headers) {
        if (key == name) return v;
    }
    return {};
}

// Verifies with Python's `cryptography`, not with our code.
bool pythonVerifies(const QString& signPub, const QByteArray& message, const QByteArray& signature) {
    // The key and signature arrive without padding, so the script adds it back: 43 characters need
    // one "=", 86 need two. The message travels as hex because it contains newlines and may hold
    // arbitrary bytes.
    const QString script = QStringLiteral(
        "import sys,base64\n"
        "from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey\n"
        "d=lambda t: base64.urlsafe_b64decode(t+'='*(-len(t)%4))\n"
        "k,m,s=sys.argv[1:4]\n"
        "try:\n Ed25519PublicKey.from_public_bytes(d(k)).verify(d(s),bytes.fromhex(m)); print('ok')\n"
        "except Exception: print('bad')\n");
    const auto result =
        testsupport::run(testsupport::python(), {"-c", script, signPub, QString::fromLatin1(message.toHex()),
                                                 QString::fromLatin1(signature)});
    // Whatever is not exactly "ok" counts as a failed verification, including a script that could
    // not run. A negative result therefore only means something next to a positive one from the
    // same setup.
    return result.out.trimmed() == "ok";
}

TEST(DeviceIdentityTest, Rfc8032Vectors) {
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.pub);
        const auto identity = DeviceIdentity::fromRaw(QByteArray::fromHex(v.secret));
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->publicKey().toHex(), v.pub);
        EXPECT_EQ(identity->sign(QByteArray::fromHex(v.message))->toHex(), v.signature);
        EXPECT_EQ(identity->rawRepresentation().toHex(), v.secret);
        const QString pub = identity->signPub();
        EXPECT_EQ(pub.size(), 43);
        EXPECT_FALSE(pub.contains('=') || pub.contains('+') || pub.contains('/'));
    }
    // An Ed25519 secret is 32 bytes; one byte less must be refused, not padded.
    EXPECT_FALSE(DeviceIdentity::fromRaw(QByteArray(31, 'k')));
}

TEST(DeviceIdentityTest, HeadersVerifyIndependentlyAndBreakWhenAnyPartChanges) {
    const DeviceIdentity identity = DeviceIdentity::generate();
    const QUrl url("https://relay.example/v1/stt/live?lang=de&x=1");
    const QByteArray body = R"({"a":1})";
    // A fixed time with a millisecond part that is not zero, so a timestamp cut to seconds would
    // not match "1700000123456".
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456, Qt::UTC);
    const auto headers = identity.headers("POST", url, body, QStringLiteral("dev-1"), now);
    ASSERT_TRUE(headers);
    ASSERT_EQ(headers->size(), 3);
    EXPECT_EQ(value(*headers, "x-ts"), "1700000123456");
    EXPECT_EQ(value(*headers, "x-device"), "dev-1");
    const QByteArray sig = value(*headers, "x-sig");
    EXPECT_EQ(sig.size(), 86);

    // The message as the service rebuilds it; the digest comes from Python's hashlib.
    const auto digest = testsupport::run(
        testsupport::python(),
        {"-c",
         "import hashlib,base64,sys;print(base64.urlsafe_b64encode(hashlib.sha256(sys.argv[1].encode())"
         ".digest()).rstrip(b'=').decode())",
         QString::fromUtf8(body)});
    // The signed text is four lines joined by newlines with none at the end: method, path with
    // query, milliseconds, and the base64url digest of the body. The timestamp is written out, so
    // it must stay equal to the value of now above.
    const auto message = [&](const QByteArray& method, const QByteArray& path, const QByteArray& bodyDigest) {
        return method + "\n" + path + "\n1700000123456\n" + bodyDigest;
    };
    const QByteArray goodDigest = digest.out.trimmed();
    EXPECT_TRUE(
        pythonVerifies(identity.signPub(), message("POST", "/v1/stt/live?lang=de&x=1", goodDigest), sig));
    // From here each check changes one part of the message, first the method, then the query, then
    // the body digest, and keeps the signature. If one of them still verified, that part would not
    // be covered by the signature.
    EXPECT_FALSE(
        pythonVerifies(identity.signPub(), message("GET", "/v1/stt/live?lang=de&x=1", goodDigest), sig));
    EXPECT_FALSE(
        pythonVerifies(identity.signPub(), message("POST", "/v1/stt/live?lang=de&x=2", goodDigest), sig));
    const QByteArray otherBody = zenthaccess::Base64URL::encode(zenthaccess::sha256(R"({"a":2})")).toLatin1();
    EXPECT_FALSE(
        pythonVerifies(identity.signPub(), message("POST", "/v1/stt/live?lang=de&x=1", otherBody), sig));

    // Without a device ID the x-device header is left out entirely, leaving the timestamp and the
    // signature.
    const auto two = identity.headers("GET", url, {}, std::nullopt, now);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2);
    EXPECT_EQ(value(*two, "x-device"), QByteArray());
}

// 1,500,000 ns is 1.5 ms. The negative case separates the rounding modes: -1.5 ms must become -2,
// where adding a half and rounding down would give -1. The header case does the same for 2.5 ms,
// which rounds to 3 and not to the even 2.
TEST(DeviceIdentityTest, MillisecondsRoundHalvesAwayFromZero) {
    EXPECT_EQ(DeviceIdentity::unixMillis(1'700'000'000'000'500'000ns), 1'700'000'000'001);
    EXPECT_EQ(DeviceIdentity::unixMillis(1'700'000'000'000'499'999ns), 1'700'000'000'000);
    EXPECT_EQ(DeviceIdentity::unixMillis(-1'500'000ns), -2);
    EXPECT_EQ(DeviceIdentity::unixMillis(-1'499'999ns), -1);
    const auto headers = rfcKey().headers("GET", QUrl("https://h/"), {}, std::nullopt, 2'500'000ns);
    EXPECT_EQ(value(*headers, "x-ts"), "3");
}

// The signed path must match the request line byte for byte, so percent escapes stay as they are:
// decoding %2F or %20 would change the signed text. An empty path becomes "/", an empty query
// loses its "?", and scheme, host, port and fragment do not appear.
TEST(DeviceIdentityTest, PathAndQueryKeepsTheEncodedForm) {
    const std::pair<QString, QString> cases[] = {
        {"https://api.example", "/"},
        {"https://api.example/device/activate", "/device/activate"},
        {"https://api.example/a?", "/a"},
        {"https://api.example/a%20b/c?z=1&a=%2F", "/a%20b/c?z=1&a=%2F"},
        {"wss://relay.example:8443/v1/stt/live?app=veskara#frag", "/v1/stt/live?app=veskara"},
    };
    for (const auto& [url, line] : cases) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(DeviceIdentity::pathAndQuery(QUrl(url, QUrl::StrictMode)), line);
    }
}

TEST(DeviceIdentityTest, DefaultNameIsTheModelBeforeItsDetails) {
    testsupport::TempDir dir;
    // The second case gives its length, 19 bytes, because a plain C string would end at the first
    // NUL and the trailing NULs would never reach the file. Text from an opening bracket on is
    // dropped, even when the bracket is not closed. Blank names and bytes that are not UTF-8 fall
    // back to "Linux", as does a missing file.
    const std::pair<QByteArray, QString> cases[] = {
        {"ThinkPad X1 Carbon (Gen 11)\n", "ThinkPad X1 Carbon"},
        {QByteArray("  Precision 5570\0\0\n", 19), "Precision 5570"},
        {"OptiPlex 7010 (\n", "OptiPlex 7010"},
        {" \n", "Linux"},
        {"\xff\xfe\n", "Linux"},
    };
    for (const auto& [bytes, name] : cases) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.file("product_name"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the buffered write; defaultName opens the file by its path and would
        // otherwise find it empty.
        file.close();
        EXPECT_EQ(DeviceIdentity::defaultName(file.fileName()), name);
    }
    EXPECT_EQ(DeviceIdentity::defaultName(dir.file("missing")), "Linux");
}

} // namespace
