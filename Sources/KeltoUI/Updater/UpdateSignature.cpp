#include "UpdateSignature.h"

#include <QByteArrayList>
#include <algorithm>
#include <sodium.h>

namespace keltoui {

QByteArray UpdateSignature::builtInKey() {
#ifdef VESKARA_UPDATE_PUBLIC_KEY
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(VESKARA_UPDATE_PUBLIC_KEY));
    if (key.size() == crypto_sign_PUBLICKEYBYTES) return key;
#endif
    return {};
}

bool UpdateSignature::verify(const QByteArray& data, const QByteArray& signature,
                             const QByteArray& publicKey) {
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (sodium_init() < 0) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

std::optional<QByteArray> UpdateSignature::signedFeed(const QByteArray& feed, const QByteArray& publicKey) {
    static const QByteArray opening = QByteArrayLiteral("<!-- sparkle-signatures:");
    const qsizetype start = feed.lastIndexOf(opening);
    if (start < 0 || feed.indexOf(opening) != start) return std::nullopt;
    const qsizetype close = feed.indexOf("-->", start + opening.size());
    if (close < 0 || !feed.mid(close + 3).trimmed().isEmpty()) return std::nullopt;

    std::optional<QByteArray> signature;
    std::optional<qint64> length;
    const QByteArray block = feed.mid(start + opening.size(), close - start - opening.size());
    for (const QByteArray& line : block.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "edSignature") {
            const auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || signature) return std::nullopt;
            signature = *decoded;
        } else if (key == "length") {
            bool ok = false;
            const qint64 number = value.toLongLong(&ok);
            const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            if (!ok || !digits || length) return std::nullopt;
            length = number;
        }
    }
    if (!signature || !length || *length != start) return std::nullopt;
    QByteArray content = feed.left(start);
    if (!verify(content, *signature, publicKey)) return std::nullopt;
    return content;
}

} // namespace keltoui
