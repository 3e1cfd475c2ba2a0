/*
 * Signs webhook bodies with HMAC-SHA256 and checks such signatures. sign() writes a header of the
 * form "t=<seconds>,v1=<hex>", and verify() takes it apart, compares the time with the clock and
 * recomputes the code. Both rely on hex(), so they agree on the signed bytes. The only shared
 * state is libsodium's one-time setup, which newSecret() and hex() trigger themselves.
 */
#include "WebhookSignature.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>
#include <sodium.h>

namespace delivery::WebhookSignature {

namespace {

void ensureSodium() {
    // A static local is initialised once, even when several threads arrive here together; later
    // calls cost next to nothing.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

// An optional sign, then one or more ASCII digits; overflow is unreadable.
std::optional<qint64> readSignatureTimestamp(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Catches both an empty text and a lone sign.
    if (i >= text.size()) return std::nullopt;
    // Accumulated as a negative number so that the smallest value fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined. After "922337203685477580"
        // a final 8 still fits and gives the minimum, while a 9 is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 is readable only with a
        // minus sign.
        if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

// Spaces of any width and tabs; line breaks stay.
QString trimSignatureBlanks(const QString& text) {
    // QString::trimmed() would also strip line breaks; here "12\n" keeps its break and then fails
    // as a timestamp.
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

} // namespace

QString newSecret() {
    ensureSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes give 43 characters without padding, all from the URL alphabet.
    const QByteArray encoded = QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    sodium_memzero(bytes, sizeof bytes);
    return QString::fromLatin1(secretPrefix) + QString::fromLatin1(encoded);
}

QString hex(const QByteArray& body, const QString& secret, qint64 timestamp) {
    ensureSodium();
    // The key is the whole secret as text, prefix included; it is not decoded back to the random
    // bytes.
    const QByteArray key = secret.toUtf8();
    // The signed bytes are timestamp, dot and body, for example "1700000000.{}". The body must be
    // byte for byte what is sent, so formatting the JSON again changes the result.
    const QByteArray prefix = QByteArray::number(timestamp) + '.';
    // The multi-part form takes a key of any length (the one-shot call wants exactly 32 bytes).
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.constData()),
                                static_cast<size_t>(key.size()));
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(prefix.constData()),
                                  static_cast<unsigned long long>(prefix.size()));
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(body.constData()),
                                  static_cast<unsigned long long>(body.size()));
    unsigned char tag[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, tag);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(tag), sizeof tag).toHex());
}

QString sign(const QByteArray& body, const QString& secret, qint64 timestamp) {
    return QStringLiteral("t=") + QString::number(timestamp) + QStringLiteral(",v1=") + hex(body, secret, timestamp);
}

// The tolerance is in seconds and applies to past and future alike. Unknown keys are ignored, and
// one matching v1 value is enough.
bool verify(const QString& header, const QByteArray& body, const QString& secret, const QDateTime& now,
            double tolerance) {
    std::optional<qint64> timestamp;
    bool sawTimestamp = false;
    QList<QString> candidates;
    const QStringList pieces = header.split(u',', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return false;
    for (const QString& piece : pieces) {
        // The cut falls on the first "=" that ends a non-empty part; empty parts are dropped.
        QStringList parts;
        qsizetype start = 0;
        while (start < piece.size() && piece[start] == u'=') ++start;
        const qsizetype cut = piece.indexOf(u'=', start);
        if (cut < 0) {
            if (start < piece.size()) parts << piece.mid(start);
        } else {
            parts << piece.mid(start, cut - start);
            const QString rest = piece.mid(cut + 1);
            if (!rest.isEmpty()) parts << rest;
        }
        // "v1=" yields one part and is skipped, while "t==5" yields "t" and "=5", which is no
        // readable number.
        if (parts.size() != 2) continue;
        const QString key = trimSignatureBlanks(parts[0]);
        const QString value = trimSignatureBlanks(parts[1]);
        if (key == u"t") {
            sawTimestamp = true;
            // The last "t" counts: an unreadable one after a good one clears the value, and the
            // header is refused.
            timestamp = readSignatureTimestamp(value);
        } else if (key == u"v1") {
            candidates << value;
        }
    }
    if (!sawTimestamp || !timestamp) return false;
    const double nowSeconds = static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0;
    const double distance = std::fabs(nowSeconds - static_cast<double>(*timestamp));
    // The limit itself is accepted: with a tolerance of 300, a distance of 300 passes. In this
    // form a NaN tolerance is refused too.
    if (!(tolerance >= distance)) return false;
    const QByteArray expected = hex(body, secret, *timestamp).toUtf8();
    for (const QString& candidate : candidates) {
        const QByteArray given = candidate.toUtf8();
        // sodium_memcmp() reads the same number of bytes from both sides, so lengths must match
        // first. It takes constant time, which hides where two values differ.
        if (given.size() != expected.size()) continue;
        if (sodium_memcmp(given.constData(), expected.constData(), static_cast<size_t>(expected.size())) == 0)
            return true;
    }
    return false;
}

} // namespace delivery::WebhookSignature
