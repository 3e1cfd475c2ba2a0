/*
 * Turns records, blobs and space keys into encrypted envelopes and back, and signs or MACs the
 * statements about who may hold a key. Secrets pass through hkdf with a label per purpose, so a
 * key derived for one use does not fit another. Envelopes begin with version byte 1 and the clear
 * fields needed for opening; the openers check length, version and key before decrypting. A grant
 * is signed over grantMessage, travels through wrapGrant or wrapJoinGrant, and comes back through
 * unwrapGrant, which only opens and parses it: verifyGrant must follow. Unreadable envelopes
 * throw, while the verifying functions answer false or nothing.
 */
#include "Sync/SyncCrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <sodium.h>

namespace syncing::SyncCrypto {

namespace {

// An epoch as a peer wrote it: only a whole number a qint64 holds; casting any other double
// (2^63 and beyond, a fraction, not a number) to qint64 is undefined.
std::optional<qint64> epochOf(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The range test is negated as a whole so that NaN, for which both comparisons are false, is
    // refused too. -2^63 fits and passes, 2^63 does not; 3.0 passes, 3.5 does not.
    if (!(number >= -0x1p63 && number < 0x1p63) || std::trunc(number) != number) return std::nullopt;
    return qint64(number);
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}
unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

void ready() {
    // A static local is initialised once even if several threads arrive together, so callers can
    // run this before each use of libsodium at almost no cost.
    static const bool initialised = sodium_init() >= 0;
    (void)initialised;
}

QByteArray label(const char* text) {
    return QByteArray(text);
}

// Reads bytes 1 to 4, big-endian, behind the version byte: 00 00 01 02 gives 258. The caller must
// have checked that at least five bytes are there. The quint8 casts keep bytes from 0x80 up from
// turning negative.
qint64 epochAt(const QByteArray& data) {
    return (qint64(quint8(data[1])) << 24) | (qint64(quint8(data[2])) << 16) | (qint64(quint8(data[3])) << 8) |
           qint64(quint8(data[4]));
}

QByteArray x25519(const QByteArray& secret, const QByteArray& pub) {
    // libsodium reads 32 bytes from each pointer without knowing the array's length, so other
    // sizes must stop here.
    if (secret.size() != 32 || pub.size() != 32) throw Failure(Failure::Kind::badKey);
    ready();
    QByteArray shared(32, Qt::Uninitialized);
    // libsodium refuses a result of all zeros (a low-order point): no key may come of it.
    if (crypto_scalarmult(bytes(shared), bytes(secret), bytes(pub)) != 0) throw Failure(Failure::Kind::badKey);
    return shared;
}

// Layout: version (1 byte), ephemeral public key (32), nonce (24), ciphertext. Both public keys
// salt the derived key, which ties it to this pair; open must join them in the same order. Anyone
// who knows the recipient's public key can make such a box, so it does not prove who sent it.
QByteArray sealedBytes(const QByteArray& recipient, const QByteArray& plaintext, const QByteArray& ephSecret,
                       const QByteArray& nonce) {
    if (recipient.size() != 32) throw Failure(Failure::Kind::badKey);
    const QByteArray ephPub = boxPublicKey(ephSecret);
    const QByteArray shared = x25519(ephSecret, recipient);
    const QByteArray key = hkdf(shared, ephPub + recipient, QStringLiteral("halvorex-seal-v1"));
    return QByteArray(1, '\x01') + ephPub + nonce + XChaChaPoly::seal(plaintext, key, nonce);
}

} // namespace

QString Failure::description() const {
    switch (kind_) {
    case Kind::missingKey:
        return QStringLiteral("Für diese Schlüsselgeneration fehlt der Schlüssel.");
    case Kind::malformed:
        return QStringLiteral("Die verschlüsselten Daten sind beschädigt.");
    case Kind::unknownVersion:
        return QStringLiteral("Die verschlüsselten Daten haben ein unbekanntes Format.");
    case Kind::invalidCode:
        return QStringLiteral("Der Notfall-Code stimmt nicht.");
    case Kind::badKey:
        return QStringLiteral("Ein Schlüssel ist ungültig.");
    }
    return {};
}

QByteArray random(int count) {
    ready();
    QByteArray out(count, Qt::Uninitialized);
    randombytes_buf(out.data(), size_t(count));
    return out;
}

// Writes the low 32 bits, big-endian, the counterpart of epochAt: 258 gives 00 00 01 02. An epoch
// must lie between 0 and 2^32 - 1 to read back as the same number.
QByteArray u32(qint64 value) {
    const quint32 v = quint32(value & 0xffffffff);
    QByteArray out(4, Qt::Uninitialized);
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
    return out;
}

// The URL alphabet without padding: 32 bytes become 43 characters. The result contains no dot,
// comma or line break, which the joined texts below use as separators.
QString encode(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Takes the URL and the standard alphabet, padded or not. Empty text gives an empty array rather
// than nullopt, so callers must check the length themselves.
std::optional<QByteArray> decode(const QString& text) {
    QString standard = text;
    standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Restores the padding up to a multiple of four: 43 characters get one sign, 44 get none.
    standard.append(QString((4 - standard.size() % 4) % 4, QLatin1Char('=')));
    for (QChar c : standard)
        if (c.unicode() > 0x7f) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(standard.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return std::move(result.decoded);
}

QByteArray sha256(const QByteArray& data) {
    ready();
    QByteArray out(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(bytes(out), bytes(data), quint64(data.size()));
    return out;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message) {
    ready();
    crypto_auth_hmacsha256_state state;
    // The streaming calls take a key of any length, unlike libsodium's one-shot function with its
    // fixed 32 bytes; hkdfBytes needs this for salts such as a text label or two joined public
    // keys.
    crypto_auth_hmacsha256_init(&state, bytes(key), size_t(key.size()));
    crypto_auth_hmacsha256_update(&state, bytes(message), quint64(message.size()));
    QByteArray out(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_final(&state, bytes(out));
    // The state was derived from the key, so it is wiped before its stack memory is reused.
    sodium_memzero(&state, sizeof state);
    return out;
}

QByteArray hkdfBytes(const QByteArray& ikm, const QByteArray& salt, const QByteArray& info, int length) {
    // Debian's libsodium 1.0.18 has no HKDF; RFC 5869 on its HMAC-SHA256.
    const QByteArray prk = hmacSha256(salt.isEmpty() ? QByteArray(32, '\0') : salt, ikm);
    QByteArray out;
    QByteArray block;
    // Each block hashes the one before it, the info and a one-byte counter from 1. A length of 32
    // takes one round; 40 takes two, and the 64 bytes are cut to 40. The counter ends at 255, so
    // length must not exceed 255 * 32 = 8160.
    for (int i = 1; out.size() < length && i <= 255; ++i) {
        block = hmacSha256(prk, block + info + QByteArray(1, char(i)));
        out += block;
    }
    out.truncate(length);
    return out;
}

QByteArray hkdf(const QByteArray& ikm, const QByteArray& salt, const QString& info) {
    return hkdfBytes(ikm, salt, info.toUtf8(), 32);
}

// The uuid is lowercased so that devices spelling it differently reach the same id; the
// collection's case counts. The 32 characters kept carry 192 bits of the MAC. Without idKey the id
// cannot be recomputed from a guessed collection and uuid.
QString recordId(const QByteArray& idKey, const QString& collection, const QString& uuid) {
    const QByteArray message = (collection + QLatin1Char(':') + uuid.toLower()).toUtf8();
    return encode(hmacSha256(idKey, message)).left(32);
}

// Layout before encoding: version (1 byte), epoch (4), nonce (24), ciphertext. The record id and
// epoch are authenticated with the ciphertext, so an envelope filed under another id or relabelled
// with another epoch does not open. A nonce passed in must not have been used with this space key
// before.
QString encryptRecord(const QByteArray& plaintext, const QString& rid, const SpaceKey& space,
                      const std::optional<QByteArray>& nonce) {
    const QByteArray key = hkdf(space.key, {}, QStringLiteral("halvorex-record-v1"));
    const QByteArray n = nonce.value_or(random(24));
    const QByteArray epoch = u32(space.epoch);
    const QByteArray sealed = XChaChaPoly::seal(plaintext, key, n, rid.toUtf8() + epoch);
    return encode(QByteArray(1, '\x01') + epoch + n + sealed);
}

// Reads the epoch without any key, so it is just what the envelope claims until decryptRecord has
// opened it. The version byte is not looked at here.
qint64 recordEpoch(const QString& envelope) {
    const auto data = decode(envelope);
    if (!data || data->size() < 6) throw Failure(Failure::Kind::malformed);
    return epochAt(*data);
}

QByteArray decryptRecord(const QString& envelope, const QString& rid, const KeyMap& keys) {
    const auto data = decode(envelope);
    // The header takes 29 bytes, so 30 is the least that leaves something to decrypt.
    if (!data || data->size() < 30) throw Failure(Failure::Kind::malformed);
    if (quint8(data->at(0)) != 1) throw Failure(Failure::Kind::unknownVersion);
    const qint64 epoch = epochAt(*data);
    const auto found = keys.find(epoch);
    // Carries the epoch along, so the caller can tell which key is lacking, as opposed to damaged
    // data.
    if (found == keys.end()) throw Failure::missingKey(epoch);
    const QByteArray key = hkdf(found->second.key, {}, QStringLiteral("halvorex-record-v1"));
    // The authenticated data uses the epoch bytes as they stand in the envelope, matching what
    // encryptRecord put in: bytes 1 to 4 are the epoch, 5 to 28 the nonce, 29 onwards the
    // ciphertext.
    return XChaChaPoly::open(data->mid(29), key, data->mid(5, 24), rid.toUtf8() + data->mid(1, 4));
}

// The same layout as a record's but left as raw bytes, not base64. Its own key label and the
// "blob:" prefix keep a blob's ciphertext from opening as a record, even under an equal id and
// epoch.
QByteArray encryptBlob(const QByteArray& blob, const QString& blobId, const SpaceKey& space,
                       const std::optional<QByteArray>& nonce) {
    const QByteArray key = hkdf(space.key, {}, QStringLiteral("halvorex-blob-v1"));
    const QByteArray n = nonce.value_or(random(24));
    const QByteArray epoch = u32(space.epoch);
    return QByteArray(1, '\x01') + epoch + n +
           XChaChaPoly::seal(blob, key, n, label("blob:") + blobId.toUtf8() + epoch);
}

// Mirrors encryptBlob; a changed id, epoch or prefix on either side makes existing blobs
// unreadable.
QByteArray decryptBlob(const QByteArray& envelope, const QString& blobId, const KeyMap& keys) {
    if (envelope.size() < 30) throw Failure(Failure::Kind::malformed);
    if (quint8(envelope.at(0)) != 1) throw Failure(Failure::Kind::unknownVersion);
    const qint64 epoch = epochAt(envelope);
    const auto found = keys.find(epoch);
    if (found == keys.end()) throw Failure::missingKey(epoch);
    const QByteArray key = hkdf(found->second.key, {}, QStringLiteral("halvorex-blob-v1"));
    return XChaChaPoly::open(envelope.mid(29), key, envelope.mid(5, 24),
                             label("blob:") + blobId.toUtf8() + envelope.mid(1, 4));
}

QByteArray boxPublicKey(const QByteArray& secret) {
    if (secret.size() != 32) throw Failure(Failure::Kind::badKey);
    ready();
    QByteArray pub(32, Qt::Uninitialized);
    // libsodium clamps the secret itself, so any 32 bytes will do.
    crypto_scalarmult_base(bytes(pub), bytes(secret));
    return pub;
}

// Left to the defaults, ephemeral key and nonce are fresh for each call, so sealing the same
// plaintext twice gives different boxes. Passing both makes the result repeatable.
QString seal(const QByteArray& recipient, const QByteArray& plaintext, const std::optional<QByteArray>& ephSecret,
             const std::optional<QByteArray>& nonce) {
    return encode(sealedBytes(recipient, plaintext, ephSecret.value_or(random(32)), nonce.value_or(random(24))));
}

QByteArray open(const QString& box, const QByteArray& boxSecret) {
    const auto data = decode(box);
    // Version, ephemeral key and nonce take 1 + 32 + 24 = 57 bytes; at least one more must follow.
    if (!data || data->size() < 58) throw Failure(Failure::Kind::malformed);
    if (quint8(data->at(0)) != 1) throw Failure(Failure::Kind::unknownVersion);
    const QByteArray ephPub = data->mid(1, 32);
    const QByteArray nonce = data->mid(33, 24);
    // The box does not contain the recipient's public key, but it went into the salt, so it is
    // worked out again from the secret.
    const QByteArray ownPub = boxPublicKey(boxSecret);
    const QByteArray shared = x25519(boxSecret, ephPub);
    const QByteArray key = hkdf(shared, ephPub + ownPub, QStringLiteral("halvorex-seal-v1"));
    return XChaChaPoly::open(data->mid(57), key, nonce);
}

QString wrap(const SpaceKey& space, const QByteArray& recipient, const std::optional<QByteArray>& ephSecret,
             const std::optional<QByteArray>& nonce) {
    // Written by hand: exactly "e", "i", "k" in this order and without white space.
    const QByteArray json = "{\"e\":" + QByteArray::number(space.epoch) + ",\"i\":\"" + encode(space.idKey).toLatin1() +
                            "\",\"k\":\"" + encode(space.key).toLatin1() + "\"}";
    return seal(recipient, json, ephSecret, nonce);
}

SpaceKey unwrap(const QString& box, const QByteArray& boxSecret) {
    const QByteArray plain = open(box, boxSecret);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(plain, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) throw Failure(Failure::Kind::malformed);
    const QJsonObject object = document.object();
    const QJsonValue e = object.value(QLatin1String("e"));
    const QJsonValue i = object.value(QLatin1String("i"));
    const QJsonValue k = object.value(QLatin1String("k"));
    const auto epoch = epochOf(e);
    // The epoch must be a whole number and both keys must be strings; a missing field counts as
    // malformed too, since an undefined value is neither.
    if (!epoch || !i.isString() || !k.isString()) throw Failure(Failure::Kind::malformed);
    const auto idKey = decode(i.toString());
    const auto key = decode(k.toString());
    if (!idKey || !key) throw Failure(Failure::Kind::malformed);
    return SpaceKey{*epoch, *idKey, *key};
}

// A MAC under a key derived from the space key: whoever holds that space key can make or check it,
// so it shows knowledge of the key and not which device issued it. The two public keys are joined
// without a separator and must keep their fixed lengths.
QString deviceCert(const SpaceKey& space, const QByteArray& signPub, const QByteArray& boxPub) {
    const QByteArray key = hkdf(space.key, {}, QStringLiteral("halvorex-device-v1"));
    return encode(hmacSha256(key, signPub + boxPub));
}

bool verifyCert(const std::optional<QString>& cert, const SpaceKey& space, const QByteArray& signPub,
                const QByteArray& boxPub) {
    if (!cert) return false;
    const auto given = decode(*cert);
    if (!given) return false;
    const QByteArray expected = hmacSha256(hkdf(space.key, {}, QStringLiteral("halvorex-device-v1")), signPub + boxPub);
    // The loop below indexes both arrays by the expected length, so a shorter certificate must be
    // turned away first.
    if (given->size() != expected.size()) return false;
    unsigned char difference = 0;
    // Collects the differences of all bytes instead of stopping at the first, so the time taken
    // does not tell how much of a guess was right.
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= quint8(given->at(i)) ^ quint8(expected.at(i));
    return difference == 0;
}

namespace {
const QString& crockford() {
    // Base 32 without I, L, O and U. A symbol's position is its value, from 0 to 31.
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
    return alphabet;
}
} // namespace

// Cuts the bytes into groups of five bits, highest first. FF 00 gives 11111, 11100, 00000, that is
// "ZW0", with one bit left over. A full code of 25 symbols needs 125 bits, so pass at least 16
// bytes: fewer give a shorter code that recoverySecret refuses.
QString newRecoveryCode(const QByteArray& data) {
    QString symbols;
    quint32 buffer = 0;
    int pending = 0;
    for (char byte : data) {
        buffer = (buffer << 8) | quint8(byte);
        pending += 8;
        while (pending >= 5) {
            pending -= 5;
            symbols += crockford().at(int((buffer >> pending) & 0x1f));
        }
        // Drops the bits already used. At most four stay, so the next shift by eight cannot
        // overflow.
        buffer &= (1u << pending) - 1;
    }
    symbols.truncate(25);
    QStringList groups;
    for (int i = 0; i < symbols.size(); i += 5)
        groups << symbols.mid(i, 5);
    return groups.join(QLatin1Char('-'));
}

QByteArray recoverySecret(const QString& code) {
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    static const QRegularExpression ones(QStringLiteral("[IL]"));
    static const QRegularExpression form(QStringLiteral("^[0-9A-HJKMNP-TV-Z]{25}$"));
    QString text = code.toUpper();
    text.remove(separators);
    text.replace(QLatin1Char('O'), QLatin1Char('0'));
    text.replace(ones, QStringLiteral("1"));
    if (!form.match(text).hasMatch()) throw Failure(Failure::Kind::invalidCode);
    return sha256(label("halvorex-recovery-v1") + text.toUtf8());
}

// Derives the whole slot from one secret, so the same secret brings back the same keys. The infos
// "box" and "auth" make the two secrets independent: one is for opening boxes, the other for
// signing.
SlotKeys slotKeys(const QByteArray& secret) {
    if (secret.size() != 32) throw Failure(Failure::Kind::malformed);
    SlotKeys keys;
    keys.boxSecret = hkdf(secret, label("halvorex-slot-v1"), QStringLiteral("box"));
    keys.authSecret = hkdf(secret, label("halvorex-slot-v1"), QStringLiteral("auth"));
    keys.boxPub = boxPublicKey(keys.boxSecret);
    keys.authPub = signPublicKey(keys.authSecret);
    return keys;
}

// Signer and checker must build these bytes identically, so the order of fields is fixed and none
// may contain a line break. The leading label keeps the signature from counting for another kind
// of message, and the device's keys tie it to that device.
QByteArray slotRedeemMessage(const QString& lid, const QString& slotId, const QString& nonce,
                             const QString& deviceSignPub, const QString& deviceBoxPub) {
    return QStringList{QStringLiteral("halvorex-slot-v1"), lid, slotId, nonce, deviceSignPub, deviceBoxPub}
        .join(QLatin1Char('\n'))
        .toUtf8();
}

QString signSlotRedeem(const SlotKeys& keys, const QByteArray& message) {
    return encode(sign(keys.authSecret, message));
}

QByteArray signPublicKey(const QByteArray& seed) {
    if (seed.size() != 32) throw Failure(Failure::Kind::badKey);
    ready();
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secret(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_seed_keypair(bytes(pub), bytes(secret), bytes(seed));
    // libsodium hands out the public key only together with the expanded secret, which is not
    // needed here and is wiped.
    sodium_memzero(secret.data(), size_t(secret.size()));
    return pub;
}

// Takes the 32-byte seed, not libsodium's 64-byte secret key, which is expanded for each call and
// wiped afterwards. Ed25519 is deterministic: the same seed and message give the same signature.
QByteArray sign(const QByteArray& seed, const QByteArray& message) {
    if (seed.size() != 32) throw Failure(Failure::Kind::badKey);
    ready();
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secret(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_seed_keypair(bytes(pub), bytes(secret), bytes(seed));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(bytes(signature), nullptr, bytes(message), quint64(message.size()), bytes(secret));
    sodium_memzero(secret.data(), size_t(secret.size()));
    return signature;
}

bool verify(const QByteArray& pub, const QByteArray& message, const QByteArray& signature) {
    // Wrong sizes answer false instead of throwing, so keys and signatures received from elsewhere
    // can be passed in as they are. The check must come first because libsodium reads fixed
    // lengths.
    if (pub.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES) return false;
    ready();
    return crypto_sign_verify_detached(bytes(signature), bytes(message), quint64(message.size()),
                                       bytes(pub)) == 0;
}

// Gives 89 characters: a two-character prefix, 43 for the signing key, a dot and 43 for the box
// key. The prefix is "s" for a slot and "d" otherwise, and is part of what a grant's signature
// covers.
QString Member::text() const {
    return (slot ? QStringLiteral("s.") : QStringLiteral("d.")) + encode(sign) + QLatin1Char('.') +
           encode(box);
}

std::optional<Member> Member::parse(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3 || (parts[0] != QLatin1String("d") && parts[0] != QLatin1String("s")))
        return std::nullopt;
    const auto sign = decode(parts[1]);
    const auto box = decode(parts[2]);
    // decode accepts any length, so both keys are held to 32 bytes here.
    if (!sign || !box || sign->size() != 32 || box->size() != 32) return std::nullopt;
    return Member{*sign, *box, parts[0] == QLatin1String("s")};
}

// The text a grant's signature covers. Key material enters as a hash, so the message does not
// reveal it, and the recipient's keys make the signature useless for another recipient. The
// grant's cert and joined flag are not covered.
QByteArray grantMessage(const QString& lid, const Grant& grant, const QByteArray& recipientSign,
                        const QByteArray& recipientBox) {
    QStringList members;
    for (const Member& member : grant.members)
        members.append(member.text());
    // Sorting makes the signature independent of the order in which the members are listed or
    // arrive.
    members.sort();
    return QStringList{QStringLiteral("halvorex-grant-v1"),
                       lid,
                       QString::number(grant.key.epoch),
                       encode(sha256(grant.key.idKey + grant.key.key)),
                       encode(recipientSign),
                       encode(recipientBox),
                       members.join(QLatin1Char(',')),
                       encode(grant.signer)}
        .join(QLatin1Char('\n'))
        .toUtf8();
}

namespace {

// The signature covers grantMessage and not this JSON, so the order of its fields does not matter
// for verifying.
QByteArray grantJson(const Grant& grant) {
    QJsonArray members;
    for (const Member& member : grant.members)
        members.append(member.text());
    QJsonObject object{{"e", grant.key.epoch},
                       {"i", encode(grant.key.idKey)},
                       {"k", encode(grant.key.key)},
                       {"by", encode(grant.signer)},
                       {"m", members},
                       {"s", encode(grant.signature)}};
    if (grant.cert) object.insert("c", *grant.cert);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Grant parseGrant(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) throw Failure(Failure::Kind::malformed);
    const QJsonObject object = document.object();
    const QJsonValue e = object.value(QLatin1String("e"));
    // "*" is not base64, so a missing field or one that is no string fails in decode. With the
    // usual empty default it would pass as an empty key.
    const auto idKey = decode(object.value(QLatin1String("i")).toString(QStringLiteral("*")));
    const auto key = decode(object.value(QLatin1String("k")).toString(QStringLiteral("*")));
    const auto signer = decode(object.value(QLatin1String("by")).toString(QStringLiteral("*")));
    const auto signature = decode(object.value(QLatin1String("s")).toString(QStringLiteral("*")));
    const auto epoch = epochOf(e);
    if (!epoch || !idKey || !key || !signer || !signature || !object.value(QLatin1String("m")).isArray())
        throw Failure(Failure::Kind::malformed);
    Grant grant{SpaceKey{*epoch, *idKey, *key}, *signer, {}, *signature, std::nullopt, false};
    for (const QJsonValue& value : object.value(QLatin1String("m")).toArray()) {
        const auto member = Member::parse(value.toString());
        // One unreadable member rejects the whole grant; skipping it would change the member list
        // the signature covers.
        if (!member) throw Failure(Failure::Kind::malformed);
        grant.members.push_back(*member);
    }
    if (object.value(QLatin1String("c")).isString()) grant.cert = object.value(QLatin1String("c")).toString();
    return grant;
}

// Sealing and opening both use this, which ties the inner layer of a join grant to one recipient's
// box key.
QByteArray joinAad(const QByteArray& recipientBox) {
    return label("halvorex-join-v1") + recipientBox;
}

const QRegularExpression& joinForm() {
    static const QRegularExpression form(QStringLiteral("^[0-9A-HJKMNP-TV-Z]{20}$"));
    return form;
}

// Applies the same spelling rules as recoverySecret: "k7-oil" becomes "K7011". Length and alphabet
// are left for joinForm to check.
QString normalisedCode(const QString& code) {
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    static const QRegularExpression ones(QStringLiteral("[IL]"));
    QString text = code.toUpper();
    text.remove(separators);
    text.replace(QLatin1Char('O'), QLatin1Char('0'));
    text.replace(ones, QStringLiteral("1"));
    return text;
}

// The symbols' values as the coefficients of a polynomial over GF(32) (x^5 + x^2 + 1) that the
// check symbol completes to a root at a primitive element, each symbol with a weight of its own,
// the check symbol's included: a code with one symbol changed, or two neighbours swapped, never
// passes (a hash of the symbols let one in 32 of either through).
QChar checkSymbol(const QString& symbols) {
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
    // Multiplies by x in GF(32): shift left and, if the result leaves five bits, reduce it by
    // 0x25, the polynomial's bits. 1 becomes 2; 16 becomes 32 ^ 37 = 5.
    const auto timesAlpha = [](int value) { return (value & 0x10) ? ((value << 1) ^ 0x25) : (value << 1); };
    int check = 0;
    for (const QChar symbol : symbols)
        check = timesAlpha(check) ^ int(alphabet.indexOf(symbol));
    // One more multiplication gives the value that brings the sum to zero once the check symbol is
    // added. "12" runs 1, then 2 ^ 2 = 0, and gets "0"; "21" runs 2, then 4 ^ 1 = 5, and gets "A".
    return alphabet[timesAlpha(check)];
}

} // namespace

QString newJoinCode(const QByteArray& random12) {
    // 12 bytes give 19 symbols (95 bits, the last bit dropped), then the check symbol.
    const QString symbols = newRecoveryCode(random12).remove(QLatin1Char('-')).left(19);
    const QString full = symbols + checkSymbol(symbols);
    QStringList groups;
    for (int i = 0; i < full.size(); i += 5)
        groups.append(full.mid(i, 5));
    return groups.join(QLatin1Char('-'));
}

bool isJoinCode(const QString& code) {
    const QString text = normalisedCode(code);
    // The form must match first: it guarantees that there is a symbol at index 19 and that each
    // one is in the alphabet checkSymbol looks it up in.
    return joinForm().match(text).hasMatch() && checkSymbol(text.left(19)) == text[19];
}

// Hashes the normalised code, so both sides reach the same key however the code was typed. A
// mistyped code that fails its check symbol throws here, before any decryption is tried.
QByteArray joinKey(const QString& code) {
    if (!isJoinCode(code)) throw Failure(Failure::Kind::invalidCode);
    return hkdf(sha256(label("halvorex-join-v1") + normalisedCode(code).toUtf8()), {},
                QStringLiteral("join"));
}

QString wrapGrant(const Grant& grant, const QByteArray& recipientBox) {
    return seal(recipientBox, grantJson(grant));
}

// Two layers: the inner one needs the key from the join code, the outer one the recipient's box
// secret, so neither alone reveals the grant. The outer JSON holds the single field "j", by which
// unwrapGrant recognises this form.
QString wrapJoinGrant(const Grant& grant, const QByteArray& recipientBox, const QByteArray& joinKey) {
    const QByteArray nonce = random(24);
    const QByteArray inner =
        nonce + XChaChaPoly::seal(grantJson(grant), joinKey, nonce, joinAad(recipientBox));
    return seal(recipientBox,
                QJsonDocument(QJsonObject{{"j", encode(inner)}}).toJson(QJsonDocument::Compact));
}

Grant unwrapGrant(const QString& box, const QByteArray& boxSecret, const std::optional<QByteArray>& joinKey) {
    const QByteArray plain = open(box, boxSecret);
    const QJsonObject object = QJsonDocument::fromJson(plain).object();
    // Text that is not a JSON object yields an empty object here and is then refused by
    // parseGrant. A plain grant ignores joinKey and keeps joined false, so a caller that requires
    // the code must look at that flag.
    if (!object.contains(QLatin1String("j"))) return parseGrant(plain);
    const auto inner = decode(object.value(QLatin1String("j")).toString(QStringLiteral("*")));
    // 24 bytes of nonce and the 16-byte tag are the least a sealed text can have.
    if (!inner || inner->size() < 24 + 16) throw Failure(Failure::Kind::malformed);
    // A missing join key raises the cipher's own failure to open, not a malformed one: the data
    // may be intact.
    if (!joinKey) throw XChaChaPoly::Failure(XChaChaPoly::Failure::Kind::open);
    Grant grant = parseGrant(
        XChaChaPoly::open(inner->mid(24), *joinKey, inner->left(24), joinAad(boxPublicKey(boxSecret))));
    // Set only after the inner layer opened, so it shows that the sender knew the join key. It is
    // not read from the JSON, where a sender could simply claim it.
    grant.joined = true;
    return grant;
}

// The signer comes from the grant itself, so true means that this key signed it for this recipient
// and lid; whether that signer is acceptable is for the caller to decide. Both lengths are checked
// because the message hashes the two keys joined, and fixed sizes settle where one ends.
bool verifyGrant(const Grant& grant, const QString& lid, const QByteArray& recipientSign,
                 const QByteArray& recipientBox) {
    return grant.key.idKey.size() == 32 && grant.key.key.size() == 32 &&
           verify(grant.signer, grantMessage(lid, grant, recipientSign, recipientBox), grant.signature);
}

// The epoch is part of the text, so a certificate for one epoch does not verify for another.
QByteArray memberMessage(const QString& lid, qint64 epoch, const QByteArray& sign, const QByteArray& box) {
    return QStringList{QStringLiteral("halvorex-member-v2"), lid, QString::number(epoch), encode(sign), encode(box)}
        .join(QLatin1Char('\n'))
        .toUtf8();
}

// 32 bytes of signer and 64 of signature, the 96 that certSigner expects.
QString memberCert(const QByteArray& signer, const QByteArray& signature) {
    return encode(signer + signature);
}

// Returns the key that signed, read from the certificate itself. A result proves a valid
// signature, not that the signer had any right to give it; the caller must compare it with the
// members it knows.
std::optional<QByteArray> certSigner(const std::optional<QString>& cert, const QString& lid, qint64 epoch,
                                     const QByteArray& sign, const QByteArray& box) {
    if (!cert) return std::nullopt;
    const auto raw = decode(*cert);
    if (!raw || raw->size() != 96) return std::nullopt;
    const QByteArray signer = raw->left(32);
    if (!verify(signer, memberMessage(lid, epoch, sign, box), raw->mid(32))) return std::nullopt;
    return signer;
}

namespace {
// The key comes from the slot's own secret, so only someone holding that secret can make or check
// an anchor. The creator is appended as raw bytes; it stands last, so a line break among them
// cannot blur the fields before it.
QByteArray anchorMac(const SlotKeys& slot, const QString& lid, const QByteArray& creator) {
    const QByteArray key = hkdf(slot.authSecret, label("halvorex-slot-v1"), QStringLiteral("anchor"));
    const QByteArray slotText = QStringList{QStringLiteral("halvorex-member-v1"), lid, encode(slot.authPub),
                                            encode(slot.boxPub)}
                                    .join(QLatin1Char('\n'))
                                    .toUtf8();
    return hmacSha256(key, slotText + '\n' + creator);
}
} // namespace

QString slotAnchor(const SlotKeys& slot, const QString& lid, const QByteArray& creator) {
    return encode(creator + anchorMac(slot, lid, creator));
}

// The counterpart of slotAnchor: 32 bytes of creator, then 32 of MAC. The creator is returned only
// once the MAC matches, and sodium_memcmp compares without revealing where a difference lies.
std::optional<QByteArray> anchorCreator(const std::optional<QString>& cert, const SlotKeys& slot,
                                        const QString& lid) {
    if (!cert) return std::nullopt;
    const auto raw = decode(*cert);
    if (!raw || raw->size() != 64) return std::nullopt;
    const QByteArray creator = raw->left(32);
    const QByteArray expected = anchorMac(slot, lid, creator);
    if (sodium_memcmp(expected.constData(), raw->constData() + 32, 32) != 0) return std::nullopt;
    return creator;
}

// The JSON stands last and may contain line breaks, since the id and epoch before it are each
// closed by one. Both are signed along, so a signature cannot be moved to another record or epoch.
QByteArray recordMessage(const QString& rid, qint64 epoch, const QByteArray& json) {
    return label("halvorex-signed-record-v1\n") + rid.toUtf8() + '\n' + QByteArray::number(epoch) + '\n' +
           json;
}

// Signs the blob's hash instead of its content, which keeps the message short whatever the blob's
// size. Its label differs from a record's, so neither signature passes for the other.
QByteArray blobMessage(const QString& blobId, qint64 epoch, const QByteArray& bytes) {
    return label("halvorex-signed-blob-v1\n") + blobId.toUtf8() + '\n' + QByteArray::number(epoch) + '\n' +
           sha256(bytes);
}

} // namespace syncing::SyncCrypto
