// Devices, key epochs and recovery slots of the sync client.
#include "Sync/Client/SyncClient.h"

#include <QJsonArray>

namespace syncing {

namespace C = SyncCrypto;

namespace {

std::optional<QByteArray> decodedMember(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString()) return std::nullopt;
    return C::decode(value.toString());
}

std::optional<QString> textMember(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

bool isInteger(const QJsonValue& value) {
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

QString wrapped(const C::SpaceKey& key, const QByteArray& recipient) {
    try {
        return C::wrap(key, recipient);
    } catch (const support::Error&) {
        throw SyncProblem::noKeys();
    }
}

// Adds keys that arrived to the held ones. A held epoch keeps its bytes (a service cannot swap
// a key we trust), and a new epoch must carry the id key we hold, else record ids would move.
void adopt(C::KeyMap& held, const C::SpaceKey& key) {
    if (held.count(key.epoch)) return;
    if (!held.empty() && key.idKey != held.rbegin()->second.idKey) return;
    held[key.epoch] = key;
}

} // namespace

SyncClient::JoinState SyncClient::join(const QString& platform) {
    std::lock_guard guard(lock_);
    const zenthaccess::DeviceIdentity me = identity();
    const QByteArray box = C::boxPublicKey(boxKey());
    const QJsonObject answer =
        call("POST", QStringLiteral("/sync/devices"),
             QJsonObject{{"signPub", me.signPub()}, {"boxPub", C::encode(box)}, {"platform", platform}}, false);
    const auto device = textMember(answer, "deviceId");
    if (!device) throw SyncProblem::server(200, QStringLiteral("no_device"));
    // A new id means a new membership (this device was removed): keys held from the old one
    // would let the approval poll pass without any approval.
    const auto before = deviceId();
    if (before && *before != *device) forgetLocally();
    secrets_->set(*device, account(QStringLiteral("device")));
    if (answer.value(QLatin1String("first")) == QJsonValue(true)) {
        const QJsonValue epoch = answer.value(QLatin1String("epoch"));
        startSpace(isInteger(epoch) ? std::max<qint64>(epoch.toInteger(), 1) : 1);
        return JoinState::active;
    }
    if (answer.value(QLatin1String("state")) == QJsonValue(QStringLiteral("active"))) {
        loadKeys();
        return JoinState::active;
    }
    return JoinState::pending;
}

void SyncClient::startSpace(qint64 epoch) {
    std::lock_guard guard(lock_);
    const auto device = deviceId();
    if (!device) throw SyncProblem::noKeys();
    const C::SpaceKey key{epoch, C::random(32), C::random(32)};
    const QByteArray box = C::boxPublicKey(boxKey());
    const QByteArray sign = identity().publicKey();
    const QString wrap = wrapped(key, box);
    call("POST", QStringLiteral("/sync/keys"),
         QJsonObject{{"epoch", epoch},
                     {"wrapped", QJsonObject{{*device, wrap}}},
                     {"certs", QJsonObject{{*device, C::deviceCert(key, sign, box)}}}},
         true);
    store(C::KeyMap{{epoch, key}});
}

qint64 SyncClient::loadKeys() {
    std::lock_guard guard(lock_);
    const QJsonObject answer = call("GET", QStringLiteral("/sync/keys"), std::nullopt, true);
    C::KeyMap keys = spaceKeys();
    const QByteArray secret = boxKey();
    // Oldest first, so that the id key of a first epoch decides what later ones must carry.
    std::vector<C::SpaceKey> arrived;
    for (const QJsonValue& element : answer.value(QLatin1String("keys")).toArray()) {
        const auto box = textMember(element.toObject(), "wrapped");
        if (!box) continue;
        try {
            arrived.push_back(C::unwrap(*box, secret));
        } catch (const support::Error&) {
        }
    }
    std::stable_sort(arrived.begin(), arrived.end(), [](const auto& a, const auto& b) { return a.epoch < b.epoch; });
    for (const C::SpaceKey& key : arrived)
        if (key.idKey.size() == 32 && key.key.size() == 32) adopt(keys, key);
    if (keys.empty()) throw SyncProblem::pending();
    store(keys);
    return keys.rbegin()->first;
}

QList<SyncDevice> SyncClient::devices() {
    std::lock_guard guard(lock_);
    const QJsonObject answer = call("GET", QStringLiteral("/sync/devices"), std::nullopt, true);
    const C::KeyMap keys = spaceKeys();
    QList<SyncDevice> list;
    for (const QJsonValue& value : answer.value(QLatin1String("devices")).toArray()) {
        const QJsonObject element = value.toObject();
        const auto id = textMember(element, "id");
        const auto signPub = decodedMember(element, "signPub");
        const auto boxPub = decodedMember(element, "boxPub");
        if (!id || !signPub || !boxPub) continue;
        SyncDevice device;
        device.id = *id;
        device.signPub = *signPub;
        device.boxPub = *boxPub;
        device.certified = !keys.empty() &&
                           C::verifyCert(textMember(element, "cert"), keys.rbegin()->second, *signPub, *boxPub);
        if (const auto meta = textMember(element, "metaEnc")) {
            try {
                device.name = QString::fromUtf8(C::decryptRecord(*meta, QStringLiteral("device:") + *id, keys));
            } catch (const support::Error&) {
            }
        }
        device.platform = textMember(element, "platform").value_or(QString());
        device.state = textMember(element, "state").value_or(QString());
        device.lastSeen = element.value(QLatin1String("lastSeen")).toDouble(0);
        list.append(device);
    }
    return list;
}

void SyncClient::approve(const SyncDevice& device) {
    std::lock_guard guard(lock_);
    const C::KeyMap keys = spaceKeys();
    if (keys.empty()) throw SyncProblem::noKeys();
    QJsonObject wraps;
    for (const auto& [epoch, key] : keys)
        wraps.insert(QString::number(epoch), wrapped(key, device.boxPub));
    const QString cert = C::deviceCert(keys.rbegin()->second, device.signPub, device.boxPub);
    call("POST", QStringLiteral("/sync/devices/") + device.id + QStringLiteral("/approve"),
         QJsonObject{{"wrapped", wraps}, {"cert", cert}}, true);
}

void SyncClient::setName(const QString& name) {
    std::lock_guard guard(lock_);
    const auto device = deviceId();
    const auto key = current();
    if (!device || !key) throw SyncProblem::noKeys();
    QString sealed;
    try {
        sealed = C::encryptRecord(name.toUtf8(), QStringLiteral("device:") + *device, *key);
    } catch (const support::Error&) {
        throw SyncProblem::noKeys();
    }
    call("PUT", QStringLiteral("/sync/devices/self"), QJsonObject{{"metaEnc", sealed}}, true);
}

void SyncClient::decline(const QString& id) {
    call("DELETE", QStringLiteral("/sync/devices/") + id, std::nullopt, true);
}

bool SyncClient::hasEmergencyCode() {
    for (const SyncSlot& slot : slotList())
        if (slot.kind == QLatin1String("recovery")) return true;
    return false;
}

void SyncClient::remove(const QString& id) {
    std::lock_guard guard(lock_);
    call("DELETE", QStringLiteral("/sync/devices/") + id, std::nullopt, true);
    if (deviceId() == id) {
        forgetLocally();
        return;
    }
    rotate();
}

void SyncClient::rotate() {
    std::lock_guard guard(lock_);
    const auto newest = current();
    if (!newest) throw SyncProblem::noKeys();
    const auto self = deviceId();
    const QList<SyncDevice> members = devices();
    const QList<SyncSlot> held = slotList();
    const C::SpaceKey next{newest->epoch + 1, newest->idKey, C::random(32)};
    QJsonObject wraps, certs;
    for (const SyncDevice& device : members) {
        if (device.state != QLatin1String("active") || !(device.certified || device.id == self)) continue;
        wraps.insert(device.id, wrapped(next, device.boxPub));
        certs.insert(device.id, C::deviceCert(next, device.signPub, device.boxPub));
    }
    for (const SyncSlot& slot : held) {
        if (!C::verifyCert(slot.cert, *newest, slot.authPub, slot.boxPub)) continue;
        wraps.insert(QStringLiteral("slot:") + slot.id, wrapped(next, slot.boxPub));
        certs.insert(QStringLiteral("slot:") + slot.id, C::deviceCert(next, slot.authPub, slot.boxPub));
    }
    call("POST", QStringLiteral("/sync/keys"), QJsonObject{{"epoch", next.epoch}, {"wrapped", wraps}, {"certs", certs}},
         true);
    C::KeyMap keys = spaceKeys();
    keys[next.epoch] = next;
    store(keys);
}

void SyncClient::forgetLocally() {
    std::lock_guard guard(lock_);
    QString head;
    try {
        head = headAccount();
    } catch (const SyncProblem&) {
        head = QStringLiteral("sync.head.") + scope_ + QLatin1Char('.') + accountId() + QLatin1Char('.') +
               secrets_->value(account(QStringLiteral("device"))).value_or(QStringLiteral("none"));
    }
    secrets_->set(std::nullopt, head);
    for (const char* name : {"device", "keys", "seqs", "head"})
        secrets_->set(std::nullopt, account(QLatin1String(name)));
}

QString SyncClient::ownCode() {
    SyncDevice self;
    self.signPub = identity().publicKey();
    self.boxPub = C::boxPublicKey(boxKey());
    return self.code();
}

QList<SyncSlot> SyncClient::slotList() {
    const QJsonObject answer = call("GET", QStringLiteral("/sync/slots"), std::nullopt, false);
    QList<SyncSlot> list;
    for (const QJsonValue& value : answer.value(QLatin1String("slots")).toArray()) {
        const QJsonObject element = value.toObject();
        const auto id = textMember(element, "id");
        const auto boxPub = decodedMember(element, "boxPub");
        const auto authPub = decodedMember(element, "authPub");
        if (!id || !boxPub || !authPub) continue;
        list.append(SyncSlot{*id, textMember(element, "kind").value_or(QString()), *boxPub, *authPub,
                             textMember(element, "credentialId"), textMember(element, "label"),
                             textMember(element, "cert")});
    }
    return list;
}

QString SyncClient::newEmergencyCode() {
    std::lock_guard guard(lock_);
    const QString code = C::newRecoveryCode(C::random(16));
    C::SlotKeys keys;
    try {
        keys = C::slotKeys(C::recoverySecret(code));
    } catch (const support::Error&) {
        throw SyncProblem::badCode();
    }
    addSlot(QStringLiteral("recovery"), keys);
    return code;
}

void SyncClient::addSlot(const QString& kind, const C::SlotKeys& slot, const std::optional<QString>& credentialId,
                         const std::optional<QString>& label) {
    std::lock_guard guard(lock_);
    const C::KeyMap keys = spaceKeys();
    if (keys.empty()) throw SyncProblem::noKeys();
    QJsonObject wraps;
    for (const auto& [epoch, key] : keys)
        wraps.insert(QString::number(epoch), wrapped(key, slot.boxPub));
    QJsonObject body{{"kind", kind},
                     {"boxPub", C::encode(slot.boxPub)},
                     {"authPub", C::encode(slot.authPub)},
                     {"wrapped", wraps},
                     {"cert", C::deviceCert(keys.rbegin()->second, slot.authPub, slot.boxPub)}};
    if (credentialId) body.insert("credentialId", *credentialId);
    if (label) body.insert("label", *label);
    call("POST", QStringLiteral("/sync/slots"), body, true);
}

void SyncClient::join(const QString& emergencyCode, const QString& platform) {
    std::lock_guard guard(lock_);
    C::SlotKeys keys;
    try {
        keys = C::slotKeys(C::recoverySecret(emergencyCode));
    } catch (const support::Error&) {
        throw SyncProblem::badCode();
    }
    for (const SyncSlot& slot : slotList()) {
        if (slot.kind == QLatin1String("recovery") && slot.boxPub == keys.boxPub) {
            redeem(slot, keys, platform);
            return;
        }
    }
    throw SyncProblem::badCode();
}

void SyncClient::redeem(const SyncSlot& slot, const C::SlotKeys& keys, const QString& platform) {
    std::lock_guard guard(lock_);
    const QJsonObject challenge =
        call("POST", QStringLiteral("/sync/slots/") + slot.id + QStringLiteral("/challenge"), QJsonObject{}, false);
    const auto nonce = textMember(challenge, "nonce");
    const auto lid = textMember(challenge, "lid");
    if (!nonce || !lid) throw SyncProblem::badCode();
    const zenthaccess::DeviceIdentity me = identity();
    const QByteArray box = C::boxPublicKey(boxKey());
    const QByteArray message = C::slotRedeemMessage(*lid, slot.id, *nonce, me.signPub(), C::encode(box));
    QString signature;
    try {
        signature = C::signSlotRedeem(keys, message);
    } catch (const support::Error&) {
        throw SyncProblem::badCode();
    }
    const QJsonObject answer =
        call("POST", QStringLiteral("/sync/slots/") + slot.id + QStringLiteral("/redeem"),
             QJsonObject{{"nonce", *nonce},
                         {"sig", signature},
                         {"device", QJsonObject{{"signPub", me.signPub()}, {"boxPub", C::encode(box)},
                                                {"platform", platform}}}},
             false);
    const auto device = textMember(answer, "deviceId");
    if (!device) throw SyncProblem::badCode();
    secrets_->set(*device, account(QStringLiteral("device")));
    C::KeyMap redeemed;
    for (const QJsonValue& element : answer.value(QLatin1String("keys")).toArray()) {
        const auto wrap = textMember(element.toObject(), "wrapped");
        if (!wrap) continue;
        try {
            const C::SpaceKey key = C::unwrap(*wrap, keys.boxSecret);
            if (key.idKey.size() == 32 && key.key.size() == 32) redeemed[key.epoch] = key;
        } catch (const support::Error&) {
        }
    }
    if (redeemed.empty()) throw SyncProblem::noKeys();
    // Keys this device already holds keep their bytes; one id key for all epochs.
    C::KeyMap held = spaceKeys();
    if (held.empty()) {
        held = redeemed;
    } else {
        for (const auto& [epoch, key] : redeemed)
            adopt(held, key);
    }
    store(held);
    QJsonObject wraps;
    for (const auto& [epoch, key] : held)
        wraps.insert(QString::number(epoch), wrapped(key, box));
    call("PUT", QStringLiteral("/sync/keys/self"),
         QJsonObject{{"wrapped", wraps}, {"cert", C::deviceCert(held.rbegin()->second, me.publicKey(), box)}}, true);
}

} // namespace syncing
