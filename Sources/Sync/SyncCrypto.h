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

// The keyed certificate of a device under a space key. Any holder of the key can make one, a
// removed member too, so membership is decided by member signatures (memberCert) instead.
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
// False for a wrong signature and for keys or signatures of the wrong length.
bool verify(const QByteArray& pub, const QByteArray& message, const QByteArray& signature);

// One holder of a space key: a device (its Ed25519 and X25519 keys) or the recovery slot (its
// auth and box keys). Text form "d.<sign>.<box>" or "s.<auth>.<box>".
struct Member {
    QByteArray sign;
    QByteArray box;
    bool slot = false;
    bool operator==(const Member&) const = default;
    QString text() const;
    static std::optional<Member> parse(const QString& text);
};

// The code a waiting device shows and the user types on the approving device: 95 random bits
// and a check symbol, four groups of five. The service never sees it; a grant for a new device
// is sealed under a key of this code as well, so the new device knows that the device where the
// user typed the code made it, and a key the service put in its place opens nothing.
QString newJoinCode(const QByteArray& random12);
// Normalised like the emergency code; invalidCode for a wrong length, symbol or check symbol.
QByteArray joinKey(const QString& code);
bool isJoinCode(const QString& code);

// A space key handed to one recipient, with the members that hold its epoch, signed by the
// member that made it over the account, the epoch, a digest of the key, the recipient's keys and
// the member list. Travels sealed to the recipient's box key in place of a bare wrapped key.
struct Grant {
    SpaceKey key;
    QByteArray signer;
    std::vector<Member> members;
    QByteArray signature;
    // For a new device only: the signer's certificate of it, and whether the grant came sealed
    // under its join code.
    std::optional<QString> cert;
    bool joined = false;
};
QByteArray grantMessage(const QString& lid, const Grant& grant, const QByteArray& recipientSign,
                        const QByteArray& recipientBox);
QString wrapGrant(const Grant& grant, const QByteArray& recipientBox);
// The same, sealed under the key of the new device's join code inside the box.
QString wrapJoinGrant(const Grant& grant, const QByteArray& recipientBox, const QByteArray& joinKey);
// Opens a grant; throws like unwrap, and malformed without a signer or signature. A grant under a
// join code needs that code's key (XChaChaPoly::Failure without the right one).
Grant unwrapGrant(const QString& box, const QByteArray& boxSecret,
                  const std::optional<QByteArray>& joinKey = {});
bool verifyGrant(const Grant& grant, const QString& lid, const QByteArray& recipientSign,
                 const QByteArray& recipientBox);

// A member's certificate of another holder at one epoch: base64url of the signer's key and its
// signature. It vouches only while that epoch is the newest: once a newer signed member list
// exists, a holder it leaves out stays out, whatever certificates it once had.
QByteArray memberMessage(const QString& lid, qint64 epoch, const QByteArray& sign, const QByteArray& box);
QString memberCert(const QByteArray& signer, const QByteArray& signature);
// The signer of a certificate that verifies for these keys at this epoch, else nothing.
std::optional<QByteArray> certSigner(const std::optional<QString>& cert, const QString& lid, qint64 epoch,
                                     const QByteArray& sign, const QByteArray& box);

// The recovery slot's certificate: the key of the member that made the slot and a MAC under a
// key only the emergency code gives, so that a redeeming device learns that member's key from
// the code and not from the service.
QString slotAnchor(const SlotKeys& slot, const QString& lid, const QByteArray& creator);
std::optional<QByteArray> anchorCreator(const std::optional<QString>& cert, const SlotKeys& slot,
                                        const QString& lid);

// What the author of a record signs: the record id, the epoch and the record's bytes. The sealed
// plaintext is the author's key (32 bytes), the signature (64) and then the record JSON.
QByteArray recordMessage(const QString& rid, qint64 epoch, const QByteArray& json);
// The same for a blob: its id, the epoch and a digest of its bytes; the sealed blob is the
// author's key, the signature and the bytes.
QByteArray blobMessage(const QString& blobId, qint64 epoch, const QByteArray& bytes);

} // namespace SyncCrypto
} // namespace syncing
