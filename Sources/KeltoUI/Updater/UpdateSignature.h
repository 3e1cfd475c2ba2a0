#pragma once

#include <QByteArray>

namespace keltoui {

// The Ed25519 check of a downloaded update (libsodium). Pure, any thread.
namespace UpdateSignature {

// The maker's public update key built into the program (32 bytes), empty when the build was made
// without one: then no download ever verifies.
QByteArray builtInKey();

// True only for a 64-byte detached Ed25519 signature of exactly `data` by the 32-byte `publicKey`.
bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

} // namespace UpdateSignature
} // namespace keltoui
