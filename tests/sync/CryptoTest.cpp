/*
 * Tests the encryption, signatures and typed codes of the sync layer against published vectors,
 * against a separate Python program, and by changing one input at a time and expecting a refusal.
 * A space key belongs to an epoch and seals records and blobs together with their id; the key
 * itself travels in a box sealed to a device's public key, alone or inside a signed grant that
 * lists the members. Failures come as two exception types, one from the cipher and one from the
 * layer above, and the tests keep them apart. Many keys are random, so a failure may show other
 * bytes on the next run.
 */
#include "Sync/SyncCrypto.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace syncing;
namespace C = syncing::SyncCrypto;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Runs f and returns the kind of the failure it throws. If nothing is thrown, ADD_FAILURE has
// already failed the test, so the kind returned after it is only a filler and cannot hide the
// missing exception. An exception of another type passes through to the test runner.
template <typename F> C::Failure::Kind failureOf(F&& f) {
    try {
        f();
    } catch (const C::Failure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no SyncCrypto failure";
    return C::Failure::Kind::badKey;
}

// The same for failures of the cipher itself. Two helpers are needed because a wrong tag and a
// malformed envelope are reported by different exception types.
template <typename F> XChaChaPoly::Failure::Kind aeadFailureOf(F&& f) {
    try {
        f();
    } catch (const XChaChaPoly::Failure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no cipher failure";
    return XChaChaPoly::Failure::Kind::badLength;
}

// Fixed bytes instead of random ones: space(2) and space(3) differ only in their epoch. The test
// that relabels an envelope depends on this.
C::SpaceKey space(qint64 epoch, char fill = 'k') {
    return C::SpaceKey{epoch, QByteArray(32, 'i'), QByteArray(32, fill)};
}

// Writes the key map in the form the peer reads. Names in a JSON object are strings, so the epoch
// becomes a decimal text.
QJsonObject keysJson(const C::KeyMap& keys) {
    QJsonObject object;
    for (const auto& [epoch, key] : keys)
        object.insert(QString::number(epoch), QJsonObject{{"i", C::encode(key.idKey)}, {"k", C::encode(key.key)}});
    return object;
}

// Runs jobs through the Python peer (`cryptography` and PyNaCl), never through our code.
QJsonArray peer(const QJsonArray& jobs) {
    // All jobs go through a single start of the script and the answers come back in the same
    // order. If the script prints no valid JSON, the array is empty and the size check in the
    // callers stops them.
    const auto result = testsupport::run(testsupport::python(),
                                         {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/sync/sync_peer.py")},
                                         QJsonDocument(jobs).toJson());
    return QJsonDocument::fromJson(result.out).array();
}

} // namespace

// XChaCha draft, appendix A.3, and the HChaCha20 vector of its section 2.2.1.
TEST(CryptoTest, XChaChaDraftVectors) {
    const QByteArray key = hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const QByteArray nonce = hex("404142434445464748494a4b4c4d4e4f5051525354555657");
    const QByteArray aad = hex("50515253c0c1c2c3c4c5c6c7");
    const QByteArray plain = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                             "future, sunscreen would be it.";
    const QByteArray expected =
        "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c"
        "54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9768812"
        "f615c68b13b52ec0875924c1c7987947deafd8780acf49";
    const QByteArray sealed = XChaChaPoly::seal(plain, key, nonce, aad);
    // The result is the ciphertext with the 16-byte tag behind it, so the 114 bytes of text become
    // 130.
    EXPECT_EQ(sealed.toHex(), expected);
    EXPECT_EQ(XChaChaPoly::open(sealed, key, nonce, aad), plain);
    QByteArray flipped = sealed;
    // One changed bit in the ciphertext, and next a different associated text, both have to fail
    // at the tag.
    flipped[3] = char(flipped[3] ^ 1);
    EXPECT_EQ(aeadFailureOf([&] { XChaChaPoly::open(flipped, key, nonce, aad); }), XChaChaPoly::Failure::Kind::open);
    EXPECT_EQ(aeadFailureOf([&] { XChaChaPoly::open(sealed, key, nonce, "other"); }),
              XChaChaPoly::Failure::Kind::open);
    // Wrong lengths are reported apart from a failed tag: a key of 31 bytes, and an input of 15
    // bytes that is shorter than the tag alone.
    EXPECT_EQ(aeadFailureOf([&] { XChaChaPoly::seal(plain, key.left(31), nonce); }),
              XChaChaPoly::Failure::Kind::badLength);
    EXPECT_EQ(aeadFailureOf([&] { XChaChaPoly::open(QByteArray(15, 'x'), key, nonce); }),
              XChaChaPoly::Failure::Kind::badLength);

    // HChaCha20 makes the inner key from the key and the first 16 bytes of the nonce. A vector of
    // its own tells an error in this step from one in the cipher that follows.
    EXPECT_EQ(XChaChaPoly::hChaCha20(hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
                                     hex("000000090000004a0000000031415927"))
                  .toHex(),
              "82413b4227b27bfed30e42508a877d73a0f9e4d58a74a853c12ec41326d3ecdc");
}

// RFC 5869 test cases 1 to 3 (SHA-256).
TEST(CryptoTest, HkdfRfc5869) {
    struct Case {
        QByteArray ikm, salt, info;
        int length;
        const char* okm;
    };
    QByteArray longIkm, longSalt, longInfo;
    // Builds the inputs of test case 2: bytes 00 to 4f, 60 to af and b0 to ff. The salt of 80
    // bytes is longer than the 64-byte block of SHA-256, so HMAC has to hash it first.
    for (int i = 0; i < 80; ++i) {
        longIkm += char(i);
        longSalt += char(0x60 + i);
        longInfo += char(0xb0 + i);
    }
    // The lengths are no multiples of the 32-byte hash: 42 bytes need two rounds and 82 need
    // three, with the last one cut.
    const Case cases[] = {
        {QByteArray(22, '\x0b'), hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42,
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {longIkm, longSalt, longInfo, 82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c"
         "2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {QByteArray(22, '\x0b'), {}, {}, 42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C::hkdfBytes(c.ikm, c.salt, c.info, c.length).toHex(), c.okm);
    // An empty salt is the RFC's default of 32 zero bytes.
    EXPECT_EQ(C::hkdf("ikm", {}, "x"), C::hkdf("ikm", QByteArray(32, '\0'), "x"));
}

// RFC 7748 section 6.1 and RFC 8032 test 1; an all-zero agreement is refused.
TEST(CryptoTest, CurveVectorsAndLowOrderKeys) {
    const QByteArray alice = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray bobPub = hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    EXPECT_EQ(C::boxPublicKey(alice).toHex(), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    // The shared secret shows through a box sealed by us that Bob's secret opens.
    const QByteArray bob = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    EXPECT_EQ(C::boxPublicKey(bob), bobPub);
    // open gets only the box and Bob's secret, so the sender's public key has to travel inside the
    // box.
    EXPECT_EQ(C::open(C::seal(bobPub, "hallo", alice), bob), "hallo");
    // A public key of all zeros (low order) would give the all-zero secret.
    EXPECT_EQ(failureOf([&] { C::seal(QByteArray(32, '\0'), "x"); }), C::Failure::Kind::badKey);
    // A key of the wrong length is reported with the same kind as a key of low order.
    EXPECT_EQ(failureOf([&] { C::seal(QByteArray(31, 'p'), "x"); }), C::Failure::Kind::badKey);

    const QByteArray seed = hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    EXPECT_EQ(C::signPublicKey(seed).toHex(), "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    // Ed25519 signatures are deterministic, so even the signature of an empty message can be
    // compared with fixed bytes.
    EXPECT_EQ(C::sign(seed, {}).toHex(),
              "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
              "0595bbe24655141438e7a100b");
}

TEST(CryptoTest, RecordEnvelopeBindsIdAndEpoch) {
    const C::KeyMap keys{{3, space(3)}};
    const QString envelope = C::encryptRecord("{\"f\":1}", "rid-a", space(3));
    EXPECT_EQ(C::decryptRecord(envelope, "rid-a", keys), "{\"f\":1}");
    EXPECT_EQ(C::recordEpoch(envelope), 3);
    // The key is right and only the id differs. The id is bound by the tag, so a record cannot be
    // passed off under another id.
    EXPECT_EQ(aeadFailureOf([&] { C::decryptRecord(envelope, "rid-b", keys); }), XChaChaPoly::Failure::Kind::open);
    // Padded text opens alike.
    EXPECT_EQ(C::decryptRecord(envelope + QString((4 - envelope.size() % 4) % 4, '='), "rid-a", keys), "{\"f\":1}");

    // The raw envelope starts with the version in byte 0 and the epoch, whose lowest byte is byte
    // 4. The nonce fills bytes 5 to 28, and the ciphertext with its tag follows.
    QByteArray raw = *C::decode(envelope);
    // Compares the whole failure and not just its kind: it has to name epoch 3, which the envelope
    // asks for, not epoch 2, which the map holds.
    try {
        C::decryptRecord(envelope, "rid-a", C::KeyMap{{2, space(2)}});
        ADD_FAILURE();
    } catch (const C::Failure& failure) {
        EXPECT_EQ(failure, C::Failure::missingKey(3));
    }
    // Relabelled with epoch 2 under a map that holds epoch 2 with the same bytes: the tag fails.
    QByteArray relabelled = raw;
    // Changes the epoch from 3 to 2 and nothing else. The key found for epoch 2 has the same
    // bytes, so only the binding of the epoch can make the opening fail.
    relabelled[4] = 2;
    EXPECT_EQ(aeadFailureOf([&] { C::decryptRecord(C::encode(relabelled), "rid-a", C::KeyMap{{2, space(2)}}); }),
              XChaChaPoly::Failure::Kind::open);
    QByteArray flipped = raw;
    // Byte 40 lies behind the 29 bytes of version, epoch and nonce, so the change hits sealed data
    // and not the header.
    flipped[40] = char(flipped[40] ^ 0x10);
    EXPECT_EQ(aeadFailureOf([&] { C::decryptRecord(C::encode(flipped), "rid-a", keys); }),
              XChaChaPoly::Failure::Kind::open);
    QByteArray version2 = raw;
    version2[0] = 2;
    EXPECT_EQ(failureOf([&] { C::decryptRecord(C::encode(version2), "rid-a", keys); }),
              C::Failure::Kind::unknownVersion);
    // The epoch can be read even from an envelope whose version decryptRecord refuses.
    EXPECT_EQ(C::recordEpoch(C::encode(version2)), 3);
    // Checks in order: 20 bytes with version 2 is malformed, not unknownVersion.
    EXPECT_EQ(failureOf([&] { C::decryptRecord(C::encode(version2.left(20)), "rid-a", keys); }),
              C::Failure::Kind::malformed);
    // 29 bytes are the header alone, without room for a tag. This is caught before the cipher is
    // called, hence malformed and not badLength.
    EXPECT_EQ(failureOf([&] { C::decryptRecord(C::encode(raw.left(29)), "rid-a", keys); }),
              C::Failure::Kind::malformed);
    // The "$" makes the text undecodable, which counts as malformed as well.
    EXPECT_EQ(failureOf([&] { C::decryptRecord("abc$", "rid-a", keys); }), C::Failure::Kind::malformed);
    EXPECT_EQ(failureOf([&] { C::recordEpoch(C::encode("12345")); }), C::Failure::Kind::malformed);
    // A fixed nonce is used as given.
    EXPECT_EQ(C::decode(C::encryptRecord("x", "r", space(1), QByteArray(24, 'n')))->mid(5, 24), QByteArray(24, 'n'));
}

TEST(CryptoTest, BlobEnvelopeAndSealedBoxEdges) {
    const QByteArray empty = C::encryptBlob({}, "blob1", space(1));
    // An empty file still yields a full envelope, and the size grows byte for byte with the
    // content: 10 bytes give 10 plus the overhead.
    EXPECT_EQ(empty.size(), C::blobOverhead);
    EXPECT_EQ(C::decryptBlob(empty, "blob1", {{1, space(1)}}), QByteArray());
    const QByteArray data = C::encryptBlob("file bytes", "blob1", space(1));
    EXPECT_EQ(data.size(), 10 + C::blobOverhead);
    // As with records, the blob's id is bound by the tag.
    EXPECT_EQ(aeadFailureOf([&] { C::decryptBlob(data, "blob2", {{1, space(1)}}); }),
              XChaChaPoly::Failure::Kind::open);
    EXPECT_EQ(failureOf([&] { C::decryptBlob(data.left(29), "blob1", {{1, space(1)}}); }),
              C::Failure::Kind::malformed);

    const QByteArray secret = C::random(32);
    const QByteArray pub = C::boxPublicKey(secret);
    const QByteArray box = *C::decode(C::seal(pub, "abc"));
    // 57 bytes alone are too short for a box. With 1 to 15 bytes more (58 - 57 and 72 - 57) the
    // envelope check passes, but the rest is shorter than the 16-byte tag, so the refusal comes
    // from the cipher.
    EXPECT_EQ(failureOf([&] { C::open(C::encode(box.left(57)), secret); }), C::Failure::Kind::malformed);
    for (int size : {58, 72})
        EXPECT_EQ(aeadFailureOf([&] { C::open(C::encode(box.left(57) + QByteArray(size - 57, 'x')), secret); }),
                  XChaChaPoly::Failure::Kind::badLength)
            << size;

    const C::SpaceKey key{7, C::random(32), C::random(32)};
    EXPECT_EQ(C::unwrap(C::wrap(key, pub), secret), key);
    // Valid JSON in a box that opens, but "@@" does not decode to key bytes. What a box contains
    // is checked like any other input.
    EXPECT_EQ(failureOf([&] { C::unwrap(C::seal(pub, "{\"e\":1,\"i\":\"@@\",\"k\":\"AA\"}"), secret); }),
              C::Failure::Kind::malformed);

    // An epoch a peer wrote must be a whole number a 64-bit integer holds; 2^63 and beyond, and
    // fractions, are refused, in a key and in a grant alike.
    const QByteArray ik = QStringLiteral("\"i\":\"%1\",\"k\":\"%1\"").arg(C::encode(C::random(32))).toLatin1();
    const QByteArray signer = C::encode(C::random(32)).toLatin1(), signature = C::encode(C::random(64)).toLatin1();
    // The epoch goes in as raw text, so that forms a JSON writer would not produce, such as 1e19
    // or a quoted 3, reach the parser unchanged.
    const auto keyText = [&](const QByteArray& e) -> QByteArray { return "{\"e\":" + e + "," + ik + "}"; };
    // Signer and signature are random bytes. unwrapGrant still reads such a grant, as the last
    // line of this test shows, so it does not vouch for the signature; verifyGrant does that.
    const auto grantText = [&](const QByteArray& e) -> QByteArray {
        return "{\"e\":" + e + "," + ik + ",\"by\":\"" + signer + "\",\"s\":\"" + signature + "\",\"m\":[]}";
    };
    // 2^63 - 1 is among the refused values too: as a double it rounds up to 2^63. In contrast
    // -2^63 is an exact power of two and is accepted below, as is 2^53.
    for (const char* epoch : {"9223372036854775807", "9223372036854775808", "1e19", "-1e19", "1e300", "-1e300",
                              "1.5", "\"3\""}) {
        EXPECT_EQ(failureOf([&] { C::unwrap(C::seal(pub, keyText(epoch)), secret); }), C::Failure::Kind::malformed)
            << epoch;
        EXPECT_EQ(failureOf([&] { C::unwrapGrant(C::seal(pub, grantText(epoch)), secret); }),
                  C::Failure::Kind::malformed)
            << epoch;
    }
    EXPECT_EQ(C::unwrap(C::seal(pub, keyText("-9223372036854775808")), secret).epoch,
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(C::unwrapGrant(C::seal(pub, grantText("9007199254740992")), secret).key.epoch, 9007199254740992);
}

TEST(CryptoTest, IdsCertificatesAndCodes) {
    const QByteArray idKey = C::random(32);
    const QString lower = C::recordId(idKey, "meeting", "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(lower.size(), 32);
    // The case of the letters in a UUID makes no difference, so devices that write it differently
    // still reach the same record id.
    EXPECT_EQ(lower, C::recordId(idKey, "meeting", "0F8FAD5B-D9CB-469F-A165-70867728950E"));
    // The collection is part of the id: equal UUIDs in two collections stay apart.
    EXPECT_NE(lower, C::recordId(idKey, "segment", "0F8FAD5B-D9CB-469F-A165-70867728950E"));

    const QByteArray sign(32, 's'), box(32, 'b');
    const QString cert = C::deviceCert(space(1), sign, box);
    // 43 characters are 32 bytes in base64 without padding.
    EXPECT_EQ(cert.size(), 43);
    EXPECT_TRUE(C::verifyCert(cert, space(1), sign, box));
    // A missing, foreign, shortened or undecodable certificate gives false and no exception, so
    // callers can test it directly.
    EXPECT_FALSE(C::verifyCert(std::nullopt, space(1), sign, box));
    EXPECT_FALSE(C::verifyCert(cert, space(1, 'z'), sign, box));
    // The two public keys are not interchangeable; swapping them breaks the certificate.
    EXPECT_FALSE(C::verifyCert(cert, space(1), box, sign));
    EXPECT_FALSE(C::verifyCert(cert.left(40), space(1), sign, box));
    EXPECT_FALSE(C::verifyCert("**", space(1), sign, box));

    const QString code = C::newRecoveryCode(C::random(16));
    // 25 symbols and 4 hyphens. At 5 bits each the symbols hold 125 of the 128 random bits.
    EXPECT_EQ(code.size(), 29);
    // The alphabet has no I, L, O or U.
    EXPECT_TRUE(QRegularExpression("^([0-9A-HJKMNP-TV-Z]{5}-){4}[0-9A-HJKMNP-TV-Z]{5}$").match(code).hasMatch())
        << code.toStdString();
    // 40 set bits are eight symbols of value 31. Groups are filled from the left, so the last one
    // may be short.
    EXPECT_EQ(C::newRecoveryCode(QByteArray(5, '\xff')), "ZZZZZ-ZZZ");
    // Of the last byte 0x0f only its top 5 bits (00001) count; the 3 low bits are dropped.
    EXPECT_EQ(C::newRecoveryCode(hex("0000000000000000000000000000000f")), "00000-00000-00000-00000-00001");
    const QString fixed = "0O1IL-ABCDE-FGHJK-MNPQR-STVWX";
    const QByteArray secret = C::recoverySecret(fixed);
    for (const QString& typed : {QString("001II-abcde-fghjk-mnpqr-stvwx"), QString("0011 1ABCD EFGHJ KMNPQ RSTVWX"),
                                 QString("00111ABCDEFGHJKMNPQRSTVWX")})
        EXPECT_EQ(C::recoverySecret(typed), secret) << typed.toStdString();
    // One symbol too few, one too many, and 25 symbols with a U, which is not in the alphabet and
    // is not read as another letter.
    for (const QString& bad : {QString("00111ABCDEFGHJKMNPQRSTVW"), QString("00111ABCDEFGHJKMNPQRSTVWXY"),
                               QString("00111ABCDEFGHJKMNPQRSTVWU")})
        EXPECT_EQ(failureOf([&] { C::recoverySecret(bad); }), C::Failure::Kind::invalidCode) << bad.toStdString();

    // The secret must have exactly 32 bytes; a longer one is refused and not cut.
    EXPECT_EQ(failureOf([] { C::slotKeys(QByteArray(31, 'x')); }), C::Failure::Kind::malformed);
    EXPECT_EQ(failureOf([] { C::slotKeys(QByteArray(33, 'x')); }), C::Failure::Kind::malformed);
    // The same secret gives the same keys each time. Without this a recovery code could not reach
    // its slot again.
    const C::SlotKeys a = C::slotKeys(secret), b = C::slotKeys(secret);
    EXPECT_EQ(a.boxPub, b.boxPub);
    EXPECT_EQ(a.authPub, b.authPub);
    // 86 characters are a signature of 64 bytes in base64 without padding.
    EXPECT_EQ(C::signSlotRedeem(a, "m").size(), 86);
    // A fixed label and the arguments, joined by line feeds. The order of the arguments is part of
    // what gets signed, so both sides have to keep to it.
    EXPECT_EQ(C::slotRedeemMessage("lid", "s1", "n", "sp", "bp"), "halvorex-slot-v1\nlid\ns1\nn\nsp\nbp");
}

// Both directions against the Python peer: it opens what we seal, we open what it seals.
TEST(CryptoTest, PythonPeerAgrees) {
    const C::SpaceKey key{5, C::random(32), C::random(32)};
    const C::KeyMap keys{{5, key}};
    const QByteArray secret = C::random(32);
    const QByteArray pub = C::boxPublicKey(secret);
    const QByteArray sign = C::random(32), box = C::random(32);
    const QString code = C::newRecoveryCode(C::random(16));
    const QByteArray plain = QByteArray("{\"_c\":\"meeting\",\"notes\":\"Grüße\"}");
    const QString uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // The peer gets only the code and must arrive at the same secret and the same public keys by
    // itself.
    const C::SlotKeys slot = C::slotKeys(C::recoverySecret(code));
    const QByteArray message = C::slotRedeemMessage("lid", "slot", "nonce", "sp", "bp");

    // Answers are read by position further down, so a job put in the middle shifts the index of
    // all that follow.
    QJsonArray jobs;
    jobs << QJsonObject{{"op", "open_record"}, {"envelope", C::encryptRecord(plain, "rid", key)}, {"rid", "rid"},
                        {"keys", keysJson(keys)}}
         << QJsonObject{{"op", "seal_record"}, {"plain", QString(plain.toHex())}, {"rid", "rid"}, {"epoch", 5},
                        {"k", C::encode(key.key)}}
         << QJsonObject{{"op", "open_blob"},
                        {"blob", QString(C::encryptBlob(plain, "b1", key).toHex())},
                        {"blobId", "b1"},
                        {"keys", keysJson(keys)}}
         << QJsonObject{{"op", "seal_blob"}, {"plain", QString(plain.toHex())}, {"blobId", "b1"}, {"epoch", 5},
                        {"k", C::encode(key.key)}}
         << QJsonObject{{"op", "unwrap"}, {"box", C::wrap(key, pub)}, {"secret", C::encode(secret)}}
         << QJsonObject{{"op", "wrap"}, {"e", 5}, {"i", C::encode(key.idKey)}, {"k", C::encode(key.key)},
                        {"pub", C::encode(pub)}}
         << QJsonObject{{"op", "cert"}, {"k", C::encode(key.key)}, {"signPub", C::encode(sign)},
                        {"boxPub", C::encode(box)}}
         << QJsonObject{{"op", "record_id"}, {"i", C::encode(key.idKey)}, {"collection", "meeting"}, {"uuid", uuid}}
         << QJsonObject{{"op", "recovery"}, {"code", code}}
         << QJsonObject{{"op", "verify"}, {"pub", C::encode(slot.authPub)}, {"message", QString(message.toHex())},
                        {"sig", C::signSlotRedeem(slot, message)}}
         << QJsonObject{{"op", "open_record"}, {"envelope", C::encryptRecord(plain, "rid", key)}, {"rid", "other"},
                        {"keys", keysJson(keys)}};
    const QJsonArray answers = peer(jobs);
    ASSERT_EQ(answers.size(), jobs.size());
    // Plaintext and blobs cross as hex, because JSON strings cannot carry arbitrary bytes.
    EXPECT_EQ(answers[0]["plain"].toString(), plain.toHex());
    EXPECT_EQ(C::decryptRecord(answers[1]["envelope"].toString(), "rid", keys), plain);
    EXPECT_EQ(answers[2]["plain"].toString(), plain.toHex());
    EXPECT_EQ(C::decryptBlob(QByteArray::fromHex(answers[3]["blob"].toString().toLatin1()), "b1", keys), plain);
    // Compares the whole object, so an extra or missing field fails as well.
    EXPECT_EQ(answers[4].toObject(), (QJsonObject{{"e", 5}, {"i", C::encode(key.idKey)}, {"k", C::encode(key.key)}}));
    EXPECT_EQ(C::unwrap(answers[5]["box"].toString(), secret), key);
    // Certificate and record id involve no random input, so both sides have to produce exactly the
    // same text.
    EXPECT_EQ(answers[6]["cert"].toString(), C::deviceCert(key, sign, box));
    EXPECT_EQ(answers[7]["rid"].toString(), C::recordId(key.idKey, "meeting", uuid));
    EXPECT_EQ(answers[8]["secret"].toString(), C::recoverySecret(code).toHex());
    EXPECT_EQ(answers[8]["slot"]["boxPub"].toString(), C::encode(slot.boxPub));
    EXPECT_EQ(answers[8]["slot"]["authPub"].toString(), C::encode(slot.authPub));
    EXPECT_TRUE(answers[9]["ok"].toBool());
    // The control: the last envelope was sealed for "rid" and offered as "other". A peer that
    // checked no tag would pass the other jobs but not this one.
    EXPECT_TRUE(answers[10].toObject().contains("error"));
}

// The signed messages of membership against the Python peer, in both directions, and each one
// refused once a byte it covers changes.
TEST(CryptoTest, PythonPeerAgreesOnGrantsCertificatesAnchorsAndSignedRecords) {
    const C::SpaceKey key{7, C::random(32), C::random(32)};
    const QByteArray seed = C::random(32), signer = C::signPublicKey(seed);
    const QByteArray boxSecret = C::random(32), box = C::boxPublicKey(boxSecret);
    const QByteArray recipient = C::signPublicKey(C::random(32));
    // The third member has its flag set, so both values of the flag go through the text form and
    // the signature.
    const std::vector<C::Member> members{C::Member{signer, C::random(32), false},
                                         C::Member{recipient, box, false},
                                         C::Member{C::random(32), C::random(32), true}};
    QJsonArray memberTexts;
    for (const C::Member& member : members)
        memberTexts.append(member.text());
    C::Grant grant{key, signer, members, {}, std::nullopt, false};
    // grantMessage reads the grant, so its key, signer and members must be in place before
    // signing. The account and the recipient's two public keys are passed separately.
    grant.signature = C::sign(seed, C::grantMessage("acct", grant, recipient, box));
    const QString code = C::newRecoveryCode(C::random(16));
    const C::SlotKeys slot = C::slotKeys(C::recoverySecret(code));
    // 12 bytes are 96 bits, of which the 19 random symbols can take 95. The twentieth symbol is
    // computed from the others.
    const QString joinCode = C::newJoinCode(C::random(12));
    C::Grant joining = grant;
    // The copy keeps the signature made above, so that signature cannot depend on the certificate
    // set here.
    joining.cert = QStringLiteral("zertifikat");
    const QByteArray record = "{\"_c\":\"meeting\",\"notes\":{\"v\":\"Grüße\",\"t\":\"1\"}}";
    // A signed record is the author's public key (32 bytes), the signature (64 bytes) and then the
    // record, which therefore starts at byte 96. The signature covers the record id and the epoch
    // along with the text.
    const QByteArray signedPlain = signer + C::sign(seed, C::recordMessage("rid", 7, record)) + record;

    // In jobs 0, 1, 3, 6 and 9 the peer reads what is made here; in 2, 4, 7, 8 and 10 it makes
    // what is read here. Job 5 does both.
    QJsonArray jobs;
    jobs << QJsonObject{{"op", "unwrap_grant"},
                        {"box", C::wrapGrant(grant, box)},
                        {"secret", C::encode(boxSecret)},
                        {"lid", "acct"},
                        {"signPub", C::encode(recipient)},
                        {"boxPub", C::encode(box)}} // The same grant read as made for another account.
         << QJsonObject{{"op", "unwrap_grant"},
                        {"box", C::wrapGrant(grant, box)},
                        {"secret", C::encode(boxSecret)},
                        {"lid", "other"},
                        {"signPub", C::encode(recipient)},
                        {"boxPub", C::encode(box)}}
         << QJsonObject{{"op", "wrap_grant"},
                        {"lid", "acct"},
                        {"e", 7},
                        {"i", C::encode(key.idKey)},
                        {"k", C::encode(key.key)},
                        {"signPub", C::encode(recipient)},
                        {"boxPub", C::encode(box)},
                        {"m", memberTexts},
                        {"seed", C::encode(seed)}}
         << QJsonObject{{"op", "cert_signer"},
                        {"lid", "acct"},
                        {"epoch", 7},
                        {"cert",
                         C::memberCert(signer, C::sign(seed, C::memberMessage("acct", 7, recipient, box)))},
                        {"signPub", C::encode(recipient)},
                        {"boxPub", C::encode(box)}}
         << QJsonObject{{"op", "member_cert"},
                        {"lid", "acct"},
                        {"epoch", 7},
                        {"seed", C::encode(seed)},
                        {"signPub", C::encode(recipient)},
                        {"boxPub", C::encode(box)}}
         << QJsonObject{{"op", "anchor"},
                        {"lid", "acct"},
                        {"code", code},
                        {"cert", C::slotAnchor(slot, "acct", signer)},
                        {"creator", C::encode(signer)}}
         << QJsonObject{{"op", "open_signed_record"},
                        {"envelope", C::encryptRecord(signedPlain, "rid", key)},
                        {"rid", "rid"},
                        {"keys", QJsonObject{{"7", QJsonObject{{"i", C::encode(key.idKey)},
                                                               {"k", C::encode(key.key)}}}}}}
         << QJsonObject{{"op", "seal_signed_record"},
                        {"plain", QString(record.toHex())},
                        {"rid", "rid"},
                        {"epoch", 7},
                        {"k", C::encode(key.key)},
                        {"seed", C::encode(seed)}}
         << QJsonObject{{"op", "join_code"}}
         << QJsonObject{{"op", "unwrap_grant"},
                        {"box", C::wrapJoinGrant(joining, box, C::joinKey(joinCode))},
                        {"secret", C::encode(boxSecret)},
                        {"lid", "acct"},
                        {"signPub", C::encode(recipient)},
                        {"boxPub", C::encode(box)},
                        {"code", joinCode.toLower()}}
         << QJsonObject{
                {"op", "wrap_join_grant"},   {"lid", "acct"},           {"e", 7},
                {"i", C::encode(key.idKey)}, {"k", C::encode(key.key)}, {"signPub", C::encode(recipient)},
                {"boxPub", C::encode(box)},  {"m", memberTexts},        {"seed", C::encode(seed)},
                {"cert", "zertifikat"},      {"code", joinCode}};
    const QJsonArray answers = peer(jobs);
    ASSERT_EQ(answers.size(), jobs.size());
    EXPECT_TRUE(answers[0]["ok"].toBool());
    EXPECT_EQ(answers[0]["by"].toString(), C::encode(signer));
    EXPECT_EQ(answers[0]["k"].toString(), C::encode(key.key));
    EXPECT_EQ(answers[0]["m"].toArray(), memberTexts);
    // The same box as in job 0, opened with the same secret. Only the account differs, and as the
    // signature covers it, the peer must say no.
    EXPECT_FALSE(answers[1]["ok"].toBool());

    const C::Grant theirs = C::unwrapGrant(answers[2]["box"].toString(), boxSecret);
    EXPECT_TRUE(C::verifyGrant(theirs, "acct", recipient, box));
    EXPECT_EQ(theirs.key, key);
    EXPECT_EQ(theirs.members, members);
    // Bound to the account, the recipient's keys and the member list.
    EXPECT_FALSE(C::verifyGrant(theirs, "other", recipient, box));
    // Here the recipient's signing key is replaced by another key, while the box key is right.
    EXPECT_FALSE(C::verifyGrant(theirs, "acct", box, box));
    // Taking one member off the list after signing is enough to make the grant invalid.
    C::Grant fewer = theirs;
    fewer.members.pop_back();
    EXPECT_FALSE(C::verifyGrant(fewer, "acct", recipient, box));

    EXPECT_EQ(answers[3]["signer"].toString(), C::encode(signer));
    // certSigner returns the public key of whoever signed, or nothing when the certificate does
    // not hold, so the result is compared and not just tested.
    EXPECT_EQ(C::certSigner(answers[4]["cert"].toString(), "acct", 7, recipient, box), signer);
    EXPECT_FALSE(C::certSigner(answers[4]["cert"].toString(), "acct", 7, box, recipient));
    EXPECT_FALSE(C::certSigner(answers[4]["cert"].toString(), "other", 7, recipient, box));
    // Bound to its epoch: a certificate of an earlier one vouches for nothing now.
    EXPECT_FALSE(C::certSigner(answers[4]["cert"].toString(), "acct", 8, recipient, box));

    EXPECT_EQ(answers[5]["creator"].toString(), C::encode(signer));
    // An anchor names the account's creator and can be checked with the keys of the recovery slot.
    // A slot made from another code gets nothing from it, as the check below shows.
    EXPECT_EQ(C::anchorCreator(answers[5]["made"].toString(), slot, "acct"), signer);
    const C::SlotKeys otherSlot = C::slotKeys(C::recoverySecret(C::newRecoveryCode(C::random(16))));
    EXPECT_FALSE(C::anchorCreator(answers[5]["made"].toString(), otherSlot, "acct"));

    EXPECT_EQ(answers[6]["author"].toString(), C::encode(signer));
    EXPECT_EQ(answers[6]["plain"].toString(), record.toHex());
    // decryptRecord returns author, signature and record in one piece and does not look at the
    // signature; the parts are taken out and verified afterwards.
    const QByteArray opened = C::decryptRecord(answers[7]["envelope"].toString(), "rid", C::KeyMap{{7, key}});
    EXPECT_EQ(opened.left(32), signer);
    EXPECT_EQ(opened.mid(96), record);
    EXPECT_TRUE(C::verify(signer, C::recordMessage("rid", 7, record), opened.mid(32, 64)));
    // The same bytes checked for epoch 6 fail, so a signed record cannot be carried over into
    // another epoch.
    EXPECT_FALSE(C::verify(signer, C::recordMessage("rid", 6, record), opened.mid(32, 64)));

    // Join codes: 19 random symbols and a check symbol, four groups of five, the same key on both
    // sides; a code with any one symbol changed, or two neighbours swapped, is caught by the check
    // symbol.
    const QString theirCode = answers[8]["code"].toString();
    // 20 symbols and 3 hyphens.
    EXPECT_EQ(theirCode.size(), 23);
    EXPECT_EQ(theirCode.count('-'), 3);
    EXPECT_TRUE(C::isJoinCode(theirCode));
    // Both sides derive the key from the code alone and have to agree on it.
    EXPECT_EQ(C::encode(C::joinKey(theirCode)), answers[8]["key"].toString());
    EXPECT_EQ(joinCode.size(), 23);
    // The 32 symbols of a code, each worth 5 bits.
    const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
    const QString plainCode = QString(joinCode).remove('-');
    int typos = 0;
    // Tries each of the 31 other symbols at each of the 20 positions, 620 codes in all, including
    // changes to the check symbol itself. The count at the end proves that the loop has really run
    // through them.
    for (int at = 0; at < 20; ++at) {
        for (const QChar other : alphabet) {
            if (other == plainCode[at]) continue;
            QString typo = plainCode;
            typo[at] = other;
            ++typos;
            EXPECT_FALSE(C::isJoinCode(typo)) << typo.toStdString();
        }
        // Swapping two equal neighbours gives the same valid code, so such pairs are left out. The
        // bound of 19 keeps at + 1 inside the text.
        if (at < 19 && plainCode[at] != plainCode[at + 1]) {
            QString swapped = plainCode;
            std::swap(swapped[at], swapped[at + 1]);
            EXPECT_FALSE(C::isJoinCode(swapped)) << swapped.toStdString();
        }
    }
    EXPECT_EQ(typos, 20 * 31);
    // The unchanged code without hyphens is valid. Without this check the refusals above could
    // come from the missing hyphens.
    EXPECT_TRUE(C::isJoinCode(plainCode));
    // The last character, which is the check symbol, is missing here.
    EXPECT_FALSE(C::isJoinCode(joinCode.left(22)));
    EXPECT_TRUE(C::isJoinCode(joinCode.toLower().replace('-', ' ')));
    // Job 9 got the code in lower case, so the peer has to normalise it before it derives the key.
    EXPECT_TRUE(answers[9]["ok"].toBool());
    EXPECT_TRUE(answers[9]["joined"].toBool());
    EXPECT_EQ(answers[9]["c"].toString(), "zertifikat");
    // A join grant needs two things to open: the recipient's box secret and the key from the code.
    // It comes back marked as joined and with its certificate.
    const C::Grant joined = C::unwrapGrant(answers[10]["box"].toString(), boxSecret, C::joinKey(joinCode));
    EXPECT_TRUE(joined.joined);
    EXPECT_EQ(joined.cert, QString("zertifikat"));
    EXPECT_TRUE(C::verifyGrant(joined, "acct", recipient, box));
    // Without the code, or with another one, the grant does not open.
    EXPECT_THROW(C::unwrapGrant(answers[10]["box"].toString(), boxSecret), XChaChaPoly::Failure);
    // A wrong code fails in the cipher, as an exception, and not later as a grant that does not
    // verify.
    EXPECT_THROW(
        C::unwrapGrant(answers[10]["box"].toString(), boxSecret, C::joinKey(C::newJoinCode(C::random(12)))),
        XChaChaPoly::Failure);
}
