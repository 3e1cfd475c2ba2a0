/*
 * Seals and opens messages with libsodium's XChaCha20-Poly1305 and derives 32-byte keys with
 * HChaCha20. Each operation checks lengths before passing raw pointers, since libsodium reads
 * fixed sizes for key and nonce, then makes sure the library is initialised. The nonce is not part
 * of the sealed output, so the caller must keep it and present it again with the same aad.
 */
#include "Sync/XChaChaPoly.h"

#include <sodium.h>

namespace syncing::XChaChaPoly {

namespace {

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

void ready() {
    // A function-local static is initialised once, even when several threads arrive together; the
    // others wait until sodium_init has returned.
    static const bool initialised = sodium_init() >= 0;
    (void)initialised;
}

} // namespace

QString Failure::description() const {
    return kind_ == Kind::badLength ? QStringLiteral("Der Schlüssel oder die Nachricht hat eine falsche Länge.")
                                    : QStringLiteral("Die Nachricht lässt sich nicht öffnen.");
}

QByteArray seal(const QByteArray& plaintext, const QByteArray& key, const QByteArray& nonce, const QByteArray& aad) {
    if (key.size() != 32 || nonce.size() != 24) throw Failure(Failure::Kind::badLength);
    ready();
    // Room for the ciphertext and its 16-byte tag: 100 bytes of plaintext give 116.
    QByteArray out(plaintext.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, Qt::Uninitialized);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out.data()), &length,
                                               bytes(plaintext), quint64(plaintext.size()), bytes(aad),
                                               quint64(aad.size()), nullptr, bytes(nonce), bytes(key));
    out.resize(qsizetype(length));
    return out;
}

QByteArray open(const QByteArray& sealed, const QByteArray& key, const QByteArray& nonce, const QByteArray& aad) {
    // Exactly 16 bytes is a tag over an empty plaintext and is allowed; anything shorter would
    // make the buffer size below negative.
    if (key.size() != 32 || nonce.size() != 24 || sealed.size() < 16) throw Failure(Failure::Kind::badLength);
    ready();
    QByteArray out(sealed.size() - 16, Qt::Uninitialized);
    unsigned long long length = 0;
    // A wrong key, nonce or aad and an altered message all fail the tag check alike, and no
    // plaintext leaves the function.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out.data()), &length, nullptr,
                                                   bytes(sealed), quint64(sealed.size()), bytes(aad),
                                                   quint64(aad.size()), bytes(nonce), bytes(key)) != 0)
        throw Failure(Failure::Kind::open);
    out.resize(qsizetype(length));
    return out;
}

QByteArray hChaCha20(const QByteArray& key, const QByteArray& nonce) {
    // Takes a 16-byte nonce, not 24, and reports a wrong length by an empty array instead of
    // throwing.
    if (key.size() != 32 || nonce.size() != 16) return {};
    ready();
    QByteArray out(32, Qt::Uninitialized);
    crypto_core_hchacha20(reinterpret_cast<unsigned char*>(out.data()), bytes(nonce), bytes(key), nullptr);
    return out;
}

} // namespace syncing::XChaChaPoly
