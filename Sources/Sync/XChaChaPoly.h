#pragma once

#include "Support/Error.h"

#include <QByteArray>

namespace syncing {

// AEAD_XChaCha20_Poly1305 (libsodium's XChaCha20-Poly1305 IETF construction): HChaCha20 of the
// key and the first 16 nonce bytes gives the subkey of ChaCha20-Poly1305 with the last 8 nonce
// bytes. Pure functions, any thread.
namespace XChaChaPoly {

class Failure : public support::Error {
public:
    enum class Kind { badLength, open };
    explicit Failure(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    bool operator==(const Failure& other) const { return kind_ == other.kind_; }
    QString description() const override;

private:
    Kind kind_;
};

// Ciphertext followed by the 16-byte tag. Throws badLength for a key other than 32 bytes or a
// nonce other than 24.
QByteArray seal(const QByteArray& plaintext, const QByteArray& key, const QByteArray& nonce,
                const QByteArray& aad = {});
// Throws badLength (key, nonce, or fewer than 16 bytes) or open (authentication failed).
QByteArray open(const QByteArray& sealed, const QByteArray& key, const QByteArray& nonce,
                const QByteArray& aad = {});
// 32 bytes from a 32-byte key and a 16-byte nonce; empty for other lengths.
QByteArray hChaCha20(const QByteArray& key, const QByteArray& nonce);

} // namespace XChaChaPoly
} // namespace syncing
