// Devices, key epochs and recovery slots of the sync client.
#include "Sync/Client/SyncClient.h"

#include <QJsonArray>
#include <QJsonDocument>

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

// Adds keys that arrived to the held ones. A held epoch keeps its bytes (a service cannot swap
// a key we trust), and a new epoch must carry the id key we hold, else record ids would move.
bool adopt(C::KeyMap& held, const C::SpaceKey& key) {
    if (held.count(key.epoch)) return false;
    if (!held.empty() && key.idKey != held.rbegin()->second.idKey) return false;
    held[key.epoch] = key;
    return true;
}

C::Member deviceMember(const QByteArray& sign, const QByteArray& box) {
    return C::Member{sign, box, false};
}

bool listed(const std::vector<C::Member>& members, const C::Member& member) {
    return std::find(members.begin(), members.end(), member) != members.end();
}

// The members of a new epoch replace the trusted ones; whoever it leaves out is removed for good.
void succeed(SyncClient::Trust& trust, const std::vector<C::Member>& members) {
    for (const C::Member& old : trust.members)
        if (!listed(members, old) && !trust.removed.contains(old.sign)) trust.removed.append(old.sign);
    trust.members.clear();
    for (const C::Member& member : members)
        if (!trust.removed.contains(member.sign) && !listed(trust.members, member))
            trust.members.push_back(member);
}

} // namespace

bool SyncClient::Trust::trusts(const QByteArray& sign) const {
    if (removed.contains(sign)) return false;
    for (const C::Member& member : members)
        if (member.sign == sign) return true;
    return false;
}

bool SyncClient::Trust::holds(const QByteArray& sign, const QByteArray& box) const {
    if (removed.contains(sign)) return false;
    for (const C::Member& member : members)
        if (member.sign == sign && member.box == box) return true;
    return false;
}

SyncClient::Trust SyncClient::trust() const {
    Trust trust;
    const auto text = read(account(QStringLiteral("trust")));
    if (!text) return trust;
    const QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
    for (const QJsonValue& value : object.value(QLatin1String("m")).toArray())
        if (const auto member = C::Member::parse(value.toString())) trust.members.push_back(*member);
    for (const QJsonValue& value : object.value(QLatin1String("r")).toArray())
        if (const auto sign = C::decode(value.toString())) trust.removed.append(*sign);
    return trust;
}

void SyncClient::keepTrust(const Trust& trust) {
    QJsonArray members, removed;
    for (const C::Member& member : trust.members)
        members.append(member.text());
    for (const QByteArray& sign : trust.removed)
        removed.append(C::encode(sign));
    secrets_->set(
        QString::fromUtf8(
            QJsonDocument(QJsonObject{{"m", members}, {"r", removed}}).toJson(QJsonDocument::Compact)),
        account(QStringLiteral("trust")));
}

bool SyncClient::extendTrust(Trust& trust, const QList<SyncDevice>& devices, qint64 epoch) const {
    const QString lid = accountId();
    bool grown = false;
    for (bool more = true; more;) {
        more = false;
        for (const SyncDevice& device : devices) {
            if (trust.removed.contains(device.signPub) || trust.trusts(device.signPub)) continue;
            // A certificate of an older epoch proves nothing: the newer list would hold the device.
            const auto signer = C::certSigner(device.cert, lid, epoch, device.signPub, device.boxPub);
            if (!signer || !trust.trusts(*signer)) continue;
            trust.members.push_back(deviceMember(device.signPub, device.boxPub));
            grown = more = true;
        }
    }
    return grown;
}

QByteArray SyncClient::signed_(const zenthaccess::DeviceIdentity& me, const QByteArray& message) const {
    const auto signature = me.sign(message);
    if (!signature) throw SyncProblem::secretStore();
    return *signature;
}

QString SyncClient::grantFor(const zenthaccess::DeviceIdentity& me, const C::SpaceKey& key,
                             const std::vector<C::Member>& members, const QByteArray& recipientSign,
                             const QByteArray& recipientBox) const {
    C::Grant grant{key, me.publicKey(), members, {}, std::nullopt, false};
    grant.signature = signed_(me, C::grantMessage(accountId(), grant, recipientSign, recipientBox));
    try {
        return C::wrapGrant(grant, recipientBox);
    } catch (const support::Error&) {
        throw SyncProblem::noKeys();
    }
}

QString SyncClient::certFor(const zenthaccess::DeviceIdentity& me, qint64 epoch, const QByteArray& sign,
                            const QByteArray& box) const {
    return C::memberCert(me.publicKey(), signed_(me, C::memberMessage(accountId(), epoch, sign, box)));
}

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
    // "active" from the service alone proves nothing: only a grant signed by a member does.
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
    const zenthaccess::DeviceIdentity me = identity();
    const std::vector<C::Member> members{deviceMember(me.publicKey(), box)};
    call("POST", QStringLiteral("/sync/keys"),
         QJsonObject{{"epoch", epoch},
                     {"wrapped", QJsonObject{{*device, grantFor(me, key, members, me.publicKey(), box)}}},
                     {"certs", QJsonObject{{*device, certFor(me, epoch, me.publicKey(), box)}}}},
         true);
    store(C::KeyMap{{epoch, key}});
    keepTrust(Trust{members, {}});
}

qint64 SyncClient::loadKeys() {
    std::lock_guard guard(lock_);
    const QJsonObject answer = call("GET", QStringLiteral("/sync/keys"), std::nullopt, true);
    C::KeyMap keys = spaceKeys();
    Trust trusted = trust();
    const QByteArray secret = boxKey();
    const QByteArray box = C::boxPublicKey(secret);
    const QByteArray sign = identity().publicKey();
    const QString lid = accountId();
    const C::Member self = deviceMember(sign, box);
    std::optional<QByteArray> joinKey;
    if (const auto code = read(account(QStringLiteral("joincode")))) {
        try {
            joinKey = C::joinKey(*code);
        } catch (const support::Error&) {
        }
    }
    // Only grants signed for exactly this device's keys in this account, that list it.
    std::vector<C::Grant> arrived;
    for (const QJsonValue& element : answer.value(QLatin1String("keys")).toArray()) {
        const auto wrap = textMember(element.toObject(), "wrapped");
        if (!wrap) continue;
        try {
            C::Grant grant = C::unwrapGrant(*wrap, secret, joinKey);
            if (C::verifyGrant(grant, lid, sign, box) && listed(grant.members, self))
                arrived.push_back(std::move(grant));
        } catch (const support::Error&) {
        }
    }
    // Oldest first: each epoch must come from a member of what this device trusts by then.
    std::stable_sort(arrived.begin(), arrived.end(),
                     [](const auto& a, const auto& b) { return a.key.epoch < b.key.epoch; });
    bool changed = false;
    std::optional<QString> cert;
    for (const C::Grant& grant : arrived) {
        bool signerListed = false;
        for (const C::Member& member : grant.members)
            signerListed = signerListed || member.sign == grant.signer;
        if (!signerListed) continue;
        // The first trust: only a grant sealed under this device's join code, which the user
        // typed on the approving device and the service never saw.
        if (trusted.members.empty() && keys.empty()) {
            if (!grant.joined) continue;
            succeed(trusted, grant.members);
        } else if (!trusted.trusts(grant.signer)) {
            continue;
        }
        // The approver certifies at its newest epoch, the last of its grants.
        if (grant.joined && C::certSigner(grant.cert, lid, grant.key.epoch, sign, box) == grant.signer)
            cert = grant.cert;
        const bool newest = keys.empty() || grant.key.epoch > keys.rbegin()->first;
        if (!adopt(keys, grant.key)) continue;
        if (newest) succeed(trusted, grant.members);
        changed = true;
    }
    if (keys.empty()) throw SyncProblem::pending();
    if (changed) {
        store(keys);
        keepTrust(trusted);
    }
    if (cert) {
        // Admitted: keep own copies signed by this device, and show the approver's certificate
        // so that the other members' chain reaches this device. The join code has done its work.
        const zenthaccess::DeviceIdentity me = identity();
        QJsonObject wraps;
        for (const auto& [epoch, key] : keys)
            wraps.insert(QString::number(epoch), grantFor(me, key, trusted.members, sign, box));
        call("PUT", QStringLiteral("/sync/keys/self"), QJsonObject{{"wrapped", wraps}, {"cert", *cert}},
             true);
        secrets_->set(std::nullopt, account(QStringLiteral("joincode")));
    }
    return keys.rbegin()->first;
}

QList<SyncDevice> SyncClient::devices() {
    std::lock_guard guard(lock_);
    const QJsonObject answer = call("GET", QStringLiteral("/sync/devices"), std::nullopt, true);
    const C::KeyMap keys = spaceKeys();
    QList<SyncDevice> list;
    std::vector<std::pair<QByteArray, QString>> names; // per listed device: the name's author and text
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
        device.cert = textMember(element, "cert");
        std::pair<QByteArray, QString> name;
        if (const auto meta = textMember(element, "metaEnc")) {
            // Signed like a record, by the device it names: a name sealed by anyone else (another
            // member, or a removed device that still holds an old key) is not shown.
            try {
                const QString rid = QStringLiteral("device:") + *id;
                const QByteArray plain = C::decryptRecord(*meta, rid, keys);
                if (plain.size() >= 96 && plain.left(32) == *signPub &&
                    C::verify(*signPub, C::recordMessage(rid, C::recordEpoch(*meta), plain.mid(96)), plain.mid(32, 64)))
                    name = {*signPub, QString::fromUtf8(plain.mid(96))};
            } catch (const support::Error&) {
            }
        }
        names.push_back(std::move(name));
        device.platform = textMember(element, "platform").value_or(QString());
        device.state = textMember(element, "state").value_or(QString());
        device.lastSeen = element.value(QLatin1String("lastSeen")).toDouble(0);
        list.append(device);
    }
    Trust trusted = trust();
    if (!keys.empty() && extendTrust(trusted, list, keys.rbegin()->first)) keepTrust(trusted);
    for (qsizetype i = 0; i < list.size(); ++i) {
        SyncDevice& device = list[i];
        device.certified = !keys.empty() && trusted.holds(device.signPub, device.boxPub);
        const auto& [author, name] = names[std::size_t(i)];
        if (!author.isEmpty() && trusted.trusts(author)) device.name = name;
    }
    return list;
}

void SyncClient::approve(const SyncDevice& device, const QString& code) {
    std::lock_guard guard(lock_);
    QByteArray joinKey;
    try {
        joinKey = C::joinKey(code);
    } catch (const support::Error&) {
        throw SyncProblem::badCode();
    }
    const C::KeyMap keys = spaceKeys();
    if (keys.empty()) throw SyncProblem::noKeys();
    const Trust trusted = trust();
    if (trusted.removed.contains(device.signPub) || device.signPub.size() != 32 || device.boxPub.size() != 32)
        throw SyncProblem::noKeys();
    const zenthaccess::DeviceIdentity me = identity();
    std::vector<C::Member> members = trusted.members;
    const C::Member added = deviceMember(device.signPub, device.boxPub);
    if (!listed(members, added)) members.push_back(added);
    // The keys come from the service's list and may be its own: everything goes sealed under the
    // code as well, and the certificate travels inside, so that keys the service put in place of
    // the device's get nothing. The device shows the certificate once it has opened the grant.
    const QString cert = certFor(me, keys.rbegin()->first, device.signPub, device.boxPub);
    QJsonObject wraps;
    for (const auto& [epoch, key] : keys) {
        C::Grant grant{key, me.publicKey(), members, {}, cert, false};
        grant.signature = signed_(me, C::grantMessage(accountId(), grant, device.signPub, device.boxPub));
        try {
            wraps.insert(QString::number(epoch), C::wrapJoinGrant(grant, device.boxPub, joinKey));
        } catch (const support::Error&) {
            throw SyncProblem::noKeys();
        }
    }
    call("POST", QStringLiteral("/sync/devices/") + device.id + QStringLiteral("/approve"),
         QJsonObject{{"wrapped", wraps}, {"cert", QString()}}, true);
}

void SyncClient::setName(const QString& name) {
    std::lock_guard guard(lock_);
    const auto device = deviceId();
    const auto key = current();
    if (!device || !key) throw SyncProblem::noKeys();
    const QString rid = QStringLiteral("device:") + *device;
    const zenthaccess::DeviceIdentity me = identity();
    const QByteArray text = name.toUtf8();
    const QByteArray signature = signed_(me, C::recordMessage(rid, key->epoch, text));
    QString sealed;
    try {
        sealed = C::encryptRecord(me.publicKey() + signature + text, rid, *key);
    } catch (const support::Error&) {
        throw SyncProblem::noKeys();
    }
    call("PUT", QStringLiteral("/sync/devices/self"), QJsonObject{{"metaEnc", sealed}}, true);
}

void SyncClient::decline(const QString& id) {
    call("DELETE", QStringLiteral("/sync/devices/") + id, std::nullopt, true);
}

bool SyncClient::hasEmergencyCode() {
    // Only the slot the members' signed list holds counts, not one the service made up.
    const QList<SyncSlot> listed = slotList();
    const Trust trusted = trust();
    for (const SyncSlot& slot : listed)
        if (slot.kind == QLatin1String("recovery") &&
            std::find(trusted.members.begin(), trusted.members.end(),
                      C::Member{slot.authPub, slot.boxPub, true}) != trusted.members.end() &&
            !trusted.removed.contains(slot.authPub))
            return true;
    return false;
}

void SyncClient::remove(const QString& id) {
    std::lock_guard guard(lock_);
    if (deviceId() == id) {
        call("DELETE", QStringLiteral("/sync/devices/") + id, std::nullopt, true);
        forgetLocally();
        return;
    }
    // The keys of the removed device, read before the service forgets (or pretends to forget) it.
    QList<QByteArray> gone;
    for (const SyncDevice& device : devices())
        if (device.id == id) gone.append(device.signPub);
    call("DELETE", QStringLiteral("/sync/devices/") + id, std::nullopt, true);
    removeSigned(gone);
}

void SyncClient::removeSigned(const QList<QByteArray>& gone) {
    // Kept before the rotation: should it fail, the keys stay removed all the same.
    if (!gone.isEmpty()) {
        Trust trusted = trust();
        for (const QByteArray& sign : gone)
            if (!trusted.removed.contains(sign)) trusted.removed.append(sign);
        keepTrust(trusted);
    }
    rotateWithout(gone);
}

void SyncClient::rotate() {
    rotateWithout({});
}

void SyncClient::signedOut(const QString& accountDeviceId) {
    std::lock_guard guard(lock_);
    QList<QByteArray> gone;
    const QByteArray own = identity().publicKey();
    if (!accountDeviceId.isEmpty() && deviceId() != accountDeviceId)
        for (const SyncDevice& device : devices())
            if (device.id == accountDeviceId && device.signPub != own) gone.append(device.signPub);
    removeSigned(gone);
}

void SyncClient::rotateWithout(const QList<QByteArray>& removed) {
    std::lock_guard guard(lock_);
    const auto newest = current();
    if (!newest) throw SyncProblem::noKeys();
    const auto self = deviceId();
    const QList<SyncDevice> members = devices();
    const QList<SyncSlot> held = slotList();
    Trust trusted = trust();
    for (const QByteArray& sign : removed)
        if (!trusted.removed.contains(sign)) trusted.removed.append(sign);
    const zenthaccess::DeviceIdentity me = identity();
    const QByteArray box = C::boxPublicKey(boxKey());
    const C::SpaceKey next{newest->epoch + 1, newest->idKey, C::random(32)};
    // Recipients: members the signed chain gives, never a device or slot the service only lists.
    struct Recipient {
        QString name;
        C::Member member;
        std::optional<QString> cert;
    };
    std::vector<Recipient> recipients;
    std::vector<C::Member> list;
    const auto add = [&](const QString& name, const C::Member& member, const std::optional<QString>& cert) {
        if (listed(list, member)) return;
        list.push_back(member);
        recipients.push_back({name, member, cert});
    };
    if (self) add(*self, deviceMember(me.publicKey(), box), std::nullopt);
    for (const SyncDevice& device : members) {
        if (device.state != QLatin1String("active") || !trusted.holds(device.signPub, device.boxPub))
            continue;
        add(device.id, deviceMember(device.signPub, device.boxPub), std::nullopt);
    }
    for (const SyncSlot& slot : held) {
        const C::Member member{slot.authPub, slot.boxPub, true};
        if (slot.kind != QLatin1String("recovery") || !listed(trusted.members, member) ||
            trusted.removed.contains(slot.authPub))
            continue;
        add(QStringLiteral("slot:") + slot.id, member, slot.cert);
    }
    QJsonObject wraps, certs;
    for (const Recipient& recipient : recipients) {
        wraps.insert(recipient.name, grantFor(me, next, list, recipient.member.sign, recipient.member.box));
        // A slot keeps the certificate its code vouches for.
        certs.insert(recipient.name, recipient.member.slot
                                         ? recipient.cert.value_or(QString())
                                         : certFor(me, next.epoch, recipient.member.sign, recipient.member.box));
    }
    call("POST", QStringLiteral("/sync/keys"), QJsonObject{{"epoch", next.epoch}, {"wrapped", wraps}, {"certs", certs}},
         true);
    C::KeyMap keys = spaceKeys();
    keys[next.epoch] = next;
    store(keys);
    succeed(trusted, list);
    keepTrust(trusted);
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
    for (const char* name : {"device", "keys", "seqs", "head", "trust", "joincode"})
        secrets_->set(std::nullopt, account(QLatin1String(name)));
    forgetFreshness();
}

QString SyncClient::ownCode() {
    std::lock_guard guard(lock_);
    const QString name = account(QStringLiteral("joincode"));
    if (const auto stored = read(name); stored && C::isJoinCode(*stored)) return *stored;
    const QString made = C::newJoinCode(C::random(12));
    secrets_->set(made, name);
    if (read(name) != made) throw SyncProblem::secretStore();
    return made;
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
    // A new epoch without the old slot: the old code opens nothing sealed from now on, whether
    // or not the service really dropped its slot.
    rotate();
    return code;
}

void SyncClient::addSlot(const QString& kind, const C::SlotKeys& slot, const std::optional<QString>& credentialId,
                         const std::optional<QString>& label) {
    std::lock_guard guard(lock_);
    const C::KeyMap keys = spaceKeys();
    if (keys.empty()) throw SyncProblem::noKeys();
    const zenthaccess::DeviceIdentity me = identity();
    Trust trusted = trust();
    // One recovery slot holds keys at a time: the one made here replaces any earlier one.
    std::vector<C::Member> members;
    QList<QByteArray> replaced;
    for (const C::Member& member : trusted.members) {
        if (member.slot && kind == QLatin1String("recovery"))
            replaced.append(member.sign);
        else
            members.push_back(member);
    }
    members.push_back(C::Member{slot.authPub, slot.boxPub, true});
    QJsonObject wraps;
    for (const auto& [epoch, key] : keys)
        wraps.insert(QString::number(epoch), grantFor(me, key, members, slot.authPub, slot.boxPub));
    QJsonObject body{{"kind", kind},
                     {"boxPub", C::encode(slot.boxPub)},
                     {"authPub", C::encode(slot.authPub)},
                     {"wrapped", wraps},
                     {"cert", C::slotAnchor(slot, accountId(), me.publicKey())}};
    if (credentialId) body.insert("credentialId", *credentialId);
    if (label) body.insert("label", *label);
    call("POST", QStringLiteral("/sync/slots"), body, true);
    trusted.members = members;
    for (const QByteArray& sign : replaced)
        if (!trusted.removed.contains(sign)) trusted.removed.append(sign);
    keepTrust(trusted);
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
    const QString lid = accountId();
    // The member that made the slot, as the code itself vouches; the service cannot make this.
    const auto creator = C::anchorCreator(slot.cert, keys, lid);
    if (!creator || slot.authPub != keys.authPub) throw SyncProblem::badCode();
    const QJsonObject challenge =
        call("POST", QStringLiteral("/sync/slots/") + slot.id + QStringLiteral("/challenge"), QJsonObject{}, false);
    const auto nonce = textMember(challenge, "nonce");
    const auto challengeLid = textMember(challenge, "lid");
    if (!nonce || !challengeLid) throw SyncProblem::badCode();
    const zenthaccess::DeviceIdentity me = identity();
    const QByteArray box = C::boxPublicKey(boxKey());
    const QByteArray message =
        C::slotRedeemMessage(*challengeLid, slot.id, *nonce, me.signPub(), C::encode(box));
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
    std::vector<C::Grant> grants;
    const C::Member slotMember{keys.authPub, keys.boxPub, true};
    for (const QJsonValue& element : answer.value(QLatin1String("keys")).toArray()) {
        const auto wrap = textMember(element.toObject(), "wrapped");
        if (!wrap) continue;
        try {
            C::Grant grant = C::unwrapGrant(*wrap, keys.boxSecret);
            if (C::verifyGrant(grant, lid, keys.authPub, keys.boxPub) && listed(grant.members, slotMember))
                grants.push_back(std::move(grant));
        } catch (const support::Error&) {
        }
    }
    std::stable_sort(grants.begin(), grants.end(),
                     [](const auto& a, const auto& b) { return a.key.epoch < b.key.epoch; });
    // From the slot's maker on, each epoch must be signed by a member of the one before.
    Trust chain{{deviceMember(*creator, {})}, {}};
    const auto signerTrusted = [&](const QByteArray& signer) {
        for (const C::Member& member : chain.members)
            if (member.sign == signer) return true;
        return false;
    };
    C::KeyMap redeemed;
    for (const C::Grant& grant : grants) {
        if (!signerTrusted(grant.signer)) continue;
        if (!redeemed.empty() && grant.key.idKey != redeemed.begin()->second.idKey) continue;
        redeemed[grant.key.epoch] = grant.key;
        chain.members = grant.members;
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
    Trust trusted = trust();
    std::vector<C::Member> members = chain.members;
    const C::Member self = deviceMember(me.publicKey(), box);
    if (!listed(members, self)) members.push_back(self);
    succeed(trusted, members);
    store(held);
    keepTrust(trusted);
    QJsonObject wraps;
    for (const auto& [epoch, key] : held)
        wraps.insert(QString::number(epoch), grantFor(me, key, members, me.publicKey(), box));
    // The slot certifies this device, so that the members' chain reaches it.
    const QString cert =
        C::memberCert(keys.authPub, C::sign(keys.authSecret, C::memberMessage(lid, held.rbegin()->first,
                                                                            me.publicKey(), box)));
    call("PUT", QStringLiteral("/sync/keys/self"), QJsonObject{{"wrapped", wraps}, {"cert", cert}}, true);
}

} // namespace syncing
