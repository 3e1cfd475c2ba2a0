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
