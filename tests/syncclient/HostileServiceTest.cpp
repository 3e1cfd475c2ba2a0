// The sync client against a service that lies: it hands out keys of its own, lists devices and
// slots that are not members, keeps removed devices, replays old records and relabels others.
#include "Sync/HLC.h"
#include "Sync/SyncCrypto.h"
#include "Sync/SyncEngine.h"
#include "SyncRig.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using namespace syncing;
using synctest::problemOf;
using synctest::SyncRig;
namespace C = SyncCrypto;

namespace {

QString job(const QString& uuid, const QString& notes, const QString& stamp, const QJsonObject& extra = {}) {
    QJsonObject object{{"collection", "meeting"},
                       {"uuid", uuid},
                       {"fields", QJsonObject{{"notes", QJsonArray{notes, stamp}}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A grant the service signs with a key of its own, listing itself and the recipient.
QString forgedGrant(const C::SpaceKey& key, const QByteArray& recipientSign, const QByteArray& recipientBox,
                    bool slot = false) {
    const QByteArray seed = C::random(32);
    C::Grant grant{key, C::signPublicKey(seed), {}, {}, std::nullopt, false};
    grant.members = {C::Member{grant.signer, C::random(32), false},
                     C::Member{recipientSign, recipientBox, slot}};
    grant.signature =
        C::sign(seed, C::grantMessage(QStringLiteral("acct"), grant, recipientSign, recipientBox));
    return C::wrapGrant(grant, recipientBox);
}

// The names a key upload wrapped the new epoch for.
QStringList lastRecipients(const QJsonArray& log) {
    for (auto it = log.end(); it != log.begin();) {
        const QJsonObject entry = (--it)->toObject();
        if (entry["method"].toString() == "POST" && entry["path"].toString() == "/sync/keys")
            return QJsonDocument::fromJson(entry["body"].toString().toUtf8())["wrapped"].toObject().keys();
    }
    return {};
}

const QString uuidX = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString uuidY = QStringLiteral("1F8FAD5B-D9CB-469F-A165-70867728950E");
const QString uuidZ = QStringLiteral("2F8FAD5B-D9CB-469F-A165-70867728950E");

class HostileServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }
    // A first device and the Python peer "p", approved by it with the code the user typed.
    SyncRig::Device startWithPeer() {
        auto a = rig.device();
        a.client->join("linux");
        const QString code = rig.peer("p", "join")["code"].toString();
        a.client->approve(a.client->devices()[1], code);
        rig.peer("p", "keys");
        return a;
    }
    // Two devices, the second approved by the first.
    std::pair<SyncRig::Device, SyncRig::Device> approvedPair() {
        auto a = rig.device();
        a.client->join("linux");
        auto b = rig.device();
        b.client->join("linux");
        a.client->approve(a.client->devices()[1], b.client->ownCode());
        b.client->loadKeys();
        return {std::move(a), std::move(b)};
    }
    // The same pair, the second keeping its freshness in `folder`; the service holds back from
    // the second the key of the epoch after the current one.
    std::pair<SyncRig::Device, SyncRig::Device> pairWithTheNextKeyWithheld(const QString& folder) {
        auto [a, b] = approvedPair();
        b.client->setFreshnessFolder(folder);
        rig.control("POST", "withhold", {{"device", *b.client->deviceId()}, {"epoch", a.client->current()->epoch + 1}});
        return {std::move(a), std::move(b)};
    }
    SyncRig rig;
};

} // namespace

TEST_F(HostileServiceTest, KeysAreTakenOnlyFromAGrantThatAMemberSigned) {
    auto a = rig.device();
    a.client->join("linux");
    auto b = rig.device();
    ASSERT_EQ(b.client->join("linux"), SyncClient::JoinState::pending);
    const SyncDevice listed = a.client->devices()[1];
    const C::SpaceKey own{1, C::random(32), C::random(32)};

    // The service marks the waiting device active and hands it a key it made, bare or signed by
    // nobody the device knows of: the device takes none and pushes nothing.
    rig.control("POST", "device", {{"id", listed.id}, {"set", QJsonObject{{"state", "active"}}}});
    rig.control("POST", "keys",
                {{"device", listed.id}, {"epoch", 1}, {"wrapped", C::wrap(own, listed.boxPub)}});
    EXPECT_EQ(problemOf([&] { b.client->loadKeys(); }), SyncProblem::pending());
    EXPECT_TRUE(b.client->spaceKeys().empty());
    // Nor a grant the service signs itself for exactly this device's keys, plain or sealed under a
    // join code of its own: it never saw the code the device shows.
    rig.control(
        "POST", "keys",
        {{"device", listed.id}, {"epoch", 1}, {"wrapped", forgedGrant(own, listed.signPub, listed.boxPub)}});
    EXPECT_EQ(problemOf([&] { b.client->loadKeys(); }), SyncProblem::pending());
    const QByteArray seed = C::random(32);
    C::Grant joining{own, C::signPublicKey(seed), {}, {}, std::nullopt, false};
    joining.members = {C::Member{joining.signer, C::random(32), false},
                       C::Member{listed.signPub, listed.boxPub, false}};
    joining.signature = C::sign(seed, C::grantMessage("acct", joining, listed.signPub, listed.boxPub));
    rig.control(
        "POST", "keys",
        {{"device", listed.id},
         {"epoch", 1},
         {"wrapped", C::wrapJoinGrant(joining, listed.boxPub, C::joinKey(C::newJoinCode(C::random(12))))}});
    EXPECT_EQ(problemOf([&] { b.client->loadKeys(); }), SyncProblem::pending());
    EXPECT_TRUE(b.client->spaceKeys().empty());
    // A join answered "active" is no proof either.
    rig.fail("POST", "/sync/devices", 200, {{"deviceId", listed.id}, {"first", false}, {"state", "active"}});
    EXPECT_EQ(problemOf([&] { b.client->join("linux"); }), SyncProblem::pending());
    EXPECT_FALSE(b.client->isReady());
    EXPECT_EQ(problemOf([&] { b.client->push({}); }), SyncProblem::noKeys());

    // The member's grant is taken; a later epoch the service signs itself is not.
    rig.control("POST", "device", {{"id", listed.id}, {"set", QJsonObject{{"state", "pending"}}}});
    a.client->approve(a.client->devices()[1], b.client->ownCode());
    EXPECT_EQ(b.client->loadKeys(), 1);
    EXPECT_EQ(b.client->spaceKeys(), a.client->spaceKeys());
    // Even with the right id key (a former member knows it) only a member's signature counts.
    const C::SpaceKey next{2, a.client->current()->idKey, C::random(32)};
    rig.control(
        "POST", "keys",
        {{"device", listed.id}, {"epoch", 2}, {"wrapped", forgedGrant(next, listed.signPub, listed.boxPub)}});
    EXPECT_EQ(b.client->loadKeys(), 1);
    EXPECT_EQ(b.client->current(), a.client->current());
}

TEST_F(HostileServiceTest, EmergencyCodeProvesItsKeysThroughTheCodeNotTheService) {
    auto a = rig.device();
    a.client->join("linux");
    const QString code = a.client->newEmergencyCode();
    const C::SlotKeys slot = C::slotKeys(C::recoverySecret(code));
    const QString slotId = a.client->slotList().first().id;

    // The service answers the redeem with a key it made, wrapped for the slot's public box key.
    auto c = rig.device();
    rig.fail("POST", "/sync/slots/" + slotId + "/redeem", 200,
             {{"deviceId", "dev9"},
              {"keys",
               QJsonArray{QJsonObject{{"wrapped", C::wrap({1, C::random(32), C::random(32)}, slot.boxPub)}},
                          QJsonObject{{"wrapped", forgedGrant({2, C::random(32), C::random(32)}, slot.authPub,
                                                              slot.boxPub, true)}}}}});
    EXPECT_EQ(problemOf([&] { c.client->join(code, "linux"); }), SyncProblem::noKeys());
    EXPECT_TRUE(c.client->spaceKeys().empty());
    // A slot certificate the service made (it does not know the code) is refused before any challenge.
    rig.fail("GET", "/sync/slots", 200,
             {{"slots", QJsonArray{QJsonObject{{"id", slotId},
                                               {"kind", "recovery"},
                                               {"boxPub", C::encode(slot.boxPub)},
                                               {"authPub", C::encode(slot.authPub)},
                                               {"cert", C::encode(C::random(64))}}}}});
    EXPECT_EQ(problemOf([&] { c.client->join(code, "linux"); }), SyncProblem::badCode());

    // The honest redeem takes every epoch, and the others trust the device the slot vouched for.
    c.client->join(code, "linux");
    EXPECT_EQ(c.client->spaceKeys(), a.client->spaceKeys());
    bool certified = false;
    for (const SyncDevice& device : a.client->devices())
        if (device.id == *c.client->deviceId()) certified = device.certified;
    EXPECT_TRUE(certified);
}

TEST_F(HostileServiceTest, RotationWrapsOnlyForMembersTheSignedChainGives) {
    auto a = startWithPeer();
    const QString peerId = a.client->devices()[1].id;
    // Listed as active by the service: a device with a certificate signed by a key nobody
    // trusts, and one with the old kind of certificate under the space key.
    const QByteArray strangerSeed = C::random(32);
    const QByteArray sign1 = C::signPublicKey(C::random(32)), box1 = C::random(32);
    const QByteArray sign2 = C::signPublicKey(C::random(32)), box2 = C::random(32);
    rig.control(
        "POST", "device",
        {{"id", "evil1"},
         {"set",
          QJsonObject{{"signPub", C::encode(sign1)}, {"boxPub", C::encode(box1)}, {"state", "active"}}},
         {"cert", C::memberCert(C::signPublicKey(strangerSeed),
                                C::sign(strangerSeed, C::memberMessage("acct", 1, sign1, box1)))}});
    rig.control(
        "POST", "device",
        {{"id", "evil2"},
         {"set",
          QJsonObject{{"signPub", C::encode(sign2)}, {"boxPub", C::encode(box2)}, {"state", "active"}}},
         {"cert", C::deviceCert(*a.client->current(), sign2, box2)}});
    a.client->rotate();
    QStringList recipients = lastRecipients(rig.log());
    recipients.sort();
    EXPECT_EQ(recipients, (QStringList{*a.client->deviceId(), peerId}));

    // The service says it removed the peer but keeps listing it as active.
    rig.control("POST", "sticky", {{"devices", true}});
    a.client->remove(peerId);
    EXPECT_EQ(lastRecipients(rig.log()), QStringList{*a.client->deviceId()});
    a.client->rotate();
    EXPECT_EQ(lastRecipients(rig.log()), QStringList{*a.client->deviceId()});
    EXPECT_EQ(rig.peer("p", "keys")["epochs"].toArray(), (QJsonArray{1, 2}));
}

TEST_F(HostileServiceTest, ARemovedDeviceCanNeitherWriteNorMakeAnEpoch) {
    auto a = startWithPeer();
    auto b = rig.device();
    b.client->join("linux");
    a.client->approve(a.client->devices()[2], b.client->ownCode());
    ASSERT_EQ(b.client->loadKeys(), 1);
    const QString peerId = a.client->devices()[1].id;
    // Written by the peer while it was a member: taken.
    rig.peer("p", "push", job(uuidX, "vorher", "1700000000000-0000-cccccc"));
    const auto before = b.client->pull();
    ASSERT_EQ(before.changes.size(), 1u);
    b.client->commitPull(before.position);

    rig.control("POST", "sticky", {{"devices", true}});
    a.client->remove(peerId);
    EXPECT_EQ(b.client->loadKeys(), 2);

    // The removed peer still holds epoch 1 and seals a record under it, which the service feeds in.
    const QJsonObject sealed =
        rig.peer("p", "push", job(uuidY, "nachher", "1700000000005-0000-cccccc", {{"seal_only", true}}));
    rig.control("POST", "inject", {{"rid", sealed["rid"]}, {"data", sealed["data"]}, {"device", peerId}});
    const auto after = b.client->pull();
    EXPECT_TRUE(after.changes.empty());
    EXPECT_EQ(b.client->takeRejected(), QStringList{sealed["rid"].toString()});

    // It makes an epoch 3 with the id key it knows and a key of its own, signed by itself.
    const SyncDevice self = a.client->devices()[0];
    const QJsonObject minted =
        rig.peer("p", "mint",
                 QString::fromUtf8(QJsonDocument(QJsonObject{{"signPub", C::encode(self.signPub)},
                                                             {"boxPub", C::encode(self.boxPub)},
                                                             {"epoch", 3}})
                                       .toJson(QJsonDocument::Compact)));
    rig.control("POST", "keys", {{"device", self.id}, {"epoch", 3}, {"wrapped", minted["wrapped"]}});
    EXPECT_EQ(a.client->loadKeys(), 2);
    EXPECT_EQ(a.client->spaceKeys(), b.client->spaceKeys());
}

TEST_F(HostileServiceTest, AnUnopenableRecordIsSetAsideAndAnOlderVersionIsNotApplied) {
    auto a = startWithPeer();
    // Version 1 of X, sealed and kept by the service; then version 2 pushed.
    const QJsonObject old =
        rig.peer("p", "push", job(uuidX, "alt", "1700000000000-0000-cccccc", {{"seal_only", true}}));
    rig.peer("p", "push", job(uuidX, "neu", "1700000000009-0000-cccccc"));
    // A record relabelled with an epoch nobody has, and one changed on the way.
    const QJsonObject y =
        rig.peer("p", "push", job(uuidY, "y", "1700000000001-0000-cccccc", {{"seal_only", true}}));
    QByteArray raw = *C::decode(y["data"].toString());
    raw[4] = char(9);
    rig.control("POST", "inject", {{"rid", y["rid"]}, {"data", C::encode(raw)}, {"device", "dev2"}});
    const QString z =
        rig.peer("p", "push", job(uuidZ, "z", "1700000000002-0000-cccccc", {{"tamper", true}}))["rid"]
            .toString();

    const auto pulled = a.client->pull();
    ASSERT_EQ(pulled.changes.size(), 1u);
    EXPECT_EQ(pulled.changes[0].record.fields.at("notes").v, JSONValue::fromString(QStringLiteral("neu")));
    EXPECT_EQ(a.client->takeRejected(), (QStringList{y["rid"].toString(), z}));
    a.client->commitPull(pulled.position);
    EXPECT_EQ(a.client->head(), rig.control("POST", "state", {{"lid", "acct"}})["seq"].toInteger());

    // The service replays version 1 with a newer sequence number: not applied.
    rig.control("POST", "inject", {{"rid", old["rid"]}, {"data", old["data"]}, {"device", "dev2"}});
    const auto replayed = a.client->pull();
    EXPECT_TRUE(replayed.changes.empty());
    a.client->commitPull(replayed.position);

    // A device starting from scratch is served both versions and takes the newer one.
    auto c = rig.device();
    c.client->join("linux");
    a.client->approve(a.client->devices()[2], c.client->ownCode());
    c.client->loadKeys();
    const auto fresh = c.client->pull();
    ASSERT_EQ(fresh.changes.size(), 1u);
    EXPECT_EQ(fresh.changes[0].record.fields.at("notes").v, JSONValue::fromString(QStringLiteral("neu")));
}

TEST_F(HostileServiceTest, ANewEmergencyCodeLeavesTheOldOneWithNothingNew) {
    auto a = rig.device();
    a.client->join("linux");
    // A recovery slot the service lists on its own is no emergency code of this space.
    const C::SlotKeys made = C::slotKeys(C::random(32));
    rig.fail("GET", "/sync/slots", 200,
             {{"slots", QJsonArray{QJsonObject{{"id", "s0"},
                                               {"kind", "recovery"},
                                               {"boxPub", C::encode(made.boxPub)},
                                               {"authPub", C::encode(made.authPub)}}}}});
    EXPECT_FALSE(a.client->hasEmergencyCode());
    // The service keeps every slot it was ever given.
    rig.control("POST", "sticky", {{"slots", true}});
    const QString first = a.client->newEmergencyCode();
    const QString oldSlot = a.client->slotList().first().id;
    const QString second = a.client->newEmergencyCode();
    ASSERT_EQ(a.client->slotList().size(), 2);
    a.client->rotate();
    EXPECT_EQ(a.client->current()->epoch, 4);
    EXPECT_FALSE(lastRecipients(rig.log()).contains("slot:" + oldSlot));
    // Epochs 1 and 2 were sealed while the first code was valid; nothing later opens with it.
    EXPECT_EQ(rig.peer("p", "redeem", first)["epochs"].toArray(), (QJsonArray{1, 2}));
    EXPECT_EQ(rig.peer("q", "redeem", second)["epochs"].toArray(), (QJsonArray{1, 2, 3, 4}));
}

TEST_F(HostileServiceTest, StampsFarAheadAreRefusedAndOversizedPagesShrink) {
    auto a = startWithPeer();
    const QString far =
        rig.peer("p", "push", job(uuidX, "ewig", "9999999999999-0000-ffffff"))["rid"].toString();
    const auto pulled = a.client->pull();
    EXPECT_TRUE(pulled.changes.empty());
    EXPECT_EQ(a.client->takeRejected(), QStringList{far});
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    EXPECT_LT(HLC::parse(a.client->clock().tick(now)).wall, now + SyncClient::maxStampDriftMs);

    // Pages of 500 changes the service makes larger than the answer cap: smaller pages instead.
    std::map<QString, LWWRecord> many;
    for (int i = 0; i < 400; ++i) {
        const QString uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        LWWRecord r;
        r.collection = "segment";
        r.uuid = uuid;
        r.schema = 1;
        r.set("notes", JSONValue::fromString(QString::number(i)), "1700000000000-0000-aaaaaa");
        many[a.client->rid("segment", uuid)] = r;
    }
    a.client->push(many);
    rig.control("POST", "pad", {{"bytes", int(SyncClient::maxPullAnswerBytes / 400 + 1000)}});
    a.client->resetPull();
    const auto paged = a.client->pull();
    a.client->commitPull(paged.position);
    EXPECT_EQ(a.client->head(), rig.control("POST", "state", {{"lid", "acct"}})["seq"].toInteger());
}

TEST_F(HostileServiceTest, ARemovedDeviceCannotReplaceAnAttachment) {
    auto [a, b] = approvedPair();
    const QString blobId = a.client->blobId(QStringLiteral("5E0E2A0B-6F2B-4C43-9C55-2B0C7C3C5E10"));
    a.client->uploadBlob("das echte Protokoll", blobId);
    EXPECT_EQ(b.client->downloadBlob(blobId), "das echte Protokoll");
    // B has synced as a member does: nothing it pulls later keeps it from sealing.
    b.client->commitPull(b.client->pull().position);

    rig.control("POST", "sticky", {{"devices", true}});
    a.client->remove(*b.client->deviceId());
    // B still holds epoch 1 and the id key, and the service still takes its uploads.
    b.client->uploadBlob("untergeschoben", blobId);
    try {
        a.client->downloadBlob(blobId);
        ADD_FAILURE() << "the removed device's blob opened";
    } catch (const SyncBlobProblem& problem) {
        EXPECT_EQ(problem.kind(), SyncBlobProblem::Kind::unreadable);
    }
}

TEST_F(HostileServiceTest, AnOldCertificateDoesNotBringARemovedDeviceBackForALaterMember) {
    auto a = startWithPeer();
    const QString peerId = a.client->devices()[1].id;
    const QByteArray peerSign = a.client->devices()[1].signPub;
    // The service keeps the removed peer listed with the certificate A once made for it.
    rig.control("POST", "sticky", {{"devices", true}});
    a.client->remove(peerId);

    // C joins after the removal and never saw the peer in any signed list.
    auto c = rig.device();
    c.client->join("linux");
    SyncDevice waiting;
    for (const SyncDevice& device : a.client->devices())
        if (device.id == *c.client->deviceId()) waiting = device;
    a.client->approve(waiting, c.client->ownCode());
    ASSERT_EQ(c.client->loadKeys(), 2);
    for (const SyncDevice& device : c.client->devices())
        EXPECT_EQ(device.certified, device.id != peerId) << device.id.toStdString();
    EXPECT_FALSE(c.client->trust().trusts(peerSign));

    // The peer still holds epoch 1 and writes under it: C sets the record aside.
    const QJsonObject sealed =
        rig.peer("p", "push", job(uuidY, "zurück", "1700000000005-0000-cccccc", {{"seal_only", true}}));
    rig.control("POST", "inject", {{"rid", sealed["rid"]}, {"data", sealed["data"]}, {"device", peerId}});
    EXPECT_TRUE(c.client->pull().changes.empty());
    EXPECT_EQ(c.client->takeRejected(), QStringList{sealed["rid"].toString()});
    // And C's rotation leaves it out.
    c.client->rotate();
    QStringList recipients = lastRecipients(rig.log());
    recipients.sort();
    QStringList expected{*a.client->deviceId(), *c.client->deviceId()};
    expected.sort();
    EXPECT_EQ(recipients, expected);
    EXPECT_EQ(rig.peer("p", "keys")["epochs"].toArray(), (QJsonArray{1}));
}

TEST_F(HostileServiceTest, ADeviceSignedOutOfTheAccountGetsNoNewKeyThoughTheServiceListsIt) {
    auto a = startWithPeer();
    const SyncDevice peer = a.client->devices()[1];
    // The account signed the peer out; the sync service goes on listing it as an active member.
    a.client->signedOut(peer.id);
    EXPECT_EQ(a.client->current()->epoch, 2);
    EXPECT_EQ(lastRecipients(rig.log()), QStringList{*a.client->deviceId()});
    EXPECT_TRUE(a.client->trust().removed.contains(peer.signPub));
    a.client->rotate();
    EXPECT_EQ(lastRecipients(rig.log()), QStringList{*a.client->deviceId()});
    EXPECT_EQ(rig.peer("p", "keys")["epochs"].toArray(), (QJsonArray{1}));
    // What it still writes under epoch 1 is set aside.
    const QJsonObject sealed =
        rig.peer("p", "push", job(uuidX, "abgemeldet", "1700000000005-0000-cccccc", {{"seal_only", true}}));
    rig.control("POST", "inject", {{"rid", sealed["rid"]}, {"data", sealed["data"]}, {"device", peer.id}});
    EXPECT_TRUE(a.client->pull().changes.empty());
    EXPECT_EQ(a.client->takeRejected(), QStringList{sealed["rid"].toString()});

    // An id the sync list does not name (or this device's own): a new epoch for the members only.
    a.client->signedOut(QStringLiteral("unbekannt"));
    a.client->signedOut(*a.client->deviceId());
    EXPECT_EQ(a.client->current()->epoch, 5);
    EXPECT_EQ(lastRecipients(rig.log()), QStringList{*a.client->deviceId()});
    EXPECT_FALSE(a.client->trust().removed.contains(a.client->devices()[0].signPub));
}

TEST_F(HostileServiceTest, AStampOutsideTheStampFormIsRefusedLikeOneFarAhead) {
    auto a = startWithPeer();
    // Stamps compare as text, so each of these would outrank every real one for ever, though
    // none reads as a time past the next hour.
    const QStringList bent{"9-0-cccccc", "9999999999999", "2000000000000-ffff", "1700000000000-00000-cccccc"};
    QStringList refused;
    int i = 0;
    for (const QString& stamp : bent) {
        const QString uuid =
            QStringLiteral("3F8FAD5B-D9CB-469F-A165-7086772895%1").arg(i++, 2, 10, QLatin1Char('0'));
        refused << rig.peer("p", "push", job(uuid, "oben", stamp))["rid"].toString();
    }
    const QString fine =
        rig.peer("p", "push", job(uuidX, "gut", "1700000000000-0000-cccccc"))["rid"].toString();
    const auto pulled = a.client->pull();
    ASSERT_EQ(pulled.changes.size(), 1u);
    EXPECT_EQ(pulled.changes[0].rid, fine);
    EXPECT_EQ(a.client->takeRejected(), refused);
}

TEST_F(HostileServiceTest, AnOlderVersionReplayedAfterARestartIsNotApplied) {
    testsupport::TempDir data;
    auto a = startWithPeer();
    a.client->setFreshnessFolder(data.path());
    const QJsonObject old =
        rig.peer("p", "push", job(uuidX, "alt", "1700000000000-0000-cccccc", {{"seal_only", true}}));
    rig.peer("p", "push", job(uuidX, "neu", "1700000000009-0000-cccccc"));
    const auto pulled = a.client->pull();
    ASSERT_EQ(pulled.changes.size(), 1u);
    a.client->commitPull(pulled.position);
    const QString file = a.client->freshnessFile();
    ASSERT_TRUE(QFile::exists(file));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A later launch of the same device; the service replays version 1 as a new change.
    rig.control("POST", "inject", {{"rid", old["rid"]}, {"data", old["data"]}, {"device", "dev2"}});
    const auto later = rig.client("acct", a.secrets, a.identity);
    later->setFreshnessFolder(data.path());
    EXPECT_TRUE(later->pull().changes.empty());
    // Without the kept versions it would have been applied.
    const auto forgetful = rig.client("acct", a.secrets, a.identity);
    EXPECT_EQ(forgetful->pull().changes.size(), 1u);
    // A device that leaves forgets them with its keys.
    later->forgetLocally();
    EXPECT_FALSE(QFile::exists(file));
}

// A record sealed under an epoch whose key the service holds back is set aside and named at each
// pull; once the key comes it is applied and named no more, also after a restart in between.
TEST_F(HostileServiceTest, ARecordWaitsForTheKeyOfItsEpochAndIsAppliedWhenItComes) {
    testsupport::TempDir data;
    auto [a, b] = pairWithTheNextKeyWithheld(data.path());
    const QString bId = *b.client->deviceId();

    a.client->rotate();
    const QString rid = a.client->rid("meeting", uuidX);
    LWWRecord record;
    record.collection = QStringLiteral("meeting");
    record.uuid = uuidX;
    record.set("notes", JSONValue::fromString(QStringLiteral("nach der Drehung")), "1700000000005-0000-aaaaaa");
    ASSERT_EQ(a.client->push({{rid, record}}).accepted, QSet<QString>{rid});
    for (int pass = 0; pass < 2; ++pass) {
        const auto pulled = b.client->pull();
        EXPECT_TRUE(pulled.changes.empty()) << pass;
        EXPECT_EQ(b.client->takeRejected(), QStringList{rid}) << pass;
        b.client->commitPull(pulled.position);
    }
    EXPECT_EQ(b.client->head(), rig.control("POST", "state", {{"lid", "acct"}})["seq"].toInteger());

    // A later launch; now the service hands out the key.
    const auto later = rig.client("acct", b.secrets, b.identity);
    later->setFreshnessFolder(data.path());
    rig.control("POST", "withhold", {{"device", bId}, {"epoch", QJsonValue()}});
    const auto pulled = later->pull();
    ASSERT_EQ(pulled.changes.size(), 1u);
    EXPECT_EQ(pulled.changes[0].rid, rid);
    EXPECT_EQ(pulled.changes[0].record.fields.at("notes").v, JSONValue::fromString(QStringLiteral("nach der Drehung")));
    EXPECT_TRUE(later->takeRejected().isEmpty());
    later->commitPull(pulled.position);
    EXPECT_TRUE(later->pull().changes.empty());
    EXPECT_TRUE(later->takeRejected().isEmpty());
}

// A device's name shows only when that device signed it and is a trusted member: not a name
// sealed without a signature, one another member signed for it, or one a removed device wrote
// with the key it still holds. The peer writes them with Python's own cryptography.
TEST_F(HostileServiceTest, ADeviceNameShowsOnlyWhenTheDeviceItselfSignedIt) {
    auto a = startWithPeer();
    const QString self = *a.client->deviceId();
    const QString peerId = a.client->devices()[1].id;
    const auto nameOf = [&](const QString& id) -> std::optional<QString> {
        for (const SyncDevice& device : a.client->devices())
            if (device.id == id) return device.name;
        ADD_FAILURE() << "not listed: " << id.toStdString();
        return std::nullopt;
    };
    const auto sealByPeer = [&](const QJsonObject& job) -> QJsonValue {
        QJsonObject sealOnly = job;
        sealOnly.insert("seal_only", true);
        return rig.peer("p", "name", QString::fromUtf8(QJsonDocument(sealOnly).toJson(QJsonDocument::Compact)))
            .value("metaEnc");
    };
    a.client->setName(QStringLiteral("Laptop"));
    rig.peer("p", "name", "Python-Gerät");
    EXPECT_EQ(nameOf(self), QString("Laptop"));
    EXPECT_EQ(nameOf(peerId), QString("Python-Gerät"));

    struct Case {
        const char* what;
        QJsonObject job;
        QString listedAt;
    } cases[] = {
        {"unsigned", {{"name", "Ohne Unterschrift"}, {"unsigned", true}}, peerId},
        {"signed by another member", {{"name", "Von fremder Hand"}, {"for", self}}, self},
    };
    for (const Case& c : cases) {
        rig.control("POST", "device", {{"id", c.listedAt}, {"set", QJsonObject{{"metaEnc", sealByPeer(c.job)}}}});
        EXPECT_EQ(nameOf(c.listedAt), std::nullopt) << c.what;
    }

    // Removed, the peer still holds epoch 1 and names itself with it; the service keeps it listed.
    rig.control("POST", "sticky", {{"devices", true}});
    a.client->remove(peerId);
    rig.control("POST", "device", {{"id", peerId}, {"set", QJsonObject{{"metaEnc", sealByPeer({{"name", "Nach dem Entfernen"}})}}}});
    EXPECT_EQ(nameOf(peerId), std::nullopt);
    a.client->setName(QStringLiteral("Laptop"));
    EXPECT_EQ(nameOf(self), QString("Laptop"));
}

// One record too large for any answer stops nothing: it is passed by its number, named, and the
// records around it arrive, also one whose older number left a gap just before it.
TEST_F(HostileServiceTest, ARecordTooLargeForAnyAnswerIsPassedAndNamed) {
    auto a = startWithPeer();
    const qint64 firstX =
        rig.peer("p", "push", job(uuidX, "x", "1700000000000-0000-cccccc"))["results"][0]["seq"].toInteger();
    const qint64 firstZ =
        rig.peer("p", "push", job(uuidZ, "z1", "1700000000001-0000-cccccc"))["results"][0]["seq"].toInteger();
    const qint64 big = rig.control("POST", "inject",
                                   {{"rid", "big"}, {"data", "AAAA"}, {"device", "dev2"},
                                    {"pad", double(SyncClient::maxPullAnswerBytes)}})["seq"]
                           .toInteger();
    rig.peer("p", "push", job(uuidZ, "z2", "1700000000002-0000-cccccc", {{"base", firstZ}}));
    rig.peer("p", "push", job(uuidY, "y", "1700000000003-0000-cccccc"));

    const auto pulled = a.client->pull();
    QStringList notes;
    for (const SyncChange& change : pulled.changes)
        notes << change.record.fields.at("notes").v.string();
    EXPECT_EQ(notes, (QStringList{"x", "z2", "y"}));
    EXPECT_EQ(a.client->takeRejected(), QStringList{QStringLiteral("Nr. %1").arg(big)});
    a.client->commitPull(pulled.position);
    EXPECT_EQ(a.client->head(), rig.control("POST", "state", {{"lid", "acct"}})["seq"].toInteger());

    // Later changes keep coming, and the passed record is not named again.
    rig.peer("p", "push", job(uuidX, "x2", "1700000000004-0000-cccccc", {{"base", firstX}}));
    const auto later = a.client->pull();
    ASSERT_EQ(later.changes.size(), 1u);
    EXPECT_EQ(later.changes[0].record.fields.at("notes").v, JSONValue::fromString(QStringLiteral("x2")));
    EXPECT_TRUE(a.client->takeRejected().isEmpty());
}

// Numbers left unused before a record too large for any answer (records replaced since) are stepped
// over in the same pass: the record is named once, the one after it arrives and the cursor passes both.
TEST_F(HostileServiceTest, AGapBeforeARecordTooLargeForAnyAnswerIsPassedInOnePass) {
    auto a = startWithPeer();
    rig.peer("p", "push", job(uuidX, "x", "1700000000000-0000-cccccc"));
    rig.control("POST", "skip", {{"lid", "acct"}, {"count", 300}});
    const qint64 big = rig.control("POST", "inject",
                                   {{"rid", "big"}, {"data", "AAAA"}, {"device", "dev2"},
                                    {"pad", double(SyncClient::maxPullAnswerBytes)}})["seq"]
                           .toInteger();
    rig.peer("p", "push", job(uuidY, "y", "1700000000001-0000-cccccc"));

    const auto pulled = a.client->pull();
    QStringList notes;
    for (const SyncChange& change : pulled.changes)
        notes << change.record.fields.at("notes").v.string();
    EXPECT_EQ(notes, (QStringList{"x", "y"}));
    EXPECT_EQ(a.client->takeRejected(), QStringList{QStringLiteral("Nr. %1").arg(big)});
    a.client->commitPull(pulled.position);
    EXPECT_EQ(a.client->head(), rig.control("POST", "state", {{"lid", "acct"}})["seq"].toInteger());
}

// A gap longer than one pass may ask for: the pass ends at its bound on requests with the cursor
// moved on, and the next passes go on from there until the record is named and passed.
TEST_F(HostileServiceTest, AGapLongerThanAPassEndsThePassAndTheNextGoesOn) {
    auto a = startWithPeer();
    rig.control("POST", "skip", {{"lid", "acct"}, {"count", SyncClient::maxPullRequests + 50}});
    const qint64 big = rig.control("POST", "inject",
                                   {{"rid", "big"}, {"data", "AAAA"}, {"device", "dev2"},
                                    {"pad", double(SyncClient::maxPullAnswerBytes)}})["seq"]
                           .toInteger();
    rig.peer("p", "push", job(uuidY, "y", "1700000000001-0000-cccccc"));
    const auto pulls = [&] {
        qsizetype count = 0;
        for (const QJsonValue& entry : rig.log())
            count += entry["path"].toString().startsWith("/sync/pull");
        return count;
    };

    const auto first = a.client->pull();
    EXPECT_LE(pulls(), SyncClient::maxPullRequests);
    EXPECT_TRUE(first.changes.empty());
    EXPECT_TRUE(a.client->takeRejected().isEmpty());
    a.client->commitPull(first.position);
    EXPECT_GT(a.client->head(), 0);
    EXPECT_LT(a.client->head(), big);

    QStringList notes, named;
    for (int pass = 0; pass < 3 && named.isEmpty(); ++pass) {
        const auto later = a.client->pull();
        for (const SyncChange& change : later.changes)
            notes << change.record.fields.at("notes").v.string();
        named += a.client->takeRejected();
        a.client->commitPull(later.position);
    }
    EXPECT_EQ(named, QStringList{QStringLiteral("Nr. %1").arg(big)});
    EXPECT_EQ(notes, QStringList{"y"});
    EXPECT_EQ(a.client->head(), rig.control("POST", "state", {{"lid", "acct"}})["seq"].toInteger());
}

// A pull answer that is not a page of the protocol is a problem, not an empty pass, and the cursor
// stays where it was.
TEST_F(HostileServiceTest, APullAnswerOutsideTheProtocolIsAProblem) {
    auto a = startWithPeer();
    rig.peer("p", "push", job(uuidX, "x", "1700000000000-0000-cccccc"));
    for (const char* raw : {"<html>Wartung</html>", "\x89PNG\r\n", "[]", "{\"changes\": {}}", "{\"next\": 9}",
                            "{\"changes\": [], \"more\": \"ja\"}"}) {
        rig.control("POST", "fail",
                    {{"method", "GET"}, {"path", "/sync/pull"}, {"status", 200}, {"raw", raw}, {"times", 1}});
        EXPECT_EQ(problemOf([&] { a.client->pull(); }), SyncProblem::badAnswer()) << raw;
        EXPECT_EQ(a.client->head(), 0) << raw;
    }
    const auto pulled = a.client->pull();
    EXPECT_EQ(pulled.changes.size(), 1u);
}

// The service answers every pull "more" with a later cursor and fifty records no key opens: one
// pull ends after a bounded number of pages with what it took and names what it could not open,
// and the next goes on from its cursor.
TEST_F(HostileServiceTest, APullTheServiceNeverEndsIsBoundedAndGoesOnFromItsCursor) {
    auto a = rig.device();
    a.client->join("linux");
    rig.control("POST", "endless", {{"lid", "acct"}, {"records", 50}, {"pages", 1000}});
    const auto pulls = [&] {
        QStringList paths;
        for (const QJsonValue& entry : rig.log())
            if (entry["method"].toString() == "GET" && entry["path"].toString().startsWith("/sync/pull"))
                paths.append(entry["path"].toString());
        return paths;
    };
    const auto first = a.client->pull();
    const qsizetype asked = pulls().size();
    EXPECT_GT(asked, 1);
    EXPECT_LE(asked, SyncClient::maxPullPages);
    EXPECT_TRUE(first.changes.empty());
    EXPECT_EQ(a.client->takeRejected().size(), 50 * asked);
    a.client->commitPull(first.position);
    EXPECT_EQ(a.client->head(), 50 * asked);

    a.client->pull();
    const QStringList paths = pulls();
    ASSERT_GT(paths.size(), asked);
    EXPECT_TRUE(paths[asked].startsWith(QStringLiteral("/sync/pull?since=%1&").arg(50 * asked))) << paths[asked].toStdString();
}

// Records under an epoch whose key the service holds back, each larger than a waiting envelope is
// kept in memory: only their places are kept (the file beside the sequence map stays small), and
// once the key comes they are fetched again and applied.
TEST_F(HostileServiceTest, LargeRecordsWaitingForAKeyKeepOnlyTheirPlaceAndComeWhenItDoes) {
    testsupport::TempDir data;
    auto [a, b] = pairWithTheNextKeyWithheld(data.path());
    const QString bId = *b.client->deviceId();
    a.client->rotate();
    std::map<QString, LWWRecord> records;
    const QString notes(400 * 1024, QLatin1Char('n'));
    for (int i = 0; i < 4; ++i) {
        LWWRecord record;
        record.collection = QStringLiteral("meeting");
        record.uuid = QStringLiteral("%1F8FAD5B-D9CB-469F-A165-70867728950E").arg(i);
        record.set("notes", JSONValue::fromString(notes + QString::number(i)), "1700000000005-0000-aaaaaa");
        records[a.client->rid("meeting", *record.uuid)] = record;
    }
    ASSERT_EQ(a.client->push(records).accepted.size(), 4u);

    const auto waiting = b.client->pull();
    EXPECT_TRUE(waiting.changes.empty());
    EXPECT_EQ(b.client->takeRejected().size(), 4);
    b.client->commitPull(waiting.position);
    ASSERT_TRUE(QFile::exists(b.client->freshnessFile()));
    EXPECT_LT(QFileInfo(b.client->freshnessFile()).size(), 64 * 1024);

    rig.control("POST", "withhold", {{"device", bId}, {"epoch", QJsonValue()}});
    const auto later = rig.client("acct", b.secrets, b.identity);
    later->setFreshnessFolder(data.path());
    const auto pulled = later->pull();
    std::map<QString, QString> got;
    for (const SyncChange& change : pulled.changes)
        got[change.rid] = change.record.fields.at("notes").v.string();
    std::map<QString, QString> sent;
    for (const auto& [rid, record] : records)
        sent[rid] = record.fields.at("notes").v.string();
    EXPECT_TRUE(got == sent);
    EXPECT_TRUE(later->takeRejected().isEmpty());
    later->commitPull(pulled.position);
    EXPECT_TRUE(later->pull().changes.empty());
}

namespace {

// The system clock with its wall time running `factor` times as fast from its making: a service
// slowed by a fraction of a second per answer reads as one slowed by that many seconds.
class FastClock : public support::Clock {
public:
    explicit FastClock(qint64 factor) : factor_(factor), start_(QDateTime::currentDateTimeUtc()) { timer_.start(); }
    QDateTime now() const override { return start_.addMSecs(timer_.elapsed() * factor_); }
    std::chrono::nanoseconds monotonic() const override { return support::Clock::system().monotonic(); }
    // Waits run as fast as its time: a transport on this clock times out on it.
    std::unique_ptr<support::TimerHandle> schedule(std::chrono::milliseconds delay, QObject* context,
                                                   std::function<void()> callback) override {
        return support::Clock::system().schedule(delay / factor_, context, std::move(callback));
    }

private:
    qint64 factor_;
    QDateTime start_;
    QElapsedTimer timer_;
};

} // namespace

// 24 envelopes too large to keep wait by their place for a key; the key comes, and the service
// answers each fetch of one of them slowly (a quarter second, read as 12 s through a clock 48
// times as fast). One pull fetches no more of them than fit in its time and goes on with the
// rest at the next; every one of them comes.
TEST_F(HostileServiceTest, FetchingWaitingEnvelopesAgainStaysInsideThePullsBounds) {
    testsupport::TempDir data;
    auto [a, b] = pairWithTheNextKeyWithheld(data.path());
    const QString bId = *b.client->deviceId();
    a.client->rotate();
    std::map<QString, LWWRecord> records;
    const QString notes(300 * 1024, QLatin1Char('n'));
    for (int i = 0; i < 24; ++i) {
        LWWRecord record;
        record.collection = QStringLiteral("meeting");
        record.uuid = QStringLiteral("%1-D9CB-469F-A165-70867728950E").arg(i, 8, 10, QLatin1Char('0'));
        record.set("notes", JSONValue::fromString(notes + QString::number(i)), "1700000000005-0000-aaaaaa");
        records[a.client->rid("meeting", *record.uuid)] = record;
    }
    ASSERT_EQ(a.client->push(records).accepted.size(), 24u);
    const auto waiting = b.client->pull();
    b.client->commitPull(waiting.position);
    ASSERT_EQ(b.client->takeRejected().size(), 24);

    rig.control("POST", "withhold", {{"device", bId}, {"epoch", QJsonValue()}});
    rig.control("POST", "slow", {{"suffix", "&limit=1"}, {"seconds", 0.25}});
    FastClock fast(48);
    zenthaccess::NetworkTransport onFast(fast);
    const auto later =
        rig.client("acct", b.secrets, b.identity, {}, fast, SyncClient::blockingSend(onFast.sender(), &onFast));
    later->setFreshnessFolder(data.path());
    const auto fetches = [&] { return rig.control("POST", "count", {{"suffix", "&limit=1"}})["matching"].toInt(); };
    const auto all = [&] { return rig.control("POST", "count", {{"suffix", ""}})["all"].toInt(); };
    std::set<QString> got;
    std::vector<int> perPull;
    for (int pull = 0; pull < 12 && got.size() < records.size(); ++pull) {
        const int before = fetches(), requestsBefore = all();
        const qint64 started = fast.now().toMSecsSinceEpoch();
        const auto pulled = later->pull();
        for (const SyncChange& change : pulled.changes)
            got.insert(change.rid);
        later->commitPull(pulled.position);
        perPull.push_back(fetches() - before);
        std::printf("pull %d: %d fetches of waiting envelopes, %d requests, %.0f s on the pass's clock\n", pull,
                    perPull.back(), all() - requestsBefore,
                    (fast.now().toMSecsSinceEpoch() - started) / 1000.0);
    }
    EXPECT_LT(perPull.front(), 24);
    for (const int count : perPull)
        EXPECT_LE(count, SyncClient::maxRefetches);
    EXPECT_EQ(got.size(), records.size());
}

namespace {

// A service whose every answer reaches the client `hold` later on the client's clock, unless the
// request's own time-out ends the wait first, as the transport would. The service carries the
// request out either way, as a real one does after its client gave up.
class HeldAnswers {
public:
    HeldAnswers(SyncClient::Send send, std::chrono::milliseconds hold) : send_(std::move(send)), hold_(hold) {}
    SyncClient::Send send() {
        return [this](const zenthaccess::HttpRequest& request) -> zenthaccess::TransportOutcome {
            zenthaccess::TransportOutcome outcome = send_(request);
            if (request.totalTimeout && *request.totalTimeout < hold_) {
                clock.advance(*request.totalTimeout);
                zenthaccess::TransportFailure failure;
                failure.code = QNetworkReply::OperationCanceledError;
                failure.timedOut = true;
                return failure;
            }
            clock.advance(hold_);
            return outcome;
        };
    }
    support::ManualClock clock{QDateTime::currentDateTimeUtc()};

private:
    SyncClient::Send send_;
    std::chrono::milliseconds hold_;
};

} // namespace

// A's 1 200 meetings wait at the service, B has 1 000 of its own, and every answer takes 19.5 s.
// No pass of B runs past its bound, whatever it does (pages, key listing, pushes): the request
// the bound reaches is cut there. What a cut push left is sent again, and within a few passes
// everything has gone both ways.
TEST_F(HostileServiceTest, EveryRequestOfAPassEndsInsideThePassesBound) {
    auto [a, b] = approvedPair();
    std::map<QString, LWWRecord> theirs;
    for (int i = 0; i < 1200; ++i) {
        LWWRecord record;
        record.collection = QStringLiteral("meeting");
        record.uuid = QStringLiteral("A%1").arg(i);
        record.set("notes", JSONValue::fromString(QStringLiteral("from A %1").arg(i)), "1700000000005-0000-aaaaaa");
        theirs[a.client->rid("meeting", *record.uuid)] = record;
    }
    ASSERT_EQ(a.client->push(theirs).accepted.size(), theirs.size());

    const std::chrono::milliseconds hold(19500);
    HeldAnswers held(rig.sender(), hold);
    const auto later = rig.client("acct", b.secrets, b.identity, {}, held.clock, held.send());
    auto rows = std::make_shared<synctest::MeetingRows>();
    for (int i = 0; i < 1000; ++i)
        rows->add(QStringLiteral("B%1").arg(i), QStringLiteral("from B %1").arg(i), "1700000000006-0000-bbbbbb");
    SyncEngine engine(later, {rows});
    const auto requests = [&] { return rig.control("POST", "count", {{"suffix", ""}})["all"].toInt(); };
    const auto fromA = [&] {
        return std::count_if(rows->rows.begin(), rows->rows.end(),
                             [](const auto& row) { return row.first.startsWith(QLatin1Char('A')); });
    };
    // The requests that fit in the bound, and the one it cuts.
    const int most = int(SyncClient::maxPassMs / hold.count()) + 1;
    for (int pass = 0; pass < 12 && (!rows->pending.isEmpty() || fromA() < 1200); ++pass) {
        const int before = requests();
        const qint64 started = held.clock.now().toMSecsSinceEpoch();
        try {
            engine.syncNow();
        } catch (const SyncProblem& problem) {
            ADD_FAILURE() << problem.description().toStdString();
        }
        const qint64 took = held.clock.now().toMSecsSinceEpoch() - started;
        const int made = requests() - before;
        std::printf("pass %d: %d requests, %.1f s on the pass's clock, %lld rows still to send\n", pass, made,
                    took / 1000.0, qlonglong(rows->pending.size()));
        EXPECT_LE(took, SyncClient::maxPassMs);
        EXPECT_LE(made, most);
    }
    EXPECT_TRUE(rows->pending.isEmpty());
    EXPECT_EQ(fromA(), 1200);
    EXPECT_EQ(a.client->pull().changes.size(), 1000u);
}
