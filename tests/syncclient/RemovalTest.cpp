// A removal that holds against a service that helps the removed device: the removed device's own
// epoch served beside or in place of the remover's is a fork, not a takeover; a removal or a new
// emergency code whose request is refused stays owed across a restart, and nothing is sealed
// under the old key meanwhile. The removed device is the Python peer, reading with its own
// cryptography whatever it can open.
#include "Sync/SyncCrypto.h"
#include "SyncRig.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace syncing;
using synctest::problemOf;
using synctest::SyncRig;
namespace C = SyncCrypto;

namespace {

const QString meetingX = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString meetingY = QStringLiteral("1F8FAD5B-D9CB-469F-A165-70867728950E");
const QString meetingZ = QStringLiteral("2F8FAD5B-D9CB-469F-A165-70867728950E");
const QJsonObject unavailable{{"error", "unavailable"}};

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// One meeting record of `client`'s space, by its record id.
std::map<QString, LWWRecord> meeting(SyncClient& client, const QString& uuid, const QString& notes,
                                     const QString& stamp) {
    LWWRecord record;
    record.collection = QStringLiteral("meeting");
    record.uuid = uuid;
    record.schema = 1;
    record.set(QStringLiteral("notes"), JSONValue::fromString(notes), stamp);
    return {{client.rid(QStringLiteral("meeting"), uuid), record}};
}

QStringList rids(const std::vector<SyncChange>& changes) {
    QStringList list;
    for (const SyncChange& change : changes)
        list.append(change.rid);
    list.sort();
    return list;
}

class RemovalTest : public synctest::RigTest {
protected:
    // One pass of `client` as the engine runs it: push `records`, then pull and commit.
    std::size_t pass(SyncClient& client, const std::map<QString, LWWRecord>& records) {
        const std::size_t accepted = client.push(records).accepted.size();
        const auto pulled = client.pull();
        client.commitPull(pulled.position);
        return accepted;
    }
};

} // namespace

// A, P and C are members; A removes P, and P signs an epoch 2 of its own for C that lists only
// itself and C. Whether the service serves it before A's grant, after it or in its place, C
// takes neither branch's word: it writes nothing, makes no epoch, and says so. Connected again
// with the code the user types on A, C converges with A, and P reads nothing of either.
TEST_F(RemovalTest, ARemovedDevicesOwnEpochIsAForkInWhicheverOrderTheServiceServesIt) {
    for (const QString where : {"before", "after", "instead"}) {
        SCOPED_TRACE(where.toStdString());
        const QString lid = QStringLiteral("fork-") + where;
        auto a = rig.device(lid);
        a.client->join("linux");
        const QString peer = QStringLiteral("p-") + where;
        const QString peerId = approvePeer(*a.client, peer, lid);
        auto c = rig.device(lid);
        c.client->join("linux");
        const QString cId = *c.client->deviceId();
        a.client->approve(listed(*a.client, cId), c.client->ownCode());
        ASSERT_EQ(c.client->loadKeys(), 1);

        // The service leaves C out of the listing A reads P's keys from; A's rotation still
        // makes epoch 2 for A and C.
        rig.control("POST", "hide", {{"device", cId}, {"times", 1}});
        a.client->remove(peerId);
        ASSERT_EQ(a.client->current()->epoch, 2);
        const SyncDevice cListed = listed(*a.client, cId);
        const QJsonObject own = rig.peer(
            peer, "fork",
            compact({{"signPub", C::encode(cListed.signPub)}, {"boxPub", C::encode(cListed.boxPub)}}), lid);
        ASSERT_EQ(own["epoch"].toInt(), 2);
        rig.control("POST", "serve", {{"device", cId}, {"epoch", 2}, {"wrapped", own["wrapped"]}, {"where", where}});

        const auto first = meeting(*a.client, meetingX, "von A", "1700000000000-0000-aaaaaa");
        ASSERT_EQ(a.client->push(first).accepted.size(), 1u);
        const int pushes = requests("POST", "/sync/push");
        EXPECT_EQ(problemOf([&] { c.client->pull(); }), SyncProblem::forked());
        EXPECT_EQ(problemOf([&] { c.client->push(meeting(*c.client, meetingY, "von C", "1700000000001-0000-cccccc")); }),
                  SyncProblem::forked());
        EXPECT_EQ(problemOf([&] { c.client->rotate(); }), SyncProblem::forked());
        EXPECT_EQ(problemOf([&] { c.client->pull(); }), SyncProblem::forked());
        EXPECT_EQ(requests("POST", "/sync/push"), pushes);
        EXPECT_TRUE(c.client->trust().fork.has_value());
        EXPECT_EQ(openedBy(peer, lid), QStringList{});

        // The service turns honest and A goes on to epoch 3; C is connected again: switched off
        // and on, and approved on A with the code it shows.
        rig.control("POST", "serve", {{"device", cId}, {"epoch", QJsonValue()}});
        a.client->rotate();
        const auto second = meeting(*a.client, meetingZ, "wieder A", "1700000000002-0000-aaaaaa");
        ASSERT_EQ(a.client->push(second).accepted.size(), 1u);
        c.client->remove(cId);
        ASSERT_EQ(c.client->join("linux"), SyncClient::JoinState::pending);
        a.client->approve(listed(*a.client, *c.client->deviceId()), c.client->ownCode());
        ASSERT_EQ(c.client->loadKeys(), 3);
        const auto pulled = c.client->pull();
        QStringList fromA{first.begin()->first, second.begin()->first};
        fromA.sort();
        EXPECT_EQ(rids(pulled.changes), fromA);
        c.client->commitPull(pulled.position);
        const auto mine = meeting(*c.client, meetingY, "von C", "1700000000003-0000-cccccc");
        ASSERT_EQ(c.client->push(mine).accepted.size(), 1u);
        EXPECT_EQ(rids(a.client->pull().changes), QStringList{mine.begin()->first});

        EXPECT_EQ(openedBy(peer, lid), QStringList{});
    }
}

// The service refuses the removal's delete or its key upload with 503, twice, and the process
// ends: the removal stays one owed step, the push holds meanwhile, and the next launch uploads
// the rotation before it seals anything. The removed peer opens nothing written after it.
TEST_F(RemovalTest, ARefusedRemovalStaysOwedAndNothingIsSealedUnderTheOldKey) {
    const struct {
        const char* method;
        const char* path;
    } refusals[] = {{"DELETE", "/sync/devices/"}, {"POST", "/sync/keys"}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.method);
        const QString lid = QStringLiteral("owed-") + refusal.method;
        auto a = rig.device(lid);
        a.client->join("linux");
        const QString peer = QStringLiteral("p-") + refusal.method;
        const QString peerId = approvePeer(*a.client, peer, lid);

        rig.fail(refusal.method, refusal.path, 503, unavailable, 2);
        const int pushes = requests("POST", "/sync/push");
        EXPECT_EQ(problemOf([&] { a.client->remove(peerId); }), SyncProblem::server(503, "unavailable"));
        EXPECT_TRUE(a.client->owesRotation());
        const auto record = meeting(*a.client, meetingX, "nach dem Entfernen", "1700000000000-0000-aaaaaa");
        EXPECT_EQ(problemOf([&] { a.client->push(record); }), SyncProblem::server(503, "unavailable"));
        EXPECT_EQ(requests("POST", "/sync/push"), pushes);

        const auto later = rig.client(lid, a.secrets, a.identity);
        EXPECT_TRUE(later->owesRotation());
        EXPECT_EQ(later->push(record).accepted.size(), 1u);
        EXPECT_EQ(later->current()->epoch, 2);
        EXPECT_FALSE(later->owesRotation());
        EXPECT_FALSE(rig.control("POST", "state", {{"lid", lid}})["devices"].toObject().contains(peerId));
        EXPECT_EQ(rig.peer(peer, "keys", {}, lid)["epochs"].toArray(), QJsonArray{1});
        EXPECT_EQ(openedBy(peer, lid), QStringList{});
    }
}

// Renewing the emergency code while the service keeps the old slot listed, and refuses the
// renewal's key upload or its slot once: the renewal fails whole. No code is claimed that the
// user never saw, the old code opens nothing written afterwards, and the next renewal works.
TEST_F(RemovalTest, ARenewalOfTheEmergencyCodeComesIntoForceWholeOrNotAtAll) {
    const struct {
        const char* name;
        const char* path;
    } refusals[] = {{"keys", "/sync/keys"}, {"slots", "/sync/slots"}};
    rig.control("POST", "sticky", {{"slots", true}});
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const QString lid = QStringLiteral("renew-") + refusal.name;
        auto a = rig.device(lid);
        a.client->join("linux");
        const QString old = a.client->newEmergencyCode();
        ASSERT_TRUE(a.client->hasEmergencyCode());

        rig.fail("POST", refusal.path, 503, unavailable);
        EXPECT_EQ(problemOf([&] { a.client->newEmergencyCode(); }), SyncProblem::server(503, "unavailable"));
        EXPECT_FALSE(a.client->hasEmergencyCode());
        const auto record = meeting(*a.client, meetingX, "nach dem Erneuern", "1700000000000-0000-aaaaaa");
        ASSERT_EQ(a.client->push(record).accepted.size(), 1u);
        const QString before = QStringLiteral("old-") + refusal.name, after = QStringLiteral("new-") + refusal.name;
        ASSERT_FALSE(rig.peer(before, "redeem", old, lid)["epochs"].toArray().isEmpty());
        EXPECT_FALSE(openedBy(before, lid).contains(record.begin()->first));

        const QString renewed = a.client->newEmergencyCode();
        EXPECT_TRUE(a.client->hasEmergencyCode());
        rig.peer(after, "redeem", renewed, lid);
        EXPECT_TRUE(openedBy(after, lid).contains(record.begin()->first));
    }
}

// An envelope that does not open under the epoch's key tells a fork only when a member of the
// epoch before pushed it: a device removed before then cannot stop the others with one.
TEST_F(RemovalTest, AnEnvelopeThatDoesNotOpenStopsNothingWhenItsPusherWasOutOfTheEpochBefore) {
    const QString lid = QStringLiteral("junk");
    auto a = rig.device(lid);
    a.client->join("linux");
    const QString peerId = approvePeer(*a.client, "p-junk", lid);
    auto c = rig.device(lid);
    c.client->join("linux");
    a.client->approve(listed(*a.client, *c.client->deviceId()), c.client->ownCode());
    ASSERT_EQ(c.client->loadKeys(), 1);
    a.client->remove(peerId);
    a.client->rotate();
    ASSERT_EQ(c.client->loadKeys(), 3);

    // A's record under epoch 3, changed on the way and fed in as the removed peer's.
    const auto record = meeting(*a.client, meetingX, "echt", "1700000000000-0000-aaaaaa");
    ASSERT_EQ(a.client->push(record).accepted.size(), 1u);
    QString data;
    for (const QJsonValue& stored : rig.control("POST", "records", {{"lid", lid}})["records"].toArray())
        if (stored.toObject()["rid"] == record.begin()->first) data = stored.toObject()["data"].toString();
    QByteArray raw = *C::decode(data);
    raw[raw.size() - 3] = char(raw[raw.size() - 3] ^ 1);
    rig.control("POST", "inject", {{"lid", lid}, {"rid", record.begin()->first}, {"data", C::encode(raw)},
                                   {"device", peerId}, {"epoch", 3}});

    const auto pulled = c.client->pull();
    EXPECT_EQ(c.client->takeRejected(), QStringList{record.begin()->first});
    c.client->commitPull(pulled.position);
    EXPECT_FALSE(c.client->trust().fork.has_value());
    EXPECT_EQ(c.client->push(meeting(*c.client, meetingY, "von C", "1700000000001-0000-cccccc")).accepted.size(), 1u);
}

// A removes P and then writes nothing. C has heard nothing of it and records a meeting at each of
// three passes: it asks for the newest epoch before it seals, takes A's rotation, and P opens none
// of them.
TEST_F(RemovalTest, ADeviceAsksForTheNewestEpochBeforeItSeals) {
    const QString lid = QStringLiteral("quiet");
    auto t = trio(lid, "p-quiet");
    t.a.client->remove(t.peerId);
    const QString uuids[] = {meetingX, meetingY, meetingZ};
    QStringList written;
    for (int i = 0; i < 3; ++i) {
        const int asked = requests("GET", "/sync/keys");
        const auto record = meeting(*t.c.client, uuids[i], "von C", QStringLiteral("170000000000%1-0000-cccccc").arg(i));
        ASSERT_EQ(pass(*t.c.client, record), 1u) << i;
        EXPECT_GE(requests("GET", "/sync/keys"), asked + 1) << i;
        written.append(record.begin()->first);
    }
    EXPECT_EQ(t.c.client->current()->epoch, 2);
    EXPECT_EQ(storedOpenedBy("p-quiet", lid), QStringList{});
    // A device C lets in afterwards gets A's newest epoch from C, not only the one C held.
    auto d = rig.device(lid);
    d.client->join("linux");
    t.a.client->rotate();
    t.c.client->approve(listed(*t.c.client, *d.client->deviceId()), d.client->ownCode());
    EXPECT_EQ(d.client->loadKeys(), 3);
    written.sort();
    EXPECT_EQ(rids(t.a.client->pull().changes), written);
}

// The service withholds A's new epoch from C while A's records under it reach C: C seals nothing
// (no record, no device name) until the key comes, and P opens nothing C wrote meanwhile or after.
TEST_F(RemovalTest, ADeviceThatSawANewerEpochSealsNothingUntilItHoldsItsKey) {
    const QString lid = QStringLiteral("withheld");
    auto t = trio(lid, "p-withheld");
    rig.control("POST", "withhold", {{"device", t.cId}, {"epoch", 2}});
    t.a.client->remove(t.peerId);
    const auto fromA = meeting(*t.a.client, meetingX, "von A", "1700000000000-0000-aaaaaa");
    ASSERT_EQ(t.a.client->push(fromA).accepted.size(), 1u);
    const auto seen = t.c.client->pull();
    t.c.client->commitPull(seen.position);
    EXPECT_EQ(t.c.client->awaitedEpoch(), 2);

    const int pushes = requests("POST", "/sync/push");
    const QString uuids[] = {meetingY, meetingZ};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pass(*t.c.client, meeting(*t.c.client, uuids[i], "von C", QStringLiteral("170000000001%1-0000-cccccc").arg(i))), 0u);
    EXPECT_EQ(problemOf([&] { t.c.client->setName("C"); }), SyncProblem::awaitingKeys());
    EXPECT_EQ(problemOf([&] { t.c.client->checkKeys(); }), SyncProblem::awaitingKeys());
    EXPECT_EQ(requests("POST", "/sync/push"), pushes);
    // A later launch still knows what it waits for.
    EXPECT_EQ(rig.client(lid, t.c.secrets, t.c.identity)->awaitedEpoch(), 2);

    rig.control("POST", "withhold", {{"device", t.cId}, {"epoch", QJsonValue()}});
    const auto mine = meeting(*t.c.client, meetingY, "von C", "1700000000020-0000-cccccc");
    EXPECT_EQ(pass(*t.c.client, mine), 1u);
    EXPECT_FALSE(t.c.client->awaitedEpoch().has_value());
    EXPECT_EQ(t.c.client->current()->epoch, 2);
    EXPECT_EQ(storedOpenedBy("p-withheld", lid), QStringList{});
    EXPECT_EQ(rids(t.a.client->pull().changes), QStringList{mine.begin()->first});
}

// C's membership as an earlier version kept it: the one member list, no list per epoch. The
// service serves P's own epoch to C in place of A's and A's records reach C: C tells the second
// branch as a device with lists per epoch does, and P opens nothing C tries to write.
TEST_F(RemovalTest, AMembershipKeptWithoutListsPerEpochStillFindsTheFork) {
    const QString lid = QStringLiteral("earlier");
    auto t = trio(lid, "p-earlier");
    const QString name = t.c.client->account(QStringLiteral("trust"));
    QJsonObject kept = QJsonDocument::fromJson(t.c.secrets->value(name)->toUtf8()).object();
    ASSERT_TRUE(kept.contains("e"));
    kept.remove("e");
    t.c.secrets->set(compact(kept), name);

    t.a.client->remove(t.peerId);
    const SyncDevice cListed = listed(*t.a.client, t.cId);
    const QJsonObject own = rig.peer(
        "p-earlier", "fork",
        compact({{"signPub", C::encode(cListed.signPub)}, {"boxPub", C::encode(cListed.boxPub)}}), lid);
    rig.control("POST", "serve", {{"device", t.cId}, {"epoch", 2}, {"wrapped", own["wrapped"]}, {"where", "instead"}});
    ASSERT_EQ(t.a.client->push(meeting(*t.a.client, meetingX, "von A", "1700000000000-0000-aaaaaa")).accepted.size(), 1u);

    EXPECT_EQ(problemOf([&] { t.c.client->pull(); }), SyncProblem::forked());
    EXPECT_EQ(problemOf([&] { t.c.client->push(meeting(*t.c.client, meetingY, "von C", "1700000000001-0000-cccccc")); }),
              SyncProblem::forked());
    EXPECT_TRUE(t.c.client->trust().fork.has_value());
    EXPECT_EQ(storedOpenedBy("p-earlier", lid), QStringList{});
}

// Whoever signed the rotation that left a device out, the devices list of every other member
// shows that device as removed, by whom, and no longer as one it shares with: A's removal of P
// as C sees it, and P's own epoch that leaves A out, served to C alone while A is kept from it.
TEST_F(RemovalTest, TheDevicesListShowsWhoThisDeviceSharesWithAndWhoLeftADeviceOut) {
    for (const bool byPeer : {false, true}) {
        SCOPED_TRACE(byPeer ? "by the peer" : "by A");
        const QString lid = byPeer ? QStringLiteral("list-peer") : QStringLiteral("list-a");
        const QString peer = byPeer ? QStringLiteral("lp-peer") : QStringLiteral("lp-a");
        rig.control("POST", "sticky", {{"devices", true}});
        auto t = trio(lid, peer);
        t.a.client->setName("Laptop A");
        const QString aId = *t.a.client->deviceId();
        if (byPeer) {
            const SyncDevice cListed = listed(*t.a.client, t.cId);
            const QJsonObject own = rig.peer(
                peer, "fork", compact({{"signPub", C::encode(cListed.signPub)}, {"boxPub", C::encode(cListed.boxPub)}}),
                lid);
            rig.control("POST", "serve", {{"device", t.cId}, {"epoch", 2}, {"wrapped", own["wrapped"]}});
        } else {
            t.a.client->remove(t.peerId);
        }
        ASSERT_EQ(t.c.client->loadKeys(), 2);
        const QString left = byPeer ? aId : t.peerId;
        const QString signer = byPeer ? QStringLiteral("python") : QStringLiteral("Laptop A");
        const QString other = byPeer ? t.peerId : aId;
        const SyncDevice gone = listed(*t.c.client, left);
        EXPECT_TRUE(gone.removed);
        EXPECT_FALSE(gone.certified);
        EXPECT_EQ(gone.removedBy, signer);
        const SyncDevice kept = listed(*t.c.client, other);
        EXPECT_FALSE(kept.removed);
        EXPECT_TRUE(kept.certified);
        EXPECT_TRUE(listed(*t.c.client, t.cId).certified);
        rig.control("POST", "sticky", {{"devices", false}});
    }
}

// A removed device asks back in with the keys it had: the approving user hears what it is.
TEST_F(RemovalTest, ARemovedDeviceAskingBackInIsRefusedForWhatItIs) {
    const QString lid = QStringLiteral("back");
    auto a = rig.device(lid);
    a.client->join("linux");
    auto b = rig.device(lid);
    b.client->join("linux");
    const QString bId = *b.client->deviceId();
    a.client->approve(listed(*a.client, bId), b.client->ownCode());
    ASSERT_EQ(b.client->loadKeys(), 1);
    a.client->remove(bId);
    const auto again = rig.client(lid, std::make_shared<MemorySyncSecretStore>(), b.identity);
    ASSERT_EQ(again->join("linux"), SyncClient::JoinState::pending);
    const SyncProblem refused =
        problemOf([&] { a.client->approve(listed(*a.client, *again->deviceId()), again->ownCode()); });
    EXPECT_EQ(refused, SyncProblem::removedDevice());
    EXPECT_EQ(refused.description(), "Dieses Gerät wurde entfernt; es kann nur mit einem neuen Beitritt zurück.");
}

// A, P and C; the account signs P out. The service lists P's id with C's keys and P again under a
// new id, with C listed as well or hidden: A takes neither C's keys for P's nor the new id for a
// member. It tells the mix-up as a fork, C stays trusted, and P opens nothing A writes.
TEST_F(RemovalTest, ASignOutNamesTheDeviceByItsKeysNotByTheIdTheServiceListsThemUnder) {
    for (const bool hideC : {false, true}) {
        SCOPED_TRACE(hideC ? "C hidden" : "C listed too");
        const QString lid = hideC ? QStringLiteral("relabel-hidden") : QStringLiteral("relabel-twice");
        const QString peer = hideC ? QStringLiteral("pl-hidden") : QStringLiteral("pl-twice");
        auto t = trio(lid, peer);
        const SyncDevice p = listed(*t.a.client, t.peerId);
        const SyncDevice c = listed(*t.a.client, t.cId);
        rig.control("POST", "device", {{"lid", lid}, {"id", t.peerId},
                                       {"set", QJsonObject{{"signPub", C::encode(c.signPub)}, {"boxPub", C::encode(c.boxPub)}}}});
        rig.control("POST", "device", {{"lid", lid}, {"id", "devP2"},
                                       {"set", QJsonObject{{"signPub", C::encode(p.signPub)}, {"boxPub", C::encode(p.boxPub)},
                                                           {"state", "active"}, {"platform", "python"}}},
                                       {"cert", *p.cert}});
        if (hideC) rig.control("POST", "hide", {{"device", t.cId}, {"times", 100}});
        const int uploads = requests("POST", "/sync/keys");
        EXPECT_EQ(problemOf([&] { t.a.client->signedOut(t.peerId); }), SyncProblem::forked());
        EXPECT_EQ(requests("POST", "/sync/keys"), uploads);
        EXPECT_TRUE(t.a.client->trust().trusts(c.signPub));
        EXPECT_FALSE(t.a.client->trust().removed.contains(c.signPub));
        EXPECT_EQ(problemOf([&] { t.a.client->push(meeting(*t.a.client, meetingX, "von A", "1700000000000-0000-aaaaaa")); }),
                  SyncProblem::forked());
        EXPECT_EQ(storedOpenedBy(peer, lid), QStringList{});
        rig.control("POST", "hide", {{"device", t.cId}, {"times", 0}});
    }
}
