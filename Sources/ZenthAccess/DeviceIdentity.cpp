/*
 * Derives an Ed25519 key pair from a 32-byte seed and uses it to sign requests. An identity can be
 * created only through fromRaw(), directly or by way of generate(), so wherever sign() runs,
 * libsodium has been initialised and both keys are filled in. Copies of an identity share one
 * constant key block. headers() joins method, address, time and body hash into one text, has
 * sign() sign it and returns the result as header pairs.
 */
#include "DeviceIdentity.h"

#include "Base64URL.h"

#include <QFile>
#include <QStringDecoder>
#include <array>
#include <cmath>
#include <mutex>
#include <sodium.h>

namespace zenthaccess {

namespace {

void initSodium() {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is fatal. The once flag lets callers on several threads come here freely; later ones wait
    // until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) qFatal("libsodium cannot be initialised");
    });
}

} // namespace

// Defined here so that the header needs no libsodium types. The destructor runs when the last
// identity sharing the block is gone, and sodium_memzero() is used because a compiler may drop a
// plain memset() on memory that is about to be released.
struct DeviceIdentity::Keys {
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
    ~Keys() { sodium_memzero(secret.data(), secret.size()); }
};

std::optional<DeviceIdentity> DeviceIdentity::fromRaw(const QByteArray& rawKey) {
    // crypto_sign_seed_keypair() takes a bare pointer and reads 32 bytes from it, so a shorter
    // array has to be turned away before the call.
    if (rawKey.size() != crypto_sign_SEEDBYTES) return std::nullopt;
    initSodium();
    auto keys = std::make_shared<Keys>();
    if (crypto_sign_seed_keypair(keys->pub.data(), keys->secret.data(),
                                 reinterpret_cast<const unsigned char*>(rawKey.constData())) != 0)
        return std::nullopt;
    return DeviceIdentity(std::move(keys));
}

DeviceIdentity DeviceIdentity::generate() {
    initSodium();
    QByteArray seed(crypto_sign_SEEDBYTES, Qt::Uninitialized);
    // Fills the whole array, which was created without initial contents.
    randombytes_buf(seed.data(), static_cast<size_t>(seed.size()));
    auto identity = fromRaw(seed);
    // The key block now holds its own copy of the seed, so this one is wiped before its memory is
    // released. The wipe must come after fromRaw(), which reads it.
    sodium_memzero(seed.data(), static_cast<size_t>(seed.size()));
    return *identity;
}

QByteArray DeviceIdentity::rawRepresentation() const {
    // libsodium keeps the seed as the first half of its secret key.
    return QByteArray(reinterpret_cast<const char*>(keys_->secret.data()), crypto_sign_SEEDBYTES);
}

QByteArray DeviceIdentity::publicKey() const {
    return QByteArray(reinterpret_cast<const char*>(keys_->pub.data()), crypto_sign_PUBLICKEYBYTES);
}

QString DeviceIdentity::signPub() const {
    return Base64URL::encode(publicKey());
}

std::optional<QByteArray> DeviceIdentity::sign(const QByteArray& message) const {
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // The null pointer stands for the signature length, which is not needed: a detached Ed25519
    // signature is 64 bytes long.
    if (crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()), keys_->secret.data()) != 0)
        return std::nullopt;
    return signature;
}

QString DeviceIdentity::defaultName(const QString& productNameFile) {
    const QString fallback = QStringLiteral("Linux");
    QFile file(productNameFile);
    if (!file.open(QIODevice::ReadOnly)) return fallback;
    const QByteArray bytes = file.readAll();
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    // decode() returns a lazy object, and the conversion to QString does the decoding. With `auto`
    // here, hasError() would be asked before any byte had been read.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return fallback;
    // Trim NULs and white space, but not line breaks, at both ends.
    const auto trimmable = [](QChar c) {
        return c == QChar(0) || (c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'));
    };
    // The kernel ends the file with a line feed, which is not part of the name.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    qsizetype start = 0, end = text.size();
    while (start < end && trimmable(text.at(start)))
        ++start;
    while (end > start && trimmable(text.at(end - 1)))
        --end;
    text = text.mid(start, end - start);
    // "Model 14 (Gen 3)" splits into "Model 14 " and "Gen 3)"; the first piece, trimmed, gives
    // "Model 14".
    const QStringList pieces = text.split(QLatin1Char('('), Qt::SkipEmptyParts);
    const QString model = pieces.isEmpty() ? QString() : pieces.first().trimmed();
    return model.isEmpty() ? fallback : model;
}

QString DeviceIdentity::pathAndQuery(const QUrl& url) {
    QString line = url.path(QUrl::FullyEncoded);
    if (line.isEmpty()) line = QStringLiteral("/");
    const QString query = url.query(QUrl::FullyEncoded);
    if (url.hasQuery() && !query.isEmpty()) line += QLatin1Char('?') + query;
    return line;
}

qint64 DeviceIdentity::unixMillis(std::chrono::nanoseconds sinceEpoch) {
    const qint64 ns = sinceEpoch.count();
    // Integer division truncates towards zero, so the remainder decides the rounding on either
    // side of it. 1,500,000 ns gives 1 and 500,000, hence 2; -1,500,000 ns gives -1 and -500,000,
    // hence -2; -1,400,000 ns stays at -1.
    const qint64 whole = ns / 1'000'000;
    const qint64 rest = ns % 1'000'000; // same sign as ns
    if (rest >= 500'000) return whole + 1;
    if (rest <= -500'000) return whole - 1;
    return whole;
}

std::optional<HeaderList> DeviceIdentity::headers(const QByteArray& method, const QUrl& url,
                                                  const QByteArray& body,
                                                  const std::optional<QString>& deviceId,
                                                  const QDateTime& now) const {
    // Whole milliseconds leave no remainder in unixMillis(), so the time arrives there unchanged.
    return headers(method, url, body, deviceId, std::chrono::milliseconds(now.toMSecsSinceEpoch()));
}

std::optional<HeaderList> DeviceIdentity::headers(const QByteArray& method, const QUrl& url,
                                                  const QByteArray& body,
                                                  const std::optional<QString>& deviceId,
                                                  std::chrono::nanoseconds sinceEpoch) const {
    // The text is made once and used twice, in the signed message and as "x-ts", so that the two
    // cannot differ.
    const QByteArray time = QByteArray::number(unixMillis(sinceEpoch));
    // An empty body still contributes the hash of zero bytes, so the last part of the message is
    // never blank.
    const QByteArray message = method + '\n' + pathAndQuery(url).toUtf8() + '\n' + time + '\n' +
                               Base64URL::encode(sha256(body)).toLatin1();
    const auto signature = sign(message);
    if (!signature) return std::nullopt;
    HeaderList result{{"x-ts", time}, {"x-sig", Base64URL::encode(*signature).toLatin1()}};
    if (deviceId) result.append({"x-device", deviceId->toUtf8()});
    return result;
}

QByteArray sha256(const QByteArray& bytes) {
    // Hashing needs no identity, so this function cannot count on fromRaw() having initialised the
    // library.
    initSodium();
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return digest;
}

} // namespace zenthaccess
