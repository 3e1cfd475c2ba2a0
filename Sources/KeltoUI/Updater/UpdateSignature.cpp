#include "UpdateSignature.h"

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

} // namespace keltoui
