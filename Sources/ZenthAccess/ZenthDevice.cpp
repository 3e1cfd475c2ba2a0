/*
 * Gives requests the signature of this device and registers the device when a credential has no
 * device id yet. sign() tags the request, then proxyHeaders() looks up the stored id or has
 * activateForProxy() and activate() obtain one, and signedHeaders() signs with the key from
 * identity(). The device list calls share listCall(), which signs when an id is stored but does
 * not register. The key, the name and one id per credential live in the store; the key is also
 * cached, and activating_ holds the registrations under way. Pending callbacks keep the object
 * alive, so a shared_ptr must own it.
 */
#include "ZenthDevice.h"

#include "Base64URL.h"
#include "HalvorexAPI.h"
#include "Support/CanonicalJson.h"
#include "Support/Graphemes.h"
#include "Support/PeerText.h"
#include "ZenthAccessError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zenthaccess {

namespace {

// The item names are the link to what earlier runs stored. Under another name identity() would
// find no key and generate a new one.
const QString signKeyItem = QStringLiteral("device.signKey");
const QString nameItem = QStringLiteral("device.name");

// One entry per credential identifier, so each credential keeps the device id it was registered
// with.
QString idItem(const QString& identifier) {
    return QStringLiteral("device.id.") + identifier;
}

// At most 64 user-perceived characters, so an emoji or an accent is never cut in half.
QString trimmedName(const QString& name) {
    const QString trimmed = name.trimmed();
    const QList<qsizetype> boundaries = support::graphemeBoundaries(trimmed);
    // The list includes the start and the end of the text, so n characters give n + 1 boundaries.
    // 64 characters give 65 and pass whole; 65 give 66 and are cut at index 64, where the 65th
    // character begins.
    return boundaries.size() > 65 ? trimmed.left(boundaries.at(64)) : trimmed;
}

} // namespace

QDateTime ZenthDeviceInfo::lastSeenDate() const {
    // The value is in milliseconds and may have a fraction, which is rounded: 1500.6 becomes 1501.
    return QDateTime::fromMSecsSinceEpoch(qRound64(lastSeen), Qt::UTC);
}

QJsonObject ZenthDeviceInfo::toJson() const {
    QJsonObject object{
        {"id", id}, {"name", name}, {"platform", platform}, {"kind", kind}, {"lastSeen", lastSeen}};
    // Left out when unknown, so that fromJson() reads it back as unknown and not as false.
    if (current) object.insert(QStringLiteral("current"), *current);
    return object;
}

// Strict on purpose of the fields it needs: a missing or mistyped one rejects the entry as a
// whole. Only "current" may be absent or null, and further fields are ignored.
std::optional<ZenthDeviceInfo> ZenthDeviceInfo::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    for (const char* key : {"id", "name", "platform", "kind"}) {
        if (!object.value(QLatin1String(key)).isString()) return std::nullopt;
    }
    if (!object.value(QLatin1String("lastSeen")).isDouble()) return std::nullopt;
    const QJsonValue current = object.value(QLatin1String("current"));
    if (!current.isUndefined() && !current.isNull() && !current.isBool()) return std::nullopt;
    ZenthDeviceInfo info;
    info.id = object.value(QLatin1String("id")).toString();
    info.name = object.value(QLatin1String("name")).toString();
    info.platform = object.value(QLatin1String("platform")).toString();
    info.kind = object.value(QLatin1String("kind")).toString();
    info.lastSeen = object.value(QLatin1String("lastSeen")).toDouble();
    if (current.isBool()) info.current = current.toBool();
    return info;
}

QJsonObject jsonObject(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Broken JSON and a top-level array both become an empty object, so callers can look up fields
    // without a check and find them undefined.
    return document.isObject() ? document.object() : QJsonObject();
}

bool isUnknownDevice(int status, const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Status and error code must both match: a 401 with another error, or with a body that is not
    // a JSON object, does not count.
    return status == 401 && document.isObject() &&
           document.object().value(QLatin1String("error")) == QJsonValue(QStringLiteral("unknown_device"));
}

// The callers waiting for one running registration. Both activating_ and the callback of that
// registration hold it, so the list outlives its removal from the map.
struct ZenthDevice::Activation {
    QList<DeviceReply<QString>> waiting;
};

ZenthDevice::ZenthDevice(std::shared_ptr<ZenthDeviceStore> store, SendFunction send, support::Clock& clock,
                         bool allowLoopback)
    : store_(std::move(store)), send_(std::move(send)), clock_(clock), allowLoopback_(allowLoopback) {}

std::shared_ptr<ZenthDevice> ZenthDevice::shared() {
    // Built once, on the first call, so the loopback permission read here stays fixed for the life
    // of the process.
    static const std::shared_ptr<ZenthDevice> device = std::make_shared<ZenthDevice>(
        std::make_shared<KeychainZenthDeviceStore>(), NetworkTransport::shared().sender(),
        support::Clock::system(), HalvorexAPI::allowsLoopback());
    return device;
}

QDateTime ZenthDevice::now() const {
    return clock_.now();
}

// Tries the cache, then the store, then a fresh key. The cache is filled only with a key that was
// read from the store or written to it, so after a failure the next call starts over.
DeviceIdentity ZenthDevice::identity() {
    if (cachedIdentity_) return *cachedIdentity_;
    std::optional<QString> stored;
    try {
        // A missing item comes back empty while a failed read throws; the two must stay apart,
        // since only the first may lead to a new key.
        stored = store_->lookup(signKeyItem);
    } catch (const support::Error& error) {
        // Only a missing key may be replaced: a locked keychain or one that did not reply may still
        // hold ours, and a new one would make this device unknown to the service. Asked again next
        // time.
        throw ZenthAccessError::keyNotReadable(error.description());
    }
    // A stored text that does not decode to a key is treated like a missing one: both checks fall
    // through, and the fresh key overwrites it.
    if (stored) {
        if (const auto raw = Base64URL::decode(*stored)) {
            if (auto identity = DeviceIdentity::fromRaw(*raw)) {
                cachedIdentity_ = identity;
                return *identity;
            }
        }
    }
    const DeviceIdentity fresh = DeviceIdentity::generate();
    // Saved before it is used. A key that was registered but not kept would be gone after a
    // restart, and the service would no longer recognise the device.
    if (!store_->set(Base64URL::encode(fresh.rawRepresentation()), signKeyItem))
        throw ZenthAccessError::keyNotStored();
    cachedIdentity_ = fresh;
    return fresh;
}

QString ZenthDevice::name() {
    return store_->value(nameItem).value_or(DeviceIdentity::defaultName());
}

void ZenthDevice::setName(const QString& name) {
    const QString trimmed = trimmedName(name);
    // A name that is empty after trimming clears the item, and name() then returns the default
    // again.
    store_->set(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed), nameItem);
}

// Empty both when the credential has no identifier and when no id is stored; callers treat either
// as not registered.
std::optional<QString> ZenthDevice::deviceId(const QString& credential) const {
    const auto identifier = Base64URL::credentialID(credential);
    if (!identifier) return std::nullopt;
    return store_->value(idItem(*identifier));
}

void ZenthDevice::remember(const QString& deviceId, const QString& credential) {
    if (const auto identifier = Base64URL::credentialID(credential))
        store_->set(deviceId, idItem(*identifier));
}

void ZenthDevice::forget(const QString& credential) {
    if (const auto identifier = Base64URL::credentialID(credential))
        store_->set(std::nullopt, idItem(*identifier));
}

void ZenthDevice::activate(const QString& key, const std::optional<QString>& name, const QUrl& base,
                           DeviceReply<ZenthActivation> reply) {
    // Stored first because the registration below reads it back through name(). It stays changed
    // even if the registration then fails.
    if (name) setName(*name);
    std::optional<DeviceIdentity> identity;
    try {
        identity = this->identity();
    } catch (const ZenthAccessError&) {
        post([reply] { reply(ZenthDeviceProblem::signing); });
        return;
    }
    const QJsonObject device{{"signPub", identity->signPub()},
                             {"name", this->name()},
                             {"platform", QString(DeviceIdentity::platform)}};
    // Serialized once: the same bytes are signed and sent. Writing the JSON a second time for
    // either use could break the match between signature and body.
    const QByteArray body = support::CanonicalJson::write(QJsonObject{{"device", device}, {"key", key}});

    HttpRequest request;
    request.url = HalvorexAPI::url(base, registrationPath);
    request.method = "POST";
    request.timeout = std::chrono::seconds(20);
    request.totalTimeout = HalvorexAPI::callDeadline;
    request.body = body;
    request.setHeader("Content-Type", "application/json");
    // There is no device id yet, so the registration is signed without one.
    const auto headers = identity->headers("POST", request.url, body, std::nullopt, now());
    if (!headers) {
        post([reply] { reply(ZenthDeviceProblem::signing); });
        return;
    }
    request.setHeaders(*headers);

    // Holds the object until the answer is in, as the callback still writes to the store.
    auto self = shared_from_this();
    send_(request, [self, reply](TransportOutcome outcome) {
        if (!outcome.ok()) {
            reply(ZenthDeviceProblem::unavailable);
            return;
        }
        const HttpAnswer& answer = outcome.value();
        const QJsonObject object = jsonObject(answer.data);
        if (answer.status < 200 || answer.status > 299) {
            reply(problem(answer.status, object, answer.data));
            return;
        }
        const QJsonValue key = object.value(QLatin1String("key"));
        const QJsonValue deviceId = object.value(QLatin1String("deviceId"));
        // A 2xx answer without a usable key and id counts as unavailable, and nothing is stored.
        // The identifier check also makes sure that remember() has an entry to file the id under.
        if (!key.isString() || !deviceId.isString() || !support::isWellFormedToken(key.toString()) ||
            !Base64URL::credentialID(key.toString())) {
            reply(ZenthDeviceProblem::unavailable);
            return;
        }
        // Filed under the key from the answer, not the one that was sent, so later lookups have to
        // use the key handed out in the activation.
        self->remember(deviceId.toString(), key.toString());
        // An unreadable device list comes out empty here and does not undo the activation.
        reply(ZenthActivation{key.toString(), deviceId.toString(), devices(answer.data)});
    });
}

// Writes to `problem` only on failure. A key that cannot be had (an exception) and headers that
// cannot be made (an empty result) both end as `signing`.
std::optional<HeaderList> ZenthDevice::signedHeaders(const HttpRequest& request, const QString& deviceId,
                                                     ZenthDeviceProblem* problem) {
    try {
        // Requests signed through the device cover an empty body, whatever body they carry.
        auto headers = identity().headers(request.method.isEmpty() ? QByteArray("GET") : request.method,
                                          request.url, QByteArray(), deviceId, now());
        if (!headers) *problem = ZenthDeviceProblem::signing;
        return headers;
    } catch (const ZenthAccessError&) {
        *problem = ZenthDeviceProblem::signing;
        return std::nullopt;
    }
}

void ZenthDevice::proxyHeaders(const QString& credential, const HttpRequest& request,
                               DeviceReply<HeaderList> reply) {
    if (request.url.isEmpty()) {
        post([reply] { reply(ZenthDeviceProblem::unavailable); });
        return;
    }
    // Works on its own copy of the request, so what is signed after a registration is the request
    // as it was passed in.
    auto finish = [self = shared_from_this(), request, reply](const QString& id) {
        ZenthDeviceProblem problem = ZenthDeviceProblem::unavailable;
        if (const auto headers = self->signedHeaders(request, id, &problem))
            reply(*headers);
        else
            reply(problem);
    };
    if (const auto stored = deviceId(credential)) {
        // Posted although the id is at hand, so the reply does not run inside the caller's frame.
        post([finish, id = *stored] { finish(id); });
        return;
    }
    // Registers with the origin the request itself goes to, not with a fixed service address.
    activateForProxy(credential, origin(request.url, allowLoopback_),
                     [finish, reply](Outcome<QString, ZenthDeviceProblem> outcome) {
                         if (outcome.ok())
                             finish(outcome.value());
                         else
                             reply(outcome.problem());
                     });
}

void ZenthDevice::activateForProxy(const QString& credential, const QUrl& base, DeviceReply<QString> reply) {
    // One registration per credential and origin: a caller never receives a device id that was
    // registered for somebody else's credential.
    const QString slot = credential + QChar(0x1f) + base.toString(QUrl::FullyEncoded);
    // Joins a registration already under way: three callers at once cause one request and get
    // three replies with the same outcome.
    if (const auto running = activating_.value(slot)) {
        running->waiting.append(std::move(reply));
        return;
    }
    auto activation = std::make_shared<Activation>();
    activation->waiting.append(std::move(reply));
    // Entered before activate() starts, so that a caller arriving meanwhile finds it and does not
    // register a second time.
    activating_.insert(slot, activation);
    auto self = shared_from_this();
    activate(credential, std::nullopt, base,
             [self, slot, activation](Outcome<ZenthActivation, ZenthDeviceProblem> o) {
                 // Removed before the replies run. A reply may ask for headers again, and after a
                 // failure that must start a new registration, not append to the list being walked
                 // here.
                 self->activating_.remove(slot);
                 for (const auto& waiting : activation->waiting) {
                     if (o.ok())
                         waiting(o.value().deviceId);
                     else
                         waiting(o.problem());
                 }
             });
}

void ZenthDevice::sign(HttpRequest request, const QString& credential, DeviceReply<HttpRequest> reply,
                       std::optional<ProxyUsage::Feature> bound) {
    // Tagging comes before signing because a WebSocket URL gains query items here, and the URL is
    // part of what is handed to the signer.
    ProxyUsage::tag(request, ProxyUsage::bundleIdentifier(), ProxyUsage::appVersion(), bound);
    proxyHeaders(credential, request,
                 [request, reply](Outcome<HeaderList, ZenthDeviceProblem> outcome) mutable {
                     if (!outcome.ok()) {
                         reply(outcome.problem());
                         return;
                     }
                     // Replaces headers of the same name, so signing a request that was signed
                     // before leaves no stale value beside the new one.
                     request.setHeaders(outcome.value());
                     reply(request);
                 });
}

// Carries list, rename and remove alike, since each of them is answered with the device list.
void ZenthDevice::listCall(const QByteArray& method, const QString& path, const QString& credential,
                           const QUrl& base, const std::optional<QJsonObject>& body,
                           DeviceReply<QList<ZenthDeviceInfo>> reply) {
    HttpRequest request;
    request.url = HalvorexAPI::url(base, path);
    request.method = method;
    request.timeout = std::chrono::seconds(15);
    request.totalTimeout = HalvorexAPI::callDeadline;
    request.setHeader("Authorization", HalvorexAPI::sessionAuthorization(credential).toUtf8());
    if (body) {
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        request.setHeader("Content-Type", "application/json");
    }
    // Without a stored id the call goes unsigned; a device-list call never registers.
    if (const auto id = deviceId(credential)) {
        ZenthDeviceProblem problem = ZenthDeviceProblem::unavailable;
        const auto headers = signedHeaders(request, *id, &problem);
        // With a stored id, a signing failure ends the call; it does not fall back to sending the
        // request unsigned.
        if (!headers) {
            post([reply, problem] { reply(problem); });
            return;
        }
        request.setHeaders(*headers);
    }
    send_(request, [reply](TransportOutcome outcome) {
        if (!outcome.ok()) {
            reply(ZenthDeviceProblem::unavailable);
            return;
        }
        const HttpAnswer& answer = outcome.value();
        if (answer.status >= 200 && answer.status <= 299)
            reply(devices(answer.data));
        else
            reply(problem(answer.status, jsonObject(answer.data), answer.data));
    });
}

void ZenthDevice::devices(const QString& credential, const QUrl& base,
                          DeviceReply<QList<ZenthDeviceInfo>> reply) {
    listCall("GET", devicesPath, credential, base, std::nullopt, std::move(reply));
}

// When the id is the one stored for this credential, the local name follows, and a later
// activate() registers under it.
void ZenthDevice::rename(const QString& deviceId, const QString& to, const QString& credential,
                         const QUrl& base, DeviceReply<QList<ZenthDeviceInfo>> reply) {
    const QString trimmed = trimmedName(to);
    // This device's own name changes even when the call then fails.
    if (this->deviceId(credential) == deviceId) setName(trimmed);
    listCall("PATCH", QString(devicesPath) + QLatin1Char('/') + deviceId, credential, base,
             QJsonObject{{"name", trimmed}}, std::move(reply));
}

void ZenthDevice::remove(const QString& deviceId, const QString& credential, const QUrl& base,
                         DeviceReply<QList<ZenthDeviceInfo>> reply) {
    auto self = shared_from_this();
    listCall(
        "DELETE", QString(devicesPath) + QLatin1Char('/') + deviceId, credential, base, std::nullopt,
        [self, deviceId, credential, reply](Outcome<QList<ZenthDeviceInfo>, ZenthDeviceProblem> outcome) {
            // The stored id goes only after the service confirmed the removal and only if it was
            // this device's own. After a failure it stays, so later calls are still signed; once
            // it is gone, the next proxyHeaders() registers anew.
            if (outcome.ok() && self->deviceId(credential) == deviceId) self->forget(credential);
            reply(outcome);
        });
}

// Keeps scheme, host and port and drops path, query and user info. A wss URL on port 8443 becomes
// https on port 8443; a URL without a port stays without one.
QUrl ZenthDevice::origin(const QUrl& url, bool allowLoopback) {
    QUrl result;
    const bool plain = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("ws");
    // Plain http needs all three: the permission, a plain scheme and a loopback URL. A ws URL to
    // any other host is raised to https.
    result.setScheme(allowLoopback && plain && HalvorexAPI::isLoopback(url) ? QStringLiteral("http")
                                                                            : QStringLiteral("https"));
    result.setHost(url.host(QUrl::FullyEncoded), QUrl::StrictMode);
    result.setPort(url.port());
    // Without a usable host the service's own base stands in, so callers do not get an empty
    // origin.
    if (!result.isValid() || result.host().isEmpty()) return HalvorexAPI::base();
    return result;
}

QList<ZenthDeviceInfo> ZenthDevice::devices(const QByteArray& data) {
    const QJsonValue list = jsonObject(data).value(QLatin1String("devices"));
    if (!list.isArray()) return {};
    QList<ZenthDeviceInfo> result;
    for (const QJsonValue& entry : list.toArray()) {
        auto info = ZenthDeviceInfo::fromJson(entry);
        // One bad entry empties the whole list, so a partial list is not passed off as complete.
        // Callers cannot tell this from a list with no devices.
        if (!info) return {};
        result.append(*info);
    }
    return result;
}

ZenthDeviceProblem ZenthDevice::problem(int, const QJsonObject& object, const QByteArray&) {
    // Only the error code decides, whatever the status. A bad timestamp is kept apart because it
    // concerns the time this device signed with; an absent code falls to unavailable.
    return object.value(QLatin1String("error")) == QJsonValue(QStringLiteral("bad_timestamp"))
               ? ZenthDeviceProblem::clock
               : ZenthDeviceProblem::unavailable;
}

} // namespace zenthaccess
