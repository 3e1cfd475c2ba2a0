// A removal or a renewal whose new key the service refuses: the section says what is held back
// and why, nothing is pushed meanwhile, and the owed rotation is tried again after 5 s, then
// after twice as long each time, through the controller's clock.
#include "KeltoUI/Sync/SyncController.h"
#include "SyncRig.h"
#include "SyncSides.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace syncing;
using keltoui::SyncController;
using Phase = keltoui::SyncController::Phase;
using synctest::Side;
using synctest::SyncRig;

namespace {

const QString meetingId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QJsonObject unavailable{{"error", "unavailable"}};

class OwedRotationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }
    std::unique_ptr<Side> side(const QString& name) { return synctest::makeSide(rig, dir, name); }
    bool until(const std::function<bool()>& done) { return testsupport::processEventsUntil(done, 60000); }
    int requests(const QString& method, const QString& path) {
        int count = 0;
        for (const QJsonValue& entry : rig.log())
            count += entry.toObject()["method"] == method && entry.toObject()["path"] == path;
        return count;
    }
    // What the side's client keeps of its membership, read from its secret store and not through
    // the client, whose lock a pass on the controller's worker may hold.
    static QJsonObject kept(Side& side) {
        const auto text = side.secrets->value(side.controller->client()->account(QStringLiteral("trust")));
        return QJsonDocument::fromJson(text.value_or(QString()).toUtf8()).object();
    }
    static bool owes(Side& side) { return kept(side).contains("o"); }
    static qint64 newestEpoch(Side& side) {
        qint64 newest = 0;
        for (const QString& epoch : kept(side)["e"].toObject().keys())
            newest = std::max(newest, epoch.toLongLong());
        return newest;
    }
    // A first device that is on and a second it approved, on as well; the first's list names both.
    std::pair<std::unique_ptr<Side>, std::unique_ptr<Side>> pair() {
        auto a = first();
        auto b = side("b");
        b->controller->turnOn();
        EXPECT_TRUE(until([&] { return !b->controller->ownCode().isEmpty(); }));
        a->controller->refreshDevices();
        EXPECT_TRUE(until([&] { return a->controller->requests().size() == 1; }));
        a->controller->allowWithCode(0, b->controller->ownCode());
        EXPECT_TRUE(until([&] { return a->controller->requests().isEmpty(); }));
        b->clock.advance(std::chrono::seconds(5));
        EXPECT_TRUE(until([&] { return b->controller->phase() == Phase::on && b->controller->lastSynced().isValid(); }));
        a->controller->refreshDevices();
        EXPECT_TRUE(until([&] { return a->controller->devices().size() == 2; }));
        return {std::move(a), std::move(b)};
    }
    // A first device that is on, its code put away.
    std::unique_ptr<Side> first() {
        auto a = side("a");
        a->controller->turnOn();
        EXPECT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
        a->controller->codeSaved();
        return a;
    }

    testsupport::TempDir dir;
    SyncRig rig;
};

} // namespace

TEST_F(OwedRotationTest, ARefusedRemovalHoldsThePushSaysSoAndIsTriedAgainLater) {
    auto a = first();
    auto b = side("b");
    b->controller->turnOn();
    ASSERT_TRUE(until([&] { return !b->controller->ownCode().isEmpty(); }));
    a->controller->refreshDevices();
    ASSERT_TRUE(until([&] { return a->controller->requests().size() == 1; }));
    a->controller->allowWithCode(0, b->controller->ownCode());
    ASSERT_TRUE(until([&] { return a->controller->requests().isEmpty(); }));
    b->clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::on; }));
    a->controller->refreshDevices();
    ASSERT_TRUE(until([&] { return a->controller->devices().size() == 2; }));
    const qint64 epoch = newestEpoch(*a);

    // The service refuses the removal's new key, and once more at the pass after an edit.
    rig.fail("POST", "/sync/keys", 503, unavailable, 2);
    a->controller->removeDevice(a->controller->devices()[1]);
    ASSERT_TRUE(until([&] { return a->controller->problem() == SyncController::owedText(); }));
    EXPECT_TRUE(owes(*a));
    EXPECT_EQ(a->controller->problem(),
              "Die neuen Schlüssel sind noch nicht beim Server. Bis dahin sendet dieses Gerät nichts, damit ein "
              "entferntes Gerät oder ein alter Notfall-Code nichts Neues von ihm öffnet. Was deine anderen Geräte "
              "bis dahin senden, kann das entfernte Gerät noch öffnen. Der Abgleich versucht es gleich noch einmal.");
    const int pushes = requests("POST", "/sync/push");
    const int uploads = requests("POST", "/sync/keys");
    a->store->write(meetingId, "nach dem Entfernen", "1700000000000-0000-aaaaaa");
    a->controller->changed();
    a->clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(until([&] { return requests("POST", "/sync/keys") == uploads + 1; }));
    testsupport::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(a->controller->problem(), SyncController::owedText());
    EXPECT_EQ(requests("POST", "/sync/push"), pushes);
    EXPECT_TRUE(a->store->pending.contains(meetingId));

    // Refused twice: the next try comes 10 s after the last, not sooner.
    a->clock.advance(std::chrono::seconds(9));
    testsupport::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(requests("POST", "/sync/keys"), uploads + 1);
    a->clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(until([&] { return a->store->pending.isEmpty(); }));
    EXPECT_EQ(newestEpoch(*a), epoch + 1);
    EXPECT_FALSE(owes(*a));
    ASSERT_TRUE(until([&] { return a->controller->problem().isEmpty(); }));
}

TEST_F(OwedRotationTest, ARenewalThatFailsShowsNoCodeAndSaysTheOldOneIsSpent) {
    auto a = first();
    rig.fail("POST", "/sync/keys", 503, unavailable);
    a->controller->renewEmergencyCode();
    ASSERT_TRUE(until([&] { return !a->controller->problem().isEmpty(); }));
    EXPECT_EQ(a->controller->problem(),
              "Der neue Notfall-Code ließ sich nicht einrichten. Der alte öffnet schon nichts Neues mehr. "
              "Erneuere den Code noch einmal, sobald der Abgleich wieder läuft.");
    EXPECT_TRUE(a->controller->codeToSave().isEmpty());
    EXPECT_TRUE(owes(*a));
    // The owed rotation goes through on its own; asked again, the new code is shown.
    a->clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(until([&] { return !owes(*a); }));
    a->controller->renewEmergencyCode();
    ASSERT_TRUE(until([&] { return !a->controller->codeToSave().isEmpty(); }));
}

// A pass waits on a pull the service holds, and the user removes the other device meanwhile: the
// removal is on record at once, not behind the pass, and once the pass goes on it seals nothing
// under the old key; the rotation follows.
TEST_F(OwedRotationTest, ARemovalIsOnRecordAtOnceWhileAPassIsHeld) {
    auto [a, b] = pair();
    const qint64 epoch = newestEpoch(*a);
    syncing::SyncDevice other;
    for (const syncing::SyncDevice& device : a->controller->devices())
        if (device.id != a->controller->client()->deviceId()) other = device;
    ASSERT_FALSE(other.id.isEmpty());
    const auto held = [&] { return rig.control("POST", "state", {{"lid", "acct"}})["waiting"].toInt(); };
    rig.control("POST", "hold", {{"prefix", "/sync/pull"}, {"count", 1}});
    bool ended = false;
    QObject::connect(a->controller.get(), &SyncController::passEnded, [&] { ended = true; });
    a->controller->syncNow();
    ASSERT_TRUE(until([&] { return held() == 1; }));

    a->controller->removeDevice(other);
    // Read as every operation of the client reads its membership (the trust entry with the marks
    // kept beside it), without its lock, which the pass holds.
    const auto onRecord = [&] {
        const auto trusted = a->controller->client()->trust();
        return trusted.owed && trusted.removed.contains(other.signPub);
    };
    ASSERT_TRUE(until([&] { return onRecord() || ended; }));
    EXPECT_TRUE(onRecord());
    EXPECT_FALSE(ended);

    rig.control("POST", "release");
    ASSERT_TRUE(until([&] { return newestEpoch(*a) == epoch + 1 && !owes(*a); }));
    EXPECT_FALSE(rig.control("POST", "state", {{"lid", "acct"}})["devices"].toObject().contains(other.id));
}

// While another device's newer key has not come, the section says that nothing is sent.
TEST(AwaitingTextTest, TheWaitForAnotherDevicesKeySaysNothingIsSent) {
    EXPECT_EQ(SyncController::text(SyncProblem::awaitingKeys()),
              "Dieses Gerät wartet auf die neuen Schlüssel eines anderen Geräts und sendet bis dahin nichts.");
    EXPECT_EQ(SyncController::text(SyncProblem::removedDevice()),
              "Dieses Gerät wurde entfernt; es kann nur mit einem neuen Beitritt zurück.");
}

TEST(ForkTextTest, TheForkSaysHowToBringTheDevicesTogether) {
    EXPECT_EQ(SyncController::text(SyncProblem::forked()),
              "Deine Geräte sind sich nicht einig, wer zum Abgleich gehört: Ein entferntes Gerät hat wohl eigene "
              "Schlüssel verteilt. Dieses Gerät gleicht darum nichts mehr ab. Schalte Sync hier aus und wieder "
              "ein und erlaube es dann auf einem deiner anderen Geräte mit dem Code, den es zeigt.");
}
