#pragma once

#include <QByteArray>
#include <optional>

namespace keltoui {

// The Ed25519 checks of the update facility (libsodium): the package and the feed that names it.
// Pure, any thread.
namespace UpdateSignature {

// The maker's public update key built into the program (32 bytes), empty when the build was made
// without one: then no download ever verifies.
QByteArray builtInKey();

// True only for a 64-byte detached Ed25519 signature of exactly `data` by the 32-byte `publicKey`.
bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);

// The bytes of a signed feed, or nothing. A feed is signed the way the usual software-update
// tools sign an appcast: its text is followed by the block
//     <!-- sparkle-signatures:
//     edSignature: <standard base64 of the signature>
//     length: <n>
//     -->
// with nothing but white space after it, where n is the number of bytes before the block and the
// signature covers exactly those bytes. Other lines inside the block are ignored; a block that
// lacks either line, a second block, or a length other than the block's position is no signature.
// So the builds, addresses and package signatures the feed lists are the maker's own.
std::optional<QByteArray> signedFeed(const QByteArray& feed, const QByteArray& publicKey);

} // namespace UpdateSignature
} // namespace keltoui
