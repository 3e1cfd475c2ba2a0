#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace delivery {

// The signature of webhook bodies: "t=<seconds>,v1=<hex HMAC-SHA256 of "<seconds>.<body>">",
// keyed with the UTF-8 bytes of the whole secret text. Pure apart from the random source; any
// thread.
namespace WebhookSignature {

inline constexpr char header[] = "Veskara-Signature";
// Marks a text as a webhook signing secret; receivers take the whole text as the key.
inline constexpr char secretPrefix[] = "whsec_";

// 49 characters: the prefix and 32 random bytes in unpadded base64url.
QString newSecret();
QString hex(const QByteArray& body, const QString& secret, qint64 timestamp);
QString sign(const QByteArray& body, const QString& secret, qint64 timestamp);
// True when one "v1" of the header is the body's signature at its "t", and "t" lies within
// `tolerance` seconds of `now` (either way).
bool verify(const QString& header, const QByteArray& body, const QString& secret, const QDateTime& now,
            double tolerance);

} // namespace WebhookSignature
} // namespace delivery
