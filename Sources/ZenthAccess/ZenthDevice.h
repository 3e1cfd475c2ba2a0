#pragma once

#include "DeviceIdentity.h"
#include "HttpTransport.h"
#include "Outcome.h"
#include "ProxyUsage.h"
#include "ZenthDeviceStore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace support {
class Clock;
}

namespace zenthaccess {

// Why a device call failed: the service refused the request's time (`clock`), this device cannot
// sign because its key cannot be kept (`signing`), or anything else (`unavailable`).
enum class ZenthDeviceProblem { clock, unavailable, signing };

// One entry of the account's device list.
struct ZenthDeviceInfo {
    QString id;
    QString name;
    QString platform;
    QString kind;
    double lastSeen = 0; // Unix milliseconds
    std::optional<bool> current;

    QDateTime lastSeenDate() const;
    QJsonObject toJson() const;
    // Nothing when a required member is missing or has another type.
    static std::optional<ZenthDeviceInfo> fromJson(const QJsonValue& value);
    bool operator==(const ZenthDeviceInfo&) const = default;
};

// The result of a registration.
struct ZenthActivation {
    QString key;
    QString deviceId;
    QList<ZenthDeviceInfo> devices;
    bool operator==(const ZenthActivation&) const = default;
};

template <typename T> using DeviceReply = std::function<void(Outcome<T, ZenthDeviceProblem>)>;

// This device as a device of the signed-in account: its signing key and name, the id the service
// gave it per credential, registration, the signature on requests, and the account's device list.
// Its lasting state is the store's items "device.signKey", "device.name" and "device.id." + the
// credential's identifier. Use it on the application thread only (the thread of the transport's
// event loop); every reply comes from that event loop. Always held by a shared_ptr.
class ZenthDevice : public std::enable_shared_from_this<ZenthDevice> {
public:
    // Paths below the service base (fixed by the service).
    static constexpr QLatin1String registrationPath{"device/activate"};
    static constexpr QLatin1String devicesPath{"account/devices"};

    ZenthDevice(std::shared_ptr<ZenthDeviceStore> store, SendFunction send,
                support::Clock& clock = support::Clock::system(), bool allowLoopback = false);

    // The process's device: the family keychain store and the shared network transport.
    static std::shared_ptr<ZenthDevice> shared();

    // The signing key: read once per process from "device.signKey"; when that is absent or not a
    // valid key, a new one, which is used only once it is stored. Throws ZenthAccessError when it
    // cannot be stored, so no key is ever used that the next start would not find again, and when
    // the store cannot answer now (the stored key stays; the next call asks again).
    DeviceIdentity identity();
    // "device.name", else DeviceIdentity::defaultName().
    QString name();
    // Trimmed, at most 64 characters; an empty name removes the item.
    void setName(const QString& name);

    std::optional<QString> deviceId(const QString& credential) const;
    void remember(const QString& deviceId, const QString& credential);
    void forget(const QString& credential);

    // Registers this device for the credential at `base` (name stored first when given); stores
    // the device id the service returns.
    void activate(const QString& key, const std::optional<QString>& name, const QUrl& base,
                  DeviceReply<ZenthActivation> reply);
    // The signature headers (over an empty body) with this device's id for the credential,
    // registering at the request's origin first when none is stored. Concurrent calls for the
    // same credential and origin share one registration; other credentials never share it.
    void proxyHeaders(const QString& credential, const HttpRequest& request, DeviceReply<HeaderList> reply);
    // Tags the request (ProxyUsage, with the bound feature) and puts the signature headers on it;
    // replies with the signed request. On failure there is no request to send.
    void sign(HttpRequest request, const QString& credential, DeviceReply<HttpRequest> reply,
              std::optional<ProxyUsage::Feature> bound = {});

    void devices(const QString& credential, const QUrl& base, DeviceReply<QList<ZenthDeviceInfo>> reply);
    void rename(const QString& deviceId, const QString& to, const QString& credential, const QUrl& base,
                DeviceReply<QList<ZenthDeviceInfo>> reply);
    void remove(const QString& deviceId, const QString& credential, const QUrl& base,
                DeviceReply<QList<ZenthDeviceInfo>> reply);

    // https, the URL's host and port, no path (http for a loopback host when admitted).
    static QUrl origin(const QUrl& url, bool allowLoopback = false);
    // The "devices" array of an answer; empty when anything of it cannot be read.
    static QList<ZenthDeviceInfo> devices(const QByteArray& data);
    // "bad_timestamp" gives clock, anything else unavailable.
    static ZenthDeviceProblem problem(int status, const QJsonObject& object, const QByteArray& data);

    QDateTime now() const;
    support::Clock& clock() const { return clock_; }
    bool allowsLoopback() const { return allowLoopback_; }

private:
    struct Activation;
    void activateForProxy(const QString& credential, const QUrl& base, DeviceReply<QString> reply);
    void listCall(const QByteArray& method, const QString& path, const QString& credential, const QUrl& base,
                  const std::optional<QJsonObject>& body, DeviceReply<QList<ZenthDeviceInfo>> reply);
    std::optional<HeaderList> signedHeaders(const HttpRequest& request, const QString& deviceId,
                                            ZenthDeviceProblem* problem);

    std::shared_ptr<ZenthDeviceStore> store_;
    SendFunction send_;
    support::Clock& clock_;
    bool allowLoopback_;
    std::optional<DeviceIdentity> cachedIdentity_;
    QMap<QString, std::shared_ptr<Activation>> activating_;
};

// True exactly for status 401 with a JSON object whose "error" is "unknown_device".
bool isUnknownDevice(int status, const QByteArray& data);

// The answer bytes as a JSON object; an empty object when they are not one.
QJsonObject jsonObject(const QByteArray& data);

} // namespace zenthaccess
