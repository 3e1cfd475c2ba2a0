// A pass pulls to the service's head before it seals anything, and a rotation leaves a signed
// record under its new epoch: a device kept from the new epoch's key, or handed the removed
// device's own branch in its place, writes nothing the removed device opens. The removed device
// is the Python peer, opening with its own cryptography whatever the service stores.
#include "Sync/SyncCrypto.h"
#include "Sync/SyncEngine.h"
#include "SyncRig.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace syncing;
using synctest::MeetingRows;
using synctest::problemOf;
using synctest::SyncRig;
namespace C = SyncCrypto;

namespace {

QString sealJson(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

class PullBeforeSealTest : public synctest::RigTest {
protected:
    int storedOpenedCount(const QString& name, const QString& lid) {
        return int(rig.peer(name, "read-stored", {}, lid)["opened"].toArray().size());
    }
};

} // namespace

// C was offline with meetings of its own while A removed P and wrote nothing more; the service
// keeps A's new key from C, or hands C P's own epoch in its place. C's pass seals nothing: it
// waits for the key, or tells the fork. Before the removal P opened everything; after it, none of C's.
TEST_F(PullBeforeSealTest, APassSealsNothingBeforeItsPullHasShownTheNewerEpochOrTheFork) {
    for (const QString how : {"withheld", "instead"}) {
        SCOPED_TRACE(how.toStdString());
        const QString lid = QStringLiteral("seal-") + how, peer = QStringLiteral("ps-") + how;
        auto t = trio(lid, peer);
        auto rows = std::make_shared<MeetingRows>();
        for (int i = 0; i < 5; ++i)
            rows->add(QStringLiteral("C%1").arg(i), QStringLiteral("offline %1").arg(i),
                      QStringLiteral("170000000000%1-0000-cccccc").arg(i));
        SyncEngine engine(t.c.client, {rows});
        if (how == "withheld") {
            rig.control("POST", "withhold", {{"device", t.cId}, {"epoch", 2}});
        } else {
            const SyncDevice cListed = listed(*t.a.client, t.cId);
            const QJsonObject own = rig.peer(
                peer, "fork", sealJson({{"signPub", C::encode(cListed.signPub)}, {"boxPub", C::encode(cListed.boxPub)}}),
                lid);
            rig.control("POST", "serve", {{"device", t.cId}, {"epoch", 2}, {"wrapped", own["wrapped"]}, {"where", "instead"}});
        }
        t.a.client->remove(t.peerId);
        ASSERT_EQ(t.a.client->current()->epoch, 2);
        const int opened = storedOpenedCount(peer, lid);

        const int pushes = requests("POST", "/sync/push");
        if (how == "withheld") {
            EXPECT_EQ(engine.syncNow().sent, 0);
            EXPECT_EQ(t.c.client->awaitedEpoch(), 2);
        } else {
            EXPECT_EQ(problemOf([&] { engine.syncNow(); }), SyncProblem::forked());
        }
        EXPECT_EQ(requests("POST", "/sync/push"), pushes);
        EXPECT_EQ(rows->pending.size(), 5);
        EXPECT_EQ(storedOpenedCount(peer, lid), opened);

        rig.control("POST", "withhold", {{"device", t.cId}, {"epoch", QJsonValue()}});
        rig.control("POST", "serve", {{"device", t.cId}, {"epoch", QJsonValue()}});
        if (how == "withheld") {
            // The key comes: everything goes, sealed under it.
            EXPECT_EQ(engine.syncNow().sent, 5);
            EXPECT_EQ(t.c.client->current()->epoch, 2);
            EXPECT_EQ(storedOpenedCount(peer, lid), opened);
            EXPECT_EQ(t.a.client->pull().changes.size(), 5u);
        }
    }
}

// A removed P and made no other write; the emergency code made before still opens the space. The
// service answers N's redeem without A's new epoch, or with P's own epoch in its place. N, which
// joins with the code, names itself and has a library of its own, seals nothing P opens: a pull
// shows A's newer epoch (it waits) or A's record under P's branch (the fork) before anything goes
// out.
TEST_F(PullBeforeSealTest, AJoinWithTheEmergencyCodeAfterARemovalSealsNothingTheRemovedDeviceOpens) {
    for (const QString how : {"withheld", "instead"}) {
        SCOPED_TRACE(how.toStdString());
        const QString lid = QStringLiteral("redeem-") + how, peer = QStringLiteral("pr-") + how;
        auto a = rig.device(lid);
        a.client->join("linux");
        const QString peerId = approvePeer(*a.client, peer, lid);
        const QString code = a.client->newEmergencyCode();
        rig.peer(peer, "keys", {}, lid); // P holds every key it was given while a member
        const SyncDevice p = listed(*a.client, peerId);
        const qint64 before = a.client->current()->epoch;
        a.client->remove(peerId);
        const qint64 newest = a.client->current()->epoch;
        ASSERT_EQ(newest, before + 1);
        SyncSlot slot;
        for (const SyncSlot& held : a.client->slotList())
            if (held.kind == QLatin1String("recovery")) slot = held;
        ASSERT_FALSE(slot.id.isEmpty());
        const QString holder = QStringLiteral("slot:") + slot.id;
        if (how == "withheld") {
            rig.control("POST", "withhold", {{"device", holder}, {"epoch", newest}});
        } else {
            const QString pMember = QStringLiteral("d.") + C::encode(p.signPub) + '.' + C::encode(p.boxPub);
            const QString slotMember = QStringLiteral("s.") + C::encode(slot.authPub) + '.' + C::encode(slot.boxPub);
            const QJsonObject own =
                rig.peer(peer, "fork",
                         sealJson({{"signPub", C::encode(slot.authPub)},
                                   {"boxPub", C::encode(slot.boxPub)},
                                   {"epoch", newest},
                                   {"members", QJsonArray{pMember, slotMember}}}),
                         lid);
            rig.control("POST", "serve",
                        {{"device", holder}, {"epoch", newest}, {"wrapped", own["wrapped"]}, {"where", "instead"}});
        }

        auto n = rig.device(lid);
        n.client->join(code, "linux");
        // Named at once, as the app does after a join: a seal like any record.
        try {
            n.client->setName(QStringLiteral("N's laptop"));
        } catch (const SyncProblem&) {
        }
        auto rows = std::make_shared<MeetingRows>();
        for (int i = 0; i < 10; ++i)
            rows->add(QStringLiteral("N%1").arg(i), QStringLiteral("N's own %1").arg(i),
                      QStringLiteral("170000000000%1-0000-nnnnnn").arg(i));
        SyncEngine engine(n.client, {rows});
        if (how == "withheld") {
            EXPECT_EQ(engine.syncNow().sent, 0);
            EXPECT_EQ(n.client->awaitedEpoch(), newest);
        } else {
            EXPECT_EQ(problemOf([&] { engine.syncNow(); }), SyncProblem::forked());
        }
        EXPECT_EQ(rows->pending.size(), 10);
        // Every record N stored at the service, opened with P's keys as a judge would.
        const QJsonObject stored = rig.peer(peer, "read-stored", {}, lid);
        int opened = 0;
        for (const QJsonValue& value : stored["opened"].toArray())
            opened += value["record"]["_u"].toString().startsWith(QLatin1Char('N'));
        EXPECT_EQ(opened, 0);
        EXPECT_FALSE(stored["names"].toObject().contains(*n.client->deviceId()));
    }
}
