#pragma once

#include "Support/Error.h"
#include "Sync/XChaChaPoly.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace syncing {

// The stateless cryptography of sync, on libsodium: key derivation (HKDF-SHA256), opaque record
// and blob ids (HMAC-SHA256), record and blob envelopes (XChaCha20-Poly1305 with the id and the
// epoch bound in), sealed boxes to an X25519 key, wrapped space keys, device certificates, the
// emergency code and the keys and redeem signature of a recovery slot. Nothing here keeps state,
// touches storage or the network; every function may run on any thread. The optional nonces and
// ephemeral keys exist only for tests; callers leave them out and get fresh random ones.
namespace SyncCrypto {

struct SpaceKey {
    qint64 epoch = 0;
    QByteArray idKey; // 32 bytes
    QByteArray key;   // 32 bytes
    bool operator==(const SpaceKey&) const = default;
};
using KeyMap = std::map<qint64, SpaceKey>;

struct SlotKeys {
    QByteArray boxSecret;  // X25519, raw
    QByteArray boxPub;     // X25519, raw
    QByteArray authSecret; // Ed25519 seed
    QByteArray authPub;    // Ed25519, raw
};

class Failure : public support::Error {
public:
    // badKey is the key library's refusal: a raw key of the wrong length, or an X25519 agreement
    // that yields the all-zero secret (a low-order public key).
    enum class Kind { missingKey, malformed, unknownVersion, invalidCode, badKey };
    explicit Failure(Kind kind, qint64 epoch = 0) : kind_(kind), epoch_(epoch) {}
    static Failure missingKey(qint64 epoch) { return Failure(Kind::missingKey, epoch); }
    Kind kind() const { return kind_; }
    // The epoch an envelope named, for missingKey.
    qint64 epoch() const { return epoch_; }
    bool operator==(const Failure& other) const {
        return kind_ == other.kind_ && (kind_ != Kind::missingKey || epoch_ == other.epoch_);
    }
    QString description() const override;

private:
    Kind kind_;
    qint64 epoch_;
};

constexpr int blobOverhead = 45;

QByteArray random(int count);
QByteArray u32(qint64 value);

// Unpadded base64url; decoding accepts padded text too and yields nothing for any other character.
QString encode(const QByteArray& bytes);
std::optional<QByteArray> decode(const QString& text);

QByteArray sha256(const QByteArray& bytes);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& message);
// HKDF-SHA256 (RFC 5869); an empty salt is the RFC's default. `length` at most 255 * 32.
QByteArray hkdfBytes(const QByteArray& ikm, const QByteArray& salt, const QByteArray& info, int length);
QByteArray hkdf(const QByteArray& ikm, const QByteArray& salt, const QString& info);

// The first 32 characters of base64url(HMAC(idKey, collection + ":" + lower-case uuid)).
QString recordId(const QByteArray& idKey, const QString& collection, const QString& uuid);

QString encryptRecord(const QByteArray& plaintext, const QString& rid, const SpaceKey& space,
                      const std::optional<QByteArray>& nonce = std::nullopt);
QByteArray decryptRecord(const QString& envelope, const QString& rid, const KeyMap& keys);
qint64 recordEpoch(const QString& envelope);

QByteArray encryptBlob(const QByteArray& blob, const QString& blobId, const SpaceKey& space,
                       const std::optional<QByteArray>& nonce = std::nullopt);
QByteArray decryptBlob(const QByteArray& envelope, const QString& blobId, const KeyMap& keys);

// X25519 of a raw private key: its public key. Throws badKey for a key other than 32 bytes.
QByteArray boxPublicKey(const QByteArray& secret);
// An anonymous box to an X25519 public key.
QString seal(const QByteArray& recipient, const QByteArray& plaintext,
             const std::optional<QByteArray>& ephSecret = std::nullopt,
             const std::optional<QByteArray>& nonce = std::nullopt);
QByteArray open(const QString& box, const QByteArray& boxSecret);

QString wrap(const SpaceKey& space, const QByteArray& recipient,
             const std::optional<QByteArray>& ephSecret = std::nullopt,
             const std::optional<QByteArray>& nonce = std::nullopt);
SpaceKey unwrap(const QString& box, const QByteArray& boxSecret);

QString deviceCert(const SpaceKey& space, const QByteArray& signPub, const QByteArray& boxPub);
bool verifyCert(const std::optional<QString>& cert, const SpaceKey& space, const QByteArray& signPub,
                const QByteArray& boxPub);

QString newRecoveryCode(const QByteArray& bytes);
QByteArray recoverySecret(const QString& code);
SlotKeys slotKeys(const QByteArray& secret);
QByteArray slotRedeemMessage(const QString& lid, const QString& slotId, const QString& nonce,
                             const QString& deviceSignPub, const QString& deviceBoxPub);
QString signSlotRedeem(const SlotKeys& keys, const QByteArray& message);

// Ed25519: the raw public key of a 32-byte seed, and a detached signature (throw badKey otherwise).
QByteArray signPublicKey(const QByteArray& seed);
QByteArray sign(const QByteArray& seed, const QByteArray& message);

} // namespace SyncCrypto
} // namespace syncing
