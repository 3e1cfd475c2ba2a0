// Devices, key epochs and recovery slots of the sync client.
#include "Sync/Client/SyncClient.h"
#include "Sync/LWWRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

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

QByteArray digest(const C::SpaceKey& key) {
    return C::sha256(key.idKey + key.key);
}

// One order for a member list, whatever order a grant or the service gave it in.
std::vector<C::Member> canonical(std::vector<C::Member> members) {
    std::sort(members.begin(), members.end(),
              [](const C::Member& a, const C::Member& b) { return a.text() < b.text(); });
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return members;
}

bool signsIn(const std::vector<C::Member>& members, const QByteArray& sign) {
    return std::any_of(members.begin(), members.end(), [&](const C::Member& member) { return member.sign == sign; });
}

// Whether these grants of one epoch give one key with one member list.
bool agree(const std::vector<const C::Grant*>& grants) {
    for (const C::Grant* grant : grants)
        if (digest(grant->key) != digest(grants.front()->key) ||
            canonical(grant->members) != canonical(grants.front()->members))
            return false;
    return true;
}

QJsonArray texts(const std::vector<C::Member>& members) {
    QJsonArray array;
    for (const C::Member& member : members)
        array.append(member.text());
    return array;
}

std::vector<C::Member> parsed(const QJsonValue& value) {
    std::vector<C::Member> members;
    for (const QJsonValue& text : value.toArray())
        if (const auto member = C::Member::parse(text.toString())) members.push_back(*member);
    return members;
}

QList<QByteArray> keyList(const QJsonValue& value) {
    QList<QByteArray> list;
    for (const QJsonValue& text : value.toArray())
        if (const auto sign = C::decode(text.toString())) list.append(*sign);
    return list;
}

QJsonArray keyTexts(const QList<QByteArray>& keys) {
    QJsonArray array;
    for (const QByteArray& key : keys)
        array.append(C::encode(key));
    return array;
}

// Two branches of one epoch: nothing is made or written from here, and whoever any branch left
// out of the epoch before is removed, so that no key made after it could reach them.
void split(SyncClient::Trust& trust, qint64 epoch, const std::vector<C::Member>& before,
           const std::vector<std::vector<C::Member>>& branches, const QByteArray& self) {
    trust.fork = epoch;
    for (const auto& branch : branches)
        for (const C::Member& member : before)
            if (member.sign != self && !signsIn(branch, member.sign) && !trust.removed.contains(member.sign))
                trust.removed.append(member.sign);
    std::erase_if(trust.members, [&](const C::Member& member) { return trust.removed.contains(member.sign); });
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
    trust.members = parsed(object.value(QLatin1String("m")));
    trust.removed = keyList(object.value(QLatin1String("r")));
    trust.revoked = keyList(object.value(QLatin1String("x")));
    const QJsonObject epochs = object.value(QLatin1String("e")).toObject();
    for (auto it = epochs.begin(); it != epochs.end(); ++it) {
        bool ok = false;
        const qint64 epoch = it.key().toLongLong(&ok);
        if (!ok) continue;
        const QJsonObject entry = it.value().toObject();
        trust.epochs[epoch] = Trust::Epoch{parsed(entry.value(QLatin1String("m"))),
                                           entry.value(QLatin1String("v")).toBool()};
    }
    const QJsonValue fork = object.value(QLatin1String("f"));
    if (isInteger(fork)) trust.fork = fork.toInteger();
    const QJsonValue owed = object.value(QLatin1String("o"));
    if (owed.isObject()) {
        trust.owed = true;
        for (const QJsonValue& id : owed.toObject().value(QLatin1String("d")).toArray())
            if (id.isString()) trust.owedDeletes.append(id.toString());
    }
    const QJsonValue awaited = object.value(QLatin1String("w"));
    const auto awaitedBy = textMember(object, "wb");
    if (isInteger(awaited) && awaitedBy && C::decode(*awaitedBy)) {
        trust.awaited = awaited.toInteger();
        trust.awaitedBy = *C::decode(*awaitedBy);
    }
    if (const auto cert = textMember(object, "u")) trust.owedCert = *cert;
    trust.pullOwed = object.value(QLatin1String("p")).toBool();
    const QJsonObject ids = object.value(QLatin1String("i")).toObject();
    for (auto it = ids.begin(); it != ids.end(); ++it)
        if (const auto sign = it.value().isString() ? C::decode(it.value().toString()) : std::nullopt)
            trust.ids[it.key()] = *sign;
    const QJsonObject by = object.value(QLatin1String("b")).toObject();
    for (auto it = by.begin(); it != by.end(); ++it) {
        const auto sign = C::decode(it.key());
        const auto signer = it.value().isString() ? C::decode(it.value().toString()) : std::nullopt;
        if (sign && signer) trust.removedBy[*sign] = *signer;
    }
    if (!object.contains(QLatin1String("e")) && !trust.members.empty()) {
        // Kept before the epochs had lists of their own: the one list stands for every held
        // epoch, so that a grant or a record of a second branch still meets the list it builds on.
        for (const auto& [epoch, key] : spaceKeys())
            trust.epochs[epoch] = Trust::Epoch{canonical(trust.members), false};
    }
    // Removals marked while an operation was under way count at once.
    const Marks marked = marks();
    for (const QByteArray& sign : marked.removed) {
        if (!trust.removed.contains(sign)) trust.removed.append(sign);
        if (!trust.revoked.contains(sign)) trust.revoked.append(sign);
    }
    for (const QString& id : marked.deletes)
        if (!trust.owedDeletes.contains(id)) trust.owedDeletes.append(id);
    if (!marked.empty()) {
        trust.owed = true;
        std::erase_if(trust.members, [&](const C::Member& member) { return trust.removed.contains(member.sign); });
    }
    // A wait stands only while whoever signed the newer epoch is a member here: removing it ends
    // the wait (an entry kept before waits had signers waits for nothing it could prove).
    if (trust.awaited && (!trust.trusts(trust.awaitedBy) || trust.revoked.contains(trust.awaitedBy))) {
        trust.awaited.reset();
        trust.awaitedBy.clear();
    }
    return trust;
}

SyncClient::Marks SyncClient::marks() const {
    std::lock_guard guard(marksLock_);
    Marks marked;
    const auto text = read(account(QStringLiteral("marks")));
    if (!text) return marked;
    const QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
    marked.removed = keyList(object.value(QLatin1String("r")));
    for (const QJsonValue& id : object.value(QLatin1String("d")).toArray())
        if (id.isString()) marked.deletes.append(id.toString());
    return marked;
}

void SyncClient::clearMarks(const Marks& done) {
    if (done.empty()) return;
    std::lock_guard guard(marksLock_);
    const QString name = account(QStringLiteral("marks"));
    const auto text = read(name);
    if (!text) return;
    const QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
    QList<QByteArray> removed = keyList(object.value(QLatin1String("r")));
    QStringList deletes;
    for (const QJsonValue& id : object.value(QLatin1String("d")).toArray())
        if (id.isString() && !done.deletes.contains(id.toString())) deletes.append(id.toString());
    removed.removeIf([&](const QByteArray& sign) { return done.removed.contains(sign); });
    if (removed.isEmpty() && deletes.isEmpty()) {
        secrets_->set(std::nullopt, name);
        return;
    }
    secrets_->set(QString::fromUtf8(QJsonDocument(QJsonObject{{"r", keyTexts(removed)},
                                                              {"d", QJsonArray::fromStringList(deletes)}})
                                        .toJson(QJsonDocument::Compact)),
                  name);
}

void SyncClient::markRemoved(const QByteArray& sign, const QString& id) {
    if (!id.isEmpty() && deviceId() == id) return; // leaving is `remove`'s own way
    // Only the marks' own entry: the trust entry is written under the client's lock alone, by
    // the operation that holds it, and every read of it takes the marks in (see `trust`).
    std::lock_guard guard(marksLock_);
    markLocked(sign, id);
}

void SyncClient::markSignedOut(const QString& id, const QByteArray& sign) {
    const Trust kept = trust();
    if (const auto pinned = kept.ids.find(id); pinned != kept.ids.end() && pinned->second != sign) return;
    markRemoved(sign);
}

void SyncClient::markLocked(const QByteArray& sign, const QString& id) {
    const QString name = account(QStringLiteral("marks"));
    QJsonObject object;
    if (const auto text = read(name)) object = QJsonDocument::fromJson(text->toUtf8()).object();
    QList<QByteArray> removed = keyList(object.value(QLatin1String("r")));
    QStringList deletes;
    for (const QJsonValue& value : object.value(QLatin1String("d")).toArray())
        if (value.isString()) deletes.append(value.toString());
    if (!sign.isEmpty() && !removed.contains(sign)) removed.append(sign);
    if (!id.isEmpty() && !deletes.contains(id) && deviceId() != id) deletes.append(id);
    const QString text = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"r", keyTexts(removed)}, {"d", QJsonArray::fromStringList(deletes)}})
            .toJson(QJsonDocument::Compact));
    secrets_->set(text, name);
    // What keeps the old key from sealing anything must be on record.
    if (read(name) != text) throw SyncProblem::secretStore();
}

std::optional<qint64> SyncClient::awaitedEpoch() const {
    std::lock_guard guard(lock_);
    return trust().awaited;
}

void SyncClient::awaitEpoch(const std::set<qint64>& seen) {
    std::lock_guard guard(lock_);
    const C::KeyMap keys = spaceKeys();
    if (keys.empty() || seen.empty() || *seen.rbegin() <= keys.rbegin()->first) return;
    Trust trusted = trust();
    if (trusted.awaited && *trusted.awaited >= *seen.rbegin()) return;
    const auto proven = certifiedEpoch(seen, trusted, keys.rbegin()->first);
    if (!proven || (trusted.awaited && *trusted.awaited >= proven->first)) return;
    trusted.awaited = proven->first;
    trusted.awaitedBy = proven->second;
    keepTrust(trusted);
}

std::optional<std::pair<qint64, QByteArray>> SyncClient::certifiedEpoch(const std::set<qint64>& seen,
                                                                         const Trust& trusted, qint64 newest) {
    // The epochs right after the newest held one, and the newest few of those seen: a service that
    // shows many numbers makes no more work than that.
    constexpr qint64 next = 16;
    constexpr std::size_t most = 16;
    std::set<qint64> candidates;
    for (qint64 epoch = newest + 1; epoch <= newest + next; ++epoch)
        candidates.insert(epoch);
    for (auto it = seen.rbegin(); it != seen.rend() && *it > newest && candidates.size() < next + most; ++it)
        candidates.insert(*it);
    const QJsonObject answer = call("GET", QStringLiteral("/sync/devices"), std::nullopt, true);
    const QString lid = accountId();
    const QByteArray own = identity().publicKey();
    struct Listed {
        QByteArray sign, box;
        QString cert;
    };
    std::vector<Listed> listedCerts;
    for (const QJsonValue& value : answer.value(QLatin1String("devices")).toArray()) {
        const QJsonObject element = value.toObject();
        const auto sign = decodedMember(element, "signPub");
        const auto box = decodedMember(element, "boxPub");
        const auto cert = textMember(element, "cert");
        if (sign && box && cert) listedCerts.push_back({*sign, *box, *cert});
    }
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        for (const Listed& device : listedCerts) {
            const auto signer = C::certSigner(device.cert, lid, *it, device.sign, device.box);
            if (signer && *signer != own && trusted.trusts(*signer) && !trusted.revoked.contains(*signer))
                return std::pair{*it, *signer};
        }
    return std::nullopt;
}

void SyncClient::checkKeys() {
    std::lock_guard guard(lock_);
    try {
        loadKeys();
    } catch (const SyncProblem& problem) {
        if (problem.kind() != SyncProblem::Kind::pending) throw;
    }
    if (trust().awaited) throw SyncProblem::awaitingKeys();
}

void SyncClient::keepTrust(const Trust& trust) {
    std::lock_guard guard(lock_);
    QJsonObject epochs;
    for (const auto& [epoch, entry] : trust.epochs) {
        QJsonObject object{{"m", texts(entry.members)}};
        if (entry.vouched) object.insert("v", true);
        epochs.insert(QString::number(epoch), object);
    }
    QJsonObject object{{"m", texts(trust.members)}, {"r", keyTexts(trust.removed)}, {"e", epochs}};
    if (!trust.revoked.isEmpty()) object.insert("x", keyTexts(trust.revoked));
    if (trust.fork) object.insert("f", *trust.fork);
    if (trust.owed) object.insert("o", QJsonObject{{"d", QJsonArray::fromStringList(trust.owedDeletes)}});
    if (trust.awaited) {
        object.insert("w", *trust.awaited);
        object.insert("wb", C::encode(trust.awaitedBy));
    }
    QJsonObject by;
    for (const auto& [sign, signer] : trust.removedBy)
        by.insert(C::encode(sign), C::encode(signer));
    if (!by.isEmpty()) object.insert("b", by);
    QJsonObject ids;
    for (const auto& [id, sign] : trust.ids)
        ids.insert(id, C::encode(sign));
    if (!ids.isEmpty()) object.insert("i", ids);
    if (trust.owedCert) object.insert("u", *trust.owedCert);
    if (trust.pullOwed) object.insert("p", true);
    // Read back: an owed step keeps the old key from sealing anything, and keys must never stand
    // without the trust that goes with them; a dropped write stops the operation here.
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    const QString name = account(QStringLiteral("trust"));
    secrets_->set(text, name);
    if (read(name) != text) throw SyncProblem::secretStore();
}

bool SyncClient::carryOver(Trust& trusted) const {
    const auto text = read(account(QStringLiteral("carried")));
    if (!text) return false;
    const QJsonObject carried = QJsonDocument::fromJson(text->toUtf8()).object();
    for (const QByteArray& sign : keyList(carried.value(QLatin1String("r")))) {
        if (!trusted.removed.contains(sign)) trusted.removed.append(sign);
        if (!trusted.revoked.contains(sign)) trusted.revoked.append(sign);
    }
    for (const QJsonValue& id : carried.value(QLatin1String("d")).toArray())
        if (id.isString() && id.toString() != deviceId() && !trusted.owedDeletes.contains(id.toString()))
            trusted.owedDeletes.append(id.toString());
    std::erase_if(trusted.members, [&](const C::Member& member) { return trusted.removed.contains(member.sign); });
    trusted.owed = true;
    return true;
}

bool SyncClient::owesRotation() const {
    std::lock_guard guard(lock_);
    const Trust trusted = trust();
    return trusted.owed || trusted.owedCert;
}

void SyncClient::uploadOwed() {
    std::lock_guard guard(lock_);
    const Trust trusted = trust();
    const C::KeyMap keys = spaceKeys();
    if (!trusted.owedCert || keys.empty()) return;
    // Own copies signed by this device, and the certificate that lets the members' chain reach it.
    const zenthaccess::DeviceIdentity me = identity();
    const QByteArray box = C::boxPublicKey(boxKey());
    std::vector<C::Member> members = trusted.members;
    if (!listed(members, deviceMember(me.publicKey(), box))) members.push_back(deviceMember(me.publicKey(), box));
    QJsonObject wraps;
    for (const auto& [epoch, key] : keys)
        wraps.insert(QString::number(epoch), grantFor(me, key, members, me.publicKey(), box));
    call("PUT", QStringLiteral("/sync/keys/self"), QJsonObject{{"wrapped", wraps}, {"cert", *trusted.owedCert}}, true);
    Trust done = trust();
    done.owedCert.reset();
    keepTrust(done);
    // The join code has done its work.
    secrets_->set(std::nullopt, account(QStringLiteral("joincode")));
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
            // A member of this epoch from now on, also for a grant that builds on it.
            if (const auto at = trust.epochs.find(epoch); at != trust.epochs.end())
                at->second.members.push_back(trust.members.back());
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
    Trust trusted;
    trusted.members = members;
    trusted.epochs[epoch] = Trust::Epoch{members, false};
    keepTrust(trusted);
    store(C::KeyMap{{epoch, key}});
}

qint64 SyncClient::loadKeys() {
    std::lock_guard guard(lock_);
    const QJsonObject answer = call("GET", QStringLiteral("/sync/keys"), std::nullopt, true);
    C::KeyMap keys = spaceKeys();
    Trust trusted = trust();
    if (trusted.fork) throw keys.empty() ? SyncProblem::pending() : SyncProblem::forked();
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
    // Only grants signed for exactly this device's keys in this account, that list it and their
    // signer; by epoch, so that the order the service lists them in decides nothing.
    std::map<qint64, std::vector<C::Grant>> arrived;
    std::set<qint64> offered; // the epochs listed, whether or not their grants count
    for (const QJsonValue& element : answer.value(QLatin1String("keys")).toArray()) {
        if (const QJsonValue epoch = element.toObject().value(QLatin1String("epoch")); isInteger(epoch))
            offered.insert(epoch.toInteger());
        const auto wrap = textMember(element.toObject(), "wrapped");
        if (!wrap) continue;
        try {
            C::Grant grant = C::unwrapGrant(*wrap, secret, joinKey);
            if (C::verifyGrant(grant, lid, sign, box) && listed(grant.members, self) &&
                signsIn(grant.members, grant.signer))
                arrived[grant.key.epoch].push_back(std::move(grant));
        } catch (const support::Error&) {
        }
    }
    bool changed = false;
    bool carried = false;
    if (keys.empty()) {
        // The first trust: only grants sealed under this device's join code, which the user
        // typed on the approving device and the service never saw; an epoch they disagree on
        // is left out. A trust kept without its keys (the end came between the two writes)
        // starts over.
        trusted = Trust{};
        for (const auto& [epoch, grants] : arrived) {
            std::vector<const C::Grant*> joined;
            for (const C::Grant& grant : grants)
                if (grant.joined) joined.push_back(&grant);
            if (joined.empty() || !agree(joined)) continue;
            const C::Grant& grant = *joined.front();
            if (!keys.empty() && grant.key.idKey != keys.begin()->second.idKey) continue;
            keys[epoch] = grant.key;
            trusted.epochs[epoch] = Trust::Epoch{canonical(grant.members), true};
            // The approver certifies at its newest epoch, the last of its grants.
            if (C::certSigner(grant.cert, lid, epoch, sign, box) == grant.signer) trusted.owedCert = grant.cert;
        }
        if (keys.empty()) throw SyncProblem::pending();
        trusted.pullOwed = true;
        succeed(trusted, trusted.epochs.rbegin()->second.members);
        carried = carryOver(trusted);
        changed = true;
    }
    if (takeGrants(arrived, keys, trusted, sign)) changed = true;
    // An epoch past the newest held one that a current member signed: someone rotated, and until
    // this device holds that key whatever it sealed could be open to the device the rotation left
    // out. A number the service alone gives (a bare element, a grant that fails the checks) is
    // taken as a hint only: it counts when a member certificate in the device listing bears it out.
    if (!keys.empty()) {
        const qint64 newest = keys.rbegin()->first;
        std::optional<qint64> awaited = trusted.awaited;
        QByteArray awaitedBy = trusted.awaitedBy;
        if (awaited && *awaited <= newest) {
            awaited.reset();
            awaitedBy.clear();
        }
        for (const auto& [epoch, grants] : arrived) {
            if (epoch <= newest || (awaited && epoch <= *awaited)) continue;
            for (const C::Grant& grant : grants)
                if (grant.signer != sign && trusted.trusts(grant.signer) && !trusted.revoked.contains(grant.signer) &&
                    grant.key.idKey == keys.rbegin()->second.idKey) {
                    awaited = epoch;
                    awaitedBy = grant.signer;
                    break;
                }
        }
        for (const auto& [epoch, grants] : arrived)
            offered.insert(epoch);
        if (!offered.empty() && *offered.rbegin() > newest && (!awaited || *offered.rbegin() > *awaited))
            if (const auto proven = certifiedEpoch(offered, trusted, newest); proven && (!awaited || proven->first > *awaited)) {
                awaited = proven->first;
                awaitedBy = proven->second;
            }
        if (awaited != trusted.awaited || awaitedBy != trusted.awaitedBy) {
            trusted.awaited = awaited;
            trusted.awaitedBy = awaitedBy;
            changed = true;
        }
    }
    if (changed) {
        // The trust that goes with the keys first: keys never stand without their lists. A
        // trust ahead of its keys only waits for a grant the service still holds.
        keepTrust(trusted);
        store(keys);
    }
    if (carried) secrets_->set(std::nullopt, account(QStringLiteral("carried")));
    if (trusted.fork) throw SyncProblem::forked();
    // Admitted: the certificate and own copies go up, now or at a retry.
    uploadOwed();
    return keys.rbegin()->first;
}

bool SyncClient::takeGrants(const std::map<qint64, std::vector<C::Grant>>& arrived, C::KeyMap& keys,
                            Trust& trusted, const QByteArray& self) const {
    bool changed = false;
    for (const auto& [epoch, grants] : arrived) {
        if (keys.empty() || trusted.fork || epoch > keys.rbegin()->first + 1) break;
        // A grant counts when a member of the epoch it builds on signed it, not one trusted now:
        // a member removed at this very epoch still signs there, so two branches show as two,
        // whichever the service lists first or alone. A gap proves nothing.
        std::vector<C::Member> before;
        // An entry kept before the epochs had lists of their own reads with the one list for
        // every held epoch (see `trust`); a held epoch without its list is a gap a lost write
        // left, and proves nothing.
        if (const auto found = trusted.epochs.find(epoch - 1); found != trusted.epochs.end())
            before = found->second.members;
        else
            continue;
        if (!keys.count(epoch - 1)) continue;
        std::vector<const C::Grant*> valid;
        for (const C::Grant& grant : grants)
            if (signsIn(before, grant.signer) && !trusted.revoked.contains(grant.signer) &&
                grant.key.idKey == keys.rbegin()->second.idKey)
                valid.push_back(&grant);
        if (valid.empty()) continue;
        std::vector<std::vector<C::Member>> branches;
        if (const auto held = keys.find(epoch); held != keys.end()) {
            // Held already: the same key again is a copy; another key is a second branch.
            for (const C::Grant* grant : valid)
                if (digest(grant->key) != digest(held->second)) branches.push_back(grant->members);
            if (branches.empty()) continue;
            const auto mine = trusted.epochs.find(epoch);
            branches.push_back(mine != trusted.epochs.end() ? mine->second.members : trusted.members);
        } else if (!agree(valid)) {
            for (const C::Grant* grant : valid)
                branches.push_back(grant->members);
        } else {
            std::vector<C::Member> members;
            for (const C::Member& member : canonical(valid.front()->members))
                if (!trusted.removed.contains(member.sign)) members.push_back(member);
            keys[epoch] = valid.front()->key;
            trusted.epochs[epoch] = Trust::Epoch{members, false};
            for (const C::Member& old : trusted.members)
                if (!listed(members, old) && !trusted.removed.contains(old.sign) && valid.front()->signer != self)
                    trusted.removedBy[old.sign] = valid.front()->signer;
            succeed(trusted, members);
            changed = true;
            continue;
        }
        split(trusted, epoch, before, branches, self);
        return true;
    }
    return changed;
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
    bool grown = !keys.empty() && extendTrust(trusted, list, keys.rbegin()->first);
    for (const SyncDevice& device : list)
        if (!keys.empty() && trusted.holds(device.signPub, device.boxPub) && !trusted.ids.count(device.id)) {
            trusted.ids[device.id] = device.signPub;
            grown = true;
        }
    if (grown) keepTrust(trusted);
    for (qsizetype i = 0; i < list.size(); ++i) {
        SyncDevice& device = list[i];
        device.certified = !keys.empty() && trusted.holds(device.signPub, device.boxPub);
        device.removed = !keys.empty() && trusted.removed.contains(device.signPub);
        device.waiting = trusted.awaited.has_value();
        if (const auto by = trusted.removedBy.find(device.signPub); device.removed && by != trusted.removedBy.end()) {
            // Named as the listing names its signer: its own name when it signed one, else its platform.
            for (qsizetype j = 0; j < list.size(); ++j)
                if (list[j].signPub == by->second) {
                    const auto& [signerAuthor, signerName] = names[std::size_t(j)];
                    device.removedBy = !signerAuthor.isEmpty() && trusted.trusts(signerAuthor) ? signerName
                                                                                               : list[j].platform;
                }
        }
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
    // Not while a removal is owed (it would be listed) nor in a fork (whose members are not known),
    // nor while a member's newer epoch has not come (its list may leave out a device this one
    // still lists): with the newest epoch the service offers, taken through every check.
    settle();
    pullIfOwed();
    checkKeys();
    const C::KeyMap keys = spaceKeys();
    if (keys.empty()) throw SyncProblem::noKeys();
    const Trust trusted = trust();
    // Its keys were left out for good: only a new join with new keys brings it back.
    if (trusted.removed.contains(device.signPub)) throw SyncProblem::removedDevice();
    if (device.signPub.size() != 32 || device.boxPub.size() != 32) throw SyncProblem::noKeys();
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
    settle();
    pullIfOwed();
    checkKeys();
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

void SyncClient::remove(const QString& id, const QByteArray& sign) {
    std::lock_guard guard(lock_);
    if (deviceId() == id) {
        call("DELETE", QStringLiteral("/sync/devices/") + id, std::nullopt, true);
        forgetLocally();
        return;
    }
    if (!sign.isEmpty()) {
        removeSigned({sign}, {id});
        return;
    }
    // The keys of the removed device as first listed, else as listed now, read before the service
    // forgets (or pretends to forget) it.
    QList<QByteArray> gone;
    const Trust trusted = trust();
    if (const auto pinned = trusted.ids.find(id); pinned != trusted.ids.end()) gone.append(pinned->second);
    if (gone.isEmpty())
        for (const SyncDevice& device : devices())
            if (device.id == id) gone.append(device.signPub);
    removeSigned(gone, {id});
}

void SyncClient::removeSigned(const QList<QByteArray>& gone, const QStringList& deletes) {
    std::lock_guard guard(lock_);
    // One step on record before anything is sent: should the delete or the upload be refused,
    // or the process end, the keys stay removed and the rotation owed, and nothing is sealed
    // under the old key until it is uploaded.
    Trust trusted = trust();
    // Carried out already (its mark's rotation came first): no second rotation for it.
    if (!gone.isEmpty() && !trusted.owed &&
        std::all_of(gone.begin(), gone.end(), [&](const QByteArray& sign) {
            return trusted.removed.contains(sign) && trusted.revoked.contains(sign);
        }))
        return;
    for (const QByteArray& sign : gone) {
        if (!trusted.removed.contains(sign)) trusted.removed.append(sign);
        if (!trusted.revoked.contains(sign)) trusted.revoked.append(sign);
    }
    for (const QString& id : deletes)
        if (!trusted.owedDeletes.contains(id)) trusted.owedDeletes.append(id);
    trusted.owed = true;
    keepTrust(trusted);
    settle();
}

void SyncClient::rotate() {
    removeSigned({});
}

void SyncClient::settle() {
    std::lock_guard guard(lock_);
    if (trust().fork) throw SyncProblem::forked();
    uploadOwed();
    Trust trusted = trust();
    if (!trusted.owed) return;
    while (!trusted.owedDeletes.isEmpty()) {
        try {
            call("DELETE", QStringLiteral("/sync/devices/") + trusted.owedDeletes.first(), std::nullopt, true);
        } catch (const SyncProblem& problem) {
            // Gone already is what was asked for.
            if (problem.kind() != SyncProblem::Kind::server || problem.status() != 404) throw;
        }
        trusted.owedDeletes.removeFirst();
        keepTrust(trusted);
    }
    rotateWithout({});
}

void SyncClient::signedOut(const QString& accountDeviceId) {
    std::lock_guard guard(lock_);
    QList<QByteArray> gone;
    const QByteArray own = identity().publicKey();
    if (!accountDeviceId.isEmpty() && deviceId() != accountDeviceId) {
        const QList<SyncDevice> listing = devices();
        Trust trusted = trust();
        const auto pinned = trusted.ids.find(accountDeviceId);
        std::optional<QByteArray> sign;
        if (pinned != trusted.ids.end()) sign = pinned->second;
        bool relabelled = false;
        for (const SyncDevice& device : listing)
            if (device.id == accountDeviceId) {
                if (sign && *sign != device.signPub) relabelled = true;
                if (!sign) sign = device.signPub;
            }
        int listedWith = 0;
        for (const SyncDevice& device : listing)
            listedWith += sign && device.signPub == *sign;
        // One device's keys under two ids, or the id now under other keys: the service mixes up
        // who is who, and a rotation by its list would leave a member out and let another in.
        if (relabelled || listedWith > 1) {
            if (const C::KeyMap held = spaceKeys(); !held.empty()) {
                trusted.fork = held.rbegin()->first;
                keepTrust(trusted);
            }
            throw SyncProblem::forked();
        }
        if (sign && *sign != own) gone.append(*sign);
    }
    removeSigned(gone);
}

void SyncClient::rotateWithout(const QList<QByteArray>& removed) {
    std::lock_guard guard(lock_);
    if (trust().fork) throw SyncProblem::forked();
    // The marks this rotation carries out; one marked meanwhile stays owed.
    const Marks carried = marks();
    // On top of the newest epoch there is: a second key for one epoch would be a fork.
    try {
        loadKeys();
    } catch (const SyncProblem& problem) {
        if (problem.kind() != SyncProblem::Kind::pending) throw;
    }
    if (trust().awaited) throw SyncProblem::awaitingKeys();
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
    trusted.epochs[next.epoch] = Trust::Epoch{canonical(list), false};
    succeed(trusted, list);
    keepTrust(trusted);
    store(keys);
    // Something under the new epoch at once, signed: a device handed a rival branch of it finds
    // this one's record shut at its next pull and sees the fork, whether or not anyone writes.
    // Until it is there the rotation stays owed (a retry rotates again).
    pushMarker(me, next);
    trusted.owed = false;
    keepTrust(trusted);
    clearMarks(carried);
}

void SyncClient::pushMarker(const zenthaccess::DeviceIdentity& me, const C::SpaceKey& key) {
    const auto self = deviceId();
    if (!self) return;
    LWWRecord record;
    record.collection = QString::fromLatin1(markerCollection);
    record.uuid = QString::number(key.epoch) + QLatin1Char(':') + *self;
    record.schema = 1;
    record.set(QStringLiteral("epoch"), JSONValue::fromNumber(double(key.epoch)),
               clock_->tick(clock_now_.now().toMSecsSinceEpoch()));
    const QString rid = C::recordId(key.idKey, *record.collection, *record.uuid);
    const QByteArray json = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact);
    QString envelope;
    try {
        envelope = C::encryptRecord(me.publicKey() + signed_(me, C::recordMessage(rid, key.epoch, json)) + json, rid, key);
    } catch (const support::Error&) {
        throw SyncProblem::noKeys();
    }
    call("POST", QStringLiteral("/sync/push"),
         QJsonObject{{"changes", QJsonArray{QJsonObject{
                                     {"rid", rid}, {"kind", "lww"}, {"epoch", key.epoch}, {"data", envelope}, {"base", 0}}}}},
         true);
}

void SyncClient::forgetLocally() {
    std::lock_guard guard(lock_);
    // A removal the user asked for and not yet carried out outlasts this membership: the next one
    // carries it out before it seals anything.
    try {
        const Trust kept = trust();
        if (kept.owed && (!kept.revoked.isEmpty() || !kept.owedDeletes.isEmpty())) {
            const QString name = account(QStringLiteral("carried"));
            QJsonObject carried;
            if (const auto text = read(name)) carried = QJsonDocument::fromJson(text->toUtf8()).object();
            QList<QByteArray> removed = keyList(carried.value(QLatin1String("r")));
            QStringList deletes;
            for (const QJsonValue& id : carried.value(QLatin1String("d")).toArray())
                if (id.isString()) deletes.append(id.toString());
            for (const QByteArray& sign : kept.revoked)
                if (!removed.contains(sign)) removed.append(sign);
            for (const QString& id : kept.owedDeletes)
                if (!deletes.contains(id)) deletes.append(id);
            const QString text = QString::fromUtf8(
                QJsonDocument(QJsonObject{{"r", keyTexts(removed)}, {"d", QJsonArray::fromStringList(deletes)}})
                    .toJson(QJsonDocument::Compact));
            secrets_->set(text, name);
        }
    } catch (const SyncProblem&) {
        // Nothing readable to carry.
    }
    QString head;
    try {
        head = headAccount();
    } catch (const SyncProblem&) {
        head = QStringLiteral("sync.head.") + scope_ + QLatin1Char('.') + accountId() + QLatin1Char('.') +
               secrets_->value(account(QStringLiteral("device"))).value_or(QStringLiteral("none"));
    }
    secrets_->set(std::nullopt, head);
    for (const char* name : {"device", "keys", "seqs", "head", "trust", "joincode", "marks"})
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
    // The old code opens nothing sealed after the user asked for a new one, whether or not the
    // service really drops its slot: the slot is out of every later epoch at once, and the new
    // epoch without it is owed (nothing sealed meanwhile) until it is uploaded. The new code
    // is handed out only once its slot holds every key, the new one too: a renewal that fails
    // leaves no code at all, never the old one, nor one the user did not see.
    Trust trusted = trust();
    for (const C::Member& member : trusted.members)
        if (member.slot && !trusted.removed.contains(member.sign)) trusted.removed.append(member.sign);
    trusted.owed = true;
    keepTrust(trusted);
    settle();
    addSlot(QStringLiteral("recovery"), keys);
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
    if (const auto at = trusted.epochs.find(keys.rbegin()->first); at != trusted.epochs.end())
        at->second.members = canonical(members);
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
    std::map<qint64, std::vector<C::Grant>> grants;
    const C::Member slotMember{keys.authPub, keys.boxPub, true};
    for (const QJsonValue& element : answer.value(QLatin1String("keys")).toArray()) {
        const auto wrap = textMember(element.toObject(), "wrapped");
        if (!wrap) continue;
        try {
            C::Grant grant = C::unwrapGrant(*wrap, keys.boxSecret);
            if (C::verifyGrant(grant, lid, keys.authPub, keys.boxPub) && listed(grant.members, slotMember))
                grants[grant.key.epoch].push_back(std::move(grant));
        } catch (const support::Error&) {
        }
    }
    // From the slot's maker on, each epoch signed by a member of the one before, none skipped;
    // two different grants of one epoch end the chain there as a fork.
    std::vector<C::Member> chain{deviceMember(*creator, {})};
    C::KeyMap redeemed;
    std::map<qint64, Trust::Epoch> lists;
    std::optional<qint64> fork;
    for (const auto& [epoch, list] : grants) {
        if (!redeemed.empty() && epoch != redeemed.rbegin()->first + 1) break;
        std::vector<const C::Grant*> valid;
        for (const C::Grant& grant : list)
            if (signsIn(chain, grant.signer) &&
                (redeemed.empty() || grant.key.idKey == redeemed.begin()->second.idKey))
                valid.push_back(&grant);
        if (valid.empty()) {
            if (redeemed.empty()) continue;
            break;
        }
        if (!agree(valid)) {
            fork = epoch;
            break;
        }
        redeemed[epoch] = valid.front()->key;
        // The code vouches for what its slot's maker signed, not for a later member's rotation.
        lists[epoch] = Trust::Epoch{canonical(valid.front()->members), valid.front()->signer == *creator};
        chain = lists[epoch].members;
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
    std::vector<C::Member> members = chain;
    const C::Member self = deviceMember(me.publicKey(), box);
    if (!listed(members, self)) members.push_back(self);
    succeed(trusted, members);
    for (const auto& [epoch, entry] : lists)
        if (held.count(epoch) && held.at(epoch) == redeemed.at(epoch)) trusted.epochs[epoch] = entry;
    if (const auto at = trusted.epochs.find(held.rbegin()->first); at != trusted.epochs.end())
        at->second.members = canonical(members);
    if (fork) trusted.fork = fork;
    // The slot's keys may stop short of the newest epoch, or be another branch's.
    trusted.pullOwed = true;
    // The slot certifies this device, so that the members' chain reaches it; owed until uploaded.
    if (!fork)
        trusted.owedCert = C::memberCert(
            keys.authPub, C::sign(keys.authSecret, C::memberMessage(lid, held.rbegin()->first, me.publicKey(), box)));
    const bool carried = carryOver(trusted);
    keepTrust(trusted);
    store(held);
    if (carried) secrets_->set(std::nullopt, account(QStringLiteral("carried")));
    if (fork) throw SyncProblem::forked();
    uploadOwed();
}

void SyncClient::unopened(const QJsonObject& change, const C::KeyMap& keys, const Trust& trusted) {
    qint64 epoch = 0;
    try {
        epoch = C::recordEpoch(change.value(QLatin1String("data")).toString());
    } catch (const support::Error&) {
        return;
    }
    // The first epoch has none before it that a second member could build on, and an epoch the
    // user vouched for with a code stands; elsewhere a changed envelope is told from a second
    // key only by who pushed it.
    if (keys.empty() || !keys.count(epoch) || epoch <= keys.begin()->first) return;
    const auto at = trusted.epochs.find(epoch);
    const auto before = trusted.epochs.find(epoch - 1);
    if (at == trusted.epochs.end() || at->second.vouched || before == trusted.epochs.end()) return;
    const QJsonValue device = change.value(QLatin1String("device"));
    if (!device.isString()) return;
    if (!pullListing_) {
        pullListing_.emplace();
        const QJsonObject answer = call("GET", QStringLiteral("/sync/devices"), std::nullopt, true);
        for (const QJsonValue& value : answer.value(QLatin1String("devices")).toArray()) {
            const QJsonObject element = value.toObject();
            const auto id = textMember(element, "id");
            const auto sign = decodedMember(element, "signPub");
            if (id && sign) (*pullListing_)[*id] = *sign;
        }
    }
    const auto pusher = pullListing_->find(device.toString());
    if (pusher == pullListing_->end() || !signsIn(before->second.members, pusher->second) ||
        trusted.revoked.contains(pusher->second))
        return;
    Trust kept = trust();
    kept.fork = epoch;
    keepTrust(kept);
    throw SyncProblem::forked();
}

} // namespace syncing
