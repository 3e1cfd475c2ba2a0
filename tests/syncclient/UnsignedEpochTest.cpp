// Epoch numbers the service alone gives, and what a removed device signs: a bare element of the
// key listing, the header of an envelope that does not open, a grant nobody of the space signed,
// a grant by a device this one removed. None of them holds up writing, naming or removing; a
// current member's grant of a newer epoch does, until that member is removed. A removal owed
// when sync is switched off is carried out by the next membership. The removed device is the
// Python peer, opening with its own cryptography whatever the service stores.
#include "Sync/SyncCrypto.h"
#include "SyncRig.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace syncing;
using synctest::problemOf;
using synctest::SyncRig;
namespace C = SyncCrypto;

namespace {

const QString firstMeeting = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString secondMeeting = QStringLiteral("1F8FAD5B-D9CB-469F-A165-70867728950E");
const QString thirdMeeting = QStringLiteral("2F8FAD5B-D9CB-469F-A165-70867728950E");

QString compactText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::map<QString, LWWRecord> meetingOf(SyncClient& client, const QString& uuid, const QString& notes,
                                       const QString& stamp) {
    LWWRecord record;
    record.collection = QStringLiteral("meeting");
    record.uuid = uuid;
    record.schema = 1;
    record.set(QStringLiteral("notes"), JSONValue::fromString(notes), stamp);
    return {{client.rid(QStringLiteral("meeting"), uuid), record}};
}

class UnsignedEpochTest : public synctest::RigTest {
protected:
    // One pass as the engine runs it; the records the service took.
    std::size_t pass(SyncClient& client, const std::map<QString, LWWRecord>& records) {
        const auto pulled = client.pull();
        const std::size_t accepted = client.push(records).accepted.size();
        client.commitPull(pulled.position);
        return accepted;
    }
};

} // namespace

// The service shows C a newer epoch only by numbers it makes up, once each: C goes on writing and
// naming itself, and when its user removes P, P opens nothing C writes after. P's own grant of a
// newer epoch for C, signed while P is a member, makes C wait, and C's removal of P ends the wait.
TEST_F(UnsignedEpochTest, ANumberNoCurrentMemberSignedStopsNeitherWritingNorRemoving) {
    for (const QString what : {"listing", "header", "grant", "peer"}) {
        SCOPED_TRACE(what.toStdString());
        const QString lid = QStringLiteral("unsigned-") + what, peer = QStringLiteral("pu-") + what;
        auto t = trio(lid, peer);
        const SyncDevice cListed = listed(*t.a.client, t.cId);
        const C::SpaceKey held = *t.c.client->current();
        if (what == "listing") {
            rig.control("POST", "serve", {{"device", t.cId}, {"epoch", 99}, {"wrapped", "AAAA"}});
        } else if (what == "header") {
            QByteArray raw(1, '\x01');
            raw += QByteArray::fromHex("00000063") + C::random(80);
            rig.control("POST", "inject", {{"lid", lid}, {"rid", C::encode(C::random(32))}, {"data", C::encode(raw)},
                                           {"device", *t.a.client->deviceId()}, {"epoch", 99}});
        } else if (what == "grant") {
            // Signed by a key nobody of the space holds, with the right id key.
            const QByteArray seed = C::random(32);
            C::Grant grant{{99, held.idKey, C::random(32)}, C::signPublicKey(seed), {}, {}, std::nullopt, false};
            grant.members = {C::Member{grant.signer, C::random(32), false},
                             C::Member{cListed.signPub, cListed.boxPub, false}};
            grant.signature = C::sign(seed, C::grantMessage(lid, grant, cListed.signPub, cListed.boxPub));
            rig.control("POST", "serve", {{"device", t.cId}, {"epoch", 99},
                                          {"wrapped", C::wrapGrant(grant, cListed.boxPub)}});
        } else {
            const QJsonObject minted = rig.peer(
                peer, "mint",
                compactText({{"signPub", C::encode(cListed.signPub)}, {"boxPub", C::encode(cListed.boxPub)}, {"epoch", 99}}),
                lid);
            rig.control("POST", "serve", {{"device", t.cId}, {"epoch", 99}, {"wrapped", minted["wrapped"]}});
        }

        int pushes = requests("POST", "/sync/push");
        const auto first = meetingOf(*t.c.client, firstMeeting, "von C", "1700000000000-0000-cccccc");
        if (what == "peer") {
            EXPECT_EQ(pass(*t.c.client, first), 0u);
            EXPECT_EQ(t.c.client->awaitedEpoch(), 99);
            EXPECT_EQ(requests("POST", "/sync/push"), pushes);
        } else {
            EXPECT_EQ(pass(*t.c.client, first), 1u);
            EXPECT_FALSE(t.c.client->awaitedEpoch().has_value());
            EXPECT_EQ(requests("POST", "/sync/push"), pushes + 1);
            t.c.client->setName("C");
        }

        t.c.client->remove(t.peerId);
        EXPECT_FALSE(t.c.client->owesRotation());
        EXPECT_FALSE(t.c.client->awaitedEpoch().has_value());
        EXPECT_EQ(t.c.client->current()->epoch, 2);
        pushes = requests("POST", "/sync/push");
        const auto after = meetingOf(*t.c.client, secondMeeting, "nach dem Entfernen", "1700000000001-0000-cccccc");
        EXPECT_EQ(pass(*t.c.client, after), 1u);
        EXPECT_EQ(requests("POST", "/sync/push"), pushes + 1);
        EXPECT_FALSE(storedOpenedBy(peer, lid).contains(after.begin()->first));
        rig.control("POST", "serve", {{"device", t.cId}, {"epoch", QJsonValue()}}); // ids repeat per account
    }
}

// A removed P signs an epoch of its own for A, the device that removed it, and the service serves
// it to A with a record under it: A goes on pushing.
TEST_F(UnsignedEpochTest, ARemovedDevicesNewerEpochDoesNotStopItsRemover) {
    const QString lid = QStringLiteral("removed-signs");
    auto t = trio(lid, "pr");
    t.a.client->remove(t.peerId);
    ASSERT_EQ(t.a.client->current()->epoch, 2);
    const SyncDevice aListed = listed(*t.a.client, *t.a.client->deviceId());
    const QJsonObject own = rig.peer(
        "pr", "fork",
        compactText({{"signPub", C::encode(aListed.signPub)}, {"boxPub", C::encode(aListed.boxPub)}, {"epoch", 3}}), lid);
    rig.control("POST", "serve", {{"device", aListed.id}, {"epoch", 3}, {"wrapped", own["wrapped"]}});
    const QJsonObject sealed = rig.peer(
        "pr", "push",
        compactText({{"collection", "meeting"}, {"uuid", thirdMeeting}, {"fields", QJsonObject{{"notes", QJsonArray{"von P", "1700000000000-0000-pppppp"}}}},
                     {"epoch", 3}, {"seal_only", true}}),
        lid);
    rig.control("POST", "inject", {{"lid", lid}, {"rid", sealed["rid"]}, {"data", sealed["data"]}, {"device", t.peerId}, {"epoch", 3}});

    for (int i = 0; i < 2; ++i) {
        const int pushes = requests("POST", "/sync/push");
        const auto mine = meetingOf(*t.a.client, i ? secondMeeting : firstMeeting, "von A",
                                    QStringLiteral("170000000001%1-0000-aaaaaa").arg(i));
        EXPECT_EQ(pass(*t.a.client, mine), 1u) << i;
        EXPECT_EQ(requests("POST", "/sync/push"), pushes + 1) << i;
        EXPECT_FALSE(t.a.client->awaitedEpoch().has_value()) << i;
    }
    EXPECT_EQ(storedOpenedBy("pr", lid).size(), 1); // its own record only
    rig.control("POST", "serve", {{"device", aListed.id}, {"epoch", QJsonValue()}});
}

// A's removal of P is refused by the service, and A's user switches sync off and on (C lets A in
// again): the new membership carries the removal out before it seals anything.
TEST_F(UnsignedEpochTest, ARemovalOwedWhenSyncIsSwitchedOffIsCarriedOutByTheNextMembership) {
    const QString lid = QStringLiteral("off-on");
    auto t = trio(lid, "po");
    rig.fail("POST", "/sync/keys", 503, {{"error", "unavailable"}}, 1);
    EXPECT_EQ(problemOf([&] { t.a.client->remove(t.peerId); }), SyncProblem::server(503, "unavailable"));
    ASSERT_TRUE(t.a.client->owesRotation());
    // Sync off: this device leaves and forgets its membership; on again, C approves it.
    t.a.client->remove(*t.a.client->deviceId());
    t.a.client->forgetLocally();
    ASSERT_EQ(t.a.client->join("linux"), SyncClient::JoinState::pending);
    t.c.client->approve(listed(*t.c.client, *t.a.client->deviceId()), t.a.client->ownCode());
    t.a.client->loadKeys();
    EXPECT_TRUE(t.a.client->owesRotation());
    const auto mine = meetingOf(*t.a.client, firstMeeting, "nach dem Wiederkommen", "1700000000000-0000-aaaaaa");
    EXPECT_EQ(pass(*t.a.client, mine), 1u);
    EXPECT_FALSE(t.a.client->owesRotation());
    EXPECT_EQ(t.a.client->current()->epoch, 2);
    EXPECT_FALSE(rig.control("POST", "state", {{"lid", lid}})["devices"].toObject().contains(t.peerId));
    EXPECT_FALSE(storedOpenedBy("po", lid).contains(mine.begin()->first));
}

// A removed P; C waits for A's epoch 2, which the service keeps from it, and N asks C to be let in:
// C admits nobody while it waits, and once the key is there N comes into epoch 2 without P.
TEST_F(UnsignedEpochTest, ADeviceWaitingForANewerKeyAdmitsNobody) {
    const QString lid = QStringLiteral("approve-waiting");
    auto t = trio(lid, "pw");
    rig.control("POST", "withhold", {{"device", t.cId}, {"epoch", 2}});
    t.a.client->remove(t.peerId);
    const auto seen = t.c.client->pull();
    t.c.client->commitPull(seen.position);
    ASSERT_EQ(t.c.client->awaitedEpoch(), 2);
    // What C's list says is what holds on C: nothing new goes to anyone while C waits.
    EXPECT_TRUE(listed(*t.c.client, *t.a.client->deviceId()).waiting);

    auto n = rig.device(lid);
    ASSERT_EQ(n.client->join("linux"), SyncClient::JoinState::pending);
    const QString nId = *n.client->deviceId();
    const QString approvals = QStringLiteral("/sync/devices/") + nId + QStringLiteral("/approve");
    EXPECT_EQ(problemOf([&] { t.c.client->approve(listed(*t.c.client, nId), n.client->ownCode()); }),
              SyncProblem::awaitingKeys());
    EXPECT_EQ(requests("POST", approvals), 0);
    EXPECT_EQ(problemOf([&] { n.client->loadKeys(); }), SyncProblem::pending());

    rig.control("POST", "withhold", {{"device", t.cId}, {"epoch", QJsonValue()}});
    t.c.client->approve(listed(*t.c.client, nId), n.client->ownCode());
    EXPECT_EQ(n.client->loadKeys(), 2);
    const auto mine = meetingOf(*n.client, thirdMeeting, "von N", "1700000000003-0000-nnnnnn");
    EXPECT_EQ(pass(*n.client, mine), 1u);
    EXPECT_FALSE(storedOpenedBy("pw", lid).contains(mine.begin()->first));
}
