#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

namespace zenthaccess {

// Request headers as name and value, in the order they were added.
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// This device's Ed25519 signing key and the signature headers every request to the maker's account,
// relay and sync service can carry. An immutable value, safe to share between threads; nothing here
// touches the network or the keychain (keeping the key is ZenthDevice's task).
class DeviceIdentity {
public:
    // From the 32-byte raw private key (the seed); nothing when it is not 32 bytes.
    static std::optional<DeviceIdentity> fromRaw(const QByteArray& rawKey);
    // A new random key.
    static DeviceIdentity generate();

    // The 32-byte raw private key, for the key store.
    QByteArray rawRepresentation() const;
    // The 32-byte raw public key.
    QByteArray publicKey() const;
    // Base64url of the raw public key: 43 characters.
    QString signPub() const;
    // The 64-byte Ed25519 signature of `message`; nothing when signing fails.
    std::optional<QByteArray> sign(const QByteArray& message) const;

    // The platform name this device reports to the service.
    static constexpr QLatin1String platform{"linux"};
    // The machine's model name (the firmware's product name up to its first "("), else "Linux".
    // Read anew on every call; `productNameFile` lets tests supply the firmware's text.
    static QString
    defaultName(const QString& productNameFile = QStringLiteral("/sys/class/dmi/id/product_name"));

    // The percent-encoded path ("/" when empty) and, when not empty, "?" and the query unchanged.
    static QString pathAndQuery(const QUrl& url);
    // Unix milliseconds of a time, rounded to the nearest millisecond, halves away from zero.
    static qint64 unixMillis(std::chrono::nanoseconds sinceEpoch);

    // "x-ts" (Unix milliseconds of `now`), "x-sig" (base64url Ed25519 signature over the method,
    // pathAndQuery(url), the time text and the base64url SHA-256 of `body`, joined by line feeds)
    // and, with a device id, "x-device". Nothing when the signature cannot be made: a request that
    // must be signed is then not sent at all.
    std::optional<HeaderList> headers(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                      const std::optional<QString>& deviceId, const QDateTime& now) const;
    std::optional<HeaderList> headers(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                      const std::optional<QString>& deviceId,
                                      std::chrono::nanoseconds sinceEpoch) const;

private:
    struct Keys;
    explicit DeviceIdentity(std::shared_ptr<const Keys> keys) : keys_(std::move(keys)) {}
    std::shared_ptr<const Keys> keys_;
};

// SHA-256 of the bytes.
QByteArray sha256(const QByteArray& bytes);

} // namespace zenthaccess
