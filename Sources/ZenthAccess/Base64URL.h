#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zenthaccess {

// Unpadded base64url, the one text form of keys, signatures and digests on the wire to the maker's
// service, and the reading of an account token's payload. Pure functions, any thread.
namespace Base64URL {

// Standard base64 with "-" for "+", "_" for "/" and no "=".
QString encode(const QByteArray& bytes);
// The inverse; padding is added as needed. Nothing when the text is not valid base64url
// (also for a length of 1 modulo 4).
std::optional<QByteArray> decode(const QString& text);
// The member "lid" of the credential's payload (its first "."-separated part, a base64url JSON
// object) when it is a string; else nothing.
std::optional<QString> credentialID(const QString& credential);

} // namespace Base64URL

// Account tokens and the relay's form of authorization.
namespace ZenthCredential {

// True exactly when the credential's payload has "t" = "tok".
bool isToken(const QString& credential);
// "Token " followed by the credential unchanged: the relay's Authorization value.
QString authorization(const QString& credential);

} // namespace ZenthCredential
} // namespace zenthaccess
