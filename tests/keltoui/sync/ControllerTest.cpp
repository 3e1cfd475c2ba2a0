#include "KeltoUI/Sync/SyncController.h"
#include "SyncRig.h"
#include "SyncSides.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace syncing;
using keltoui::SyncController;
using Phase = keltoui::SyncController::Phase;
using synctest::SyncRig;
using synctest::Side;
using synctest::Account;

namespace {

const QString uuidA = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }

    std::unique_ptr<Side> side(const QString& name, bool libraryAvailable = true) {
        return synctest::makeSide(rig, dir, name, libraryAvailable);
    }

    bool until(const std::function<bool()>& done) { return testsupport::processEventsUntil(done, 60000); }

    testsupport::TempDir dir;
    SyncRig rig;
};

} // namespace

TEST_F(ControllerTest, FirstDeviceGetsACodeSecondWaitsIsApprovedAndBothConverge) {
    auto a = side("a");
    a->store->write(uuidA, "von A", "1700000000000-0000-aaaaaa");
    a->controller->turnOn();
    EXPECT_EQ(a->controller->phase(), Phase::connecting);
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    EXPECT_EQ(a->controller->codeToSave().size(), 29);
    EXPECT_TRUE(a->controller->isEnabled());
    EXPECT_TRUE(a->controller->problem().isEmpty());
    a->controller->codeSaved();
    EXPECT_TRUE(a->controller->codeToSave().isEmpty());

    auto b = side("b");
    b->controller->turnOn();
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::waitingForApproval && !b->controller->busy(); }));
    ASSERT_TRUE(until([&] { return !b->controller->ownCode().isEmpty(); }));
    EXPECT_TRUE(b->controller->codeToSave().isEmpty());

    a->controller->refreshDevices();
    ASSERT_TRUE(until([&] { return a->controller->requests().size() == 1; }));
    // Approved with the code the waiting device shows, as the user typed it.
    a->controller->allowWithCode(0, b->controller->ownCode());
    ASSERT_TRUE(until([&] { return a->controller->requests().isEmpty(); }));

    // The poll finds the keys on its next try.
    b->clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::on; }));
    ASSERT_TRUE(until([&] { return b->store->notes(uuidA) == "von A"; }));

    // An edit on B reaches A after A's 3 s delay.
    b->store->write(uuidA, "von B", "1700000000005-0000-bbbbbb");
    b->controller->changed();
    b->clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(until([&] { return b->store->pending.isEmpty(); }));
    a->controller->changed();
    a->clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(until([&] { return a->store->notes(uuidA) == "von B"; }));

    // B removed by A: B's next pass reads as its removal.
    a->controller->removeDevice(a->controller->devices().size() > 1 ? a->controller->devices()[1] : SyncDevice{});
    ASSERT_TRUE(until([&] { return a->controller->devices().size() == 1; }));
    b->controller->syncNow();
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::removed; }));
    EXPECT_EQ(b->controller->problem(), "Dieses Gerät wurde entfernt. Verbinde es neu, um weiter abzugleichen.");
}

TEST_F(ControllerTest, EmergencyCodeJoinsAndAWrongOneSaysSo) {
    auto a = side("a");
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on; }));
    const QString code = a->controller->codeToSave();
    auto b = side("b");
    b->controller->turnOn();
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::waitingForApproval && !b->controller->busy(); }));
    b->controller->joinWithCode("AAAAA-AAAAA-AAAAA-AAAAA-AAAAA");
    ASSERT_TRUE(until([&] { return !b->controller->busy() && !b->controller->problem().isEmpty(); }));
    EXPECT_EQ(b->controller->problem(), "Der Notfall-Code stimmt nicht.");
    EXPECT_EQ(b->controller->phase(), Phase::waitingForApproval);
    b->controller->joinWithCode(code.toLower());
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::on && !b->controller->busy(); }));
    EXPECT_TRUE(b->controller->problem().isEmpty());

    // Renewing gives a new code; the old one stops working at the service.
    a->controller->renewEmergencyCode();
    ASSERT_TRUE(until([&] { return !a->controller->codeToSave().isEmpty() && a->controller->codeToSave() != code; }));
    auto c = side("c");
    c->controller->turnOn();
    ASSERT_TRUE(until([&] { return c->controller->phase() == Phase::waitingForApproval && !c->controller->busy(); }));
    c->controller->joinWithCode(code);
    ASSERT_TRUE(until([&] { return !c->controller->problem().isEmpty(); }));
    EXPECT_EQ(c->controller->problem(), "Der Notfall-Code stimmt nicht.");

    // Switching off forgets this device and leaves the switch off for the next launch.
    b->controller->turnOff();
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::off; }));
    EXPECT_FALSE(b->controller->isEnabled());
    EXPECT_FALSE(b->controller->client()->deviceId());
}

TEST_F(ControllerTest, NoSyncOnTheFallbackLibraryOrWithoutAnAnsweringKeychain) {
    auto fallback = side("f", false);
    fallback->controller->turnOn();
    EXPECT_EQ(fallback->controller->phase(), Phase::off);
    EXPECT_FALSE(fallback->controller->problem().isEmpty());
    EXPECT_EQ(rig.log().size(), 0);

    auto locked = side("l");
    locked->secrets->setFailing(true);
    locked->controller->turnOn();
    ASSERT_TRUE(until([&] { return !locked->controller->busy() && !locked->controller->problem().isEmpty(); }));
    EXPECT_EQ(locked->controller->phase(), Phase::off);
    EXPECT_TRUE(locked->controller->problem().contains("Secret Service"));
}

TEST(ControllerTextTest, ProblemTexts) {
    EXPECT_EQ(SyncController::text(SyncProblem::server(0, "")),
              "Der Server hat den Abgleich abgelehnt (0 ). Er versucht es gleich noch einmal.");
    EXPECT_EQ(SyncController::text(SyncProblem::server(413, "too_big")),
              "Der Server hat den Abgleich abgelehnt (413 too_big). Er versucht es gleich noch einmal.");
    EXPECT_EQ(SyncController::text(SyncProblem::offline()),
              "Kein Internet. Der Abgleich läuft weiter, sobald du online bist.");
    EXPECT_EQ(SyncController::text(SyncProblem::slowDown()), "Zu viele Versuche. Bitte in einer Stunde noch einmal.");
    EXPECT_EQ(SyncController::text(SyncProblem::noKeys()),
              "Der Abgleich hat gerade nicht geklappt. Er versucht es gleich noch einmal.");
    EXPECT_EQ(SyncController::text(SyncProblem::signedOut()), "Melde dich an, damit der Abgleich weiterläuft.");
    EXPECT_EQ(SyncController::text(SyncProblem::badAnswer()),
              "Der Server hat eine Antwort geschickt, die sich nicht lesen ließ. Der Abgleich versucht es gleich "
              "noch einmal.");
}

namespace {

// How many requests the service got whose path starts with `prefix`.
int requests(SyncRig& rig, const QString& prefix) {
    int count = 0;
    for (const QJsonValue& entry : rig.log())
        count += entry.toObject().value("path").toString().startsWith(prefix) ? 1 : 0;
    return count;
}

} // namespace

// The next launch resumes where the last one left sync: a member runs a pass and its timer, a
// device still waiting polls for its keys, and nothing is asked before the account has loaded.
TEST_F(ControllerTest, LaunchResumesReadyWaitingAndAfterTheAccountLoaded) {
    auto a = side("a");
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    auto b = side("b");
    b->controller->turnOn();
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::waitingForApproval && !b->controller->busy(); }));

    // A member: on, a pass at once, and one more after 300 s.
    a->account->setLoading(true);
    synctest::launch(*a, rig, dir);
    a->controller->start();
    EXPECT_EQ(a->controller->phase(), Phase::off);
    const int pullsBefore = requests(rig, "/sync/pull");
    testsupport::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(requests(rig, "/sync/pull"), pullsBefore) << "asked before the account had loaded";
    a->account->setLoading(false);
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    const QDateTime first = a->controller->lastSynced();
    a->clock.advance(std::chrono::seconds(300));
    ASSERT_TRUE(until([&] { return a->controller->lastSynced() > first; }));

    // Still waiting: the poll finds the keys once A approved.
    synctest::launch(*b, rig, dir);
    b->controller->start();
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::waitingForApproval; }));
    ASSERT_TRUE(until([&] { return !b->controller->ownCode().isEmpty(); }));
    a->controller->refreshDevices();
    ASSERT_TRUE(until([&] { return a->controller->requests().size() == 1; }));
    // Approved with the code the waiting device shows again after its relaunch.
    a->controller->allowWithCode(0, b->controller->ownCode());
    ASSERT_TRUE(until([&] { return a->controller->requests().isEmpty(); }));
    b->clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::on && b->controller->lastSynced().isValid(); }));

    // Switched off: the next launch stays off and asks nothing.
    b->controller->turnOff();
    ASSERT_TRUE(until([&] { return !b->controller->isEnabled(); }));
    synctest::launch(*b, rig, dir);
    const int before = rig.log().size();
    b->controller->start();
    testsupport::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(b->controller->phase(), Phase::off);
    EXPECT_EQ(rig.log().size(), before);
}

// Signed out with sync on: no waiting for an approval that cannot come; signing in resumes at
// once, not at the next launch.
TEST_F(ControllerTest, SignedOutRestsAndASignInResumes) {
    auto a = side("a");
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));

    a->account->set(std::nullopt);
    synctest::launch(*a, rig, dir);
    a->controller->start();
    testsupport::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(a->controller->phase(), Phase::off);
    EXPECT_EQ(a->controller->problem(), "Melde dich an, damit der Abgleich weiterläuft.");
    // Longer than the approval poll lasts.
    for (int i = 0; i < 4; ++i)
        a->clock.advance(std::chrono::minutes(10));

    a->account->set(QStringLiteral("acct"));
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    EXPECT_TRUE(a->controller->problem().isEmpty());

    // Signing out while on stops the passes instead of failing each one at the service.
    a->account->set(std::nullopt);
    EXPECT_EQ(a->controller->phase(), Phase::off);
    const int pulls = requests(rig, "/sync/pull");
    a->controller->syncNow();
    a->clock.advance(std::chrono::seconds(300));
    testsupport::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(requests(rig, "/sync/pull"), pulls);
    EXPECT_TRUE(a->controller->isEnabled());
}

// Switched on while signed out: what the signed-out state says, as no server was asked.
TEST_F(ControllerTest, TurnedOnWhileSignedOutAsksToSignIn) {
    auto a = side("a");
    a->account->set(std::nullopt);
    const int before = rig.log().size();
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return !a->controller->busy(); }));
    EXPECT_EQ(a->controller->phase(), Phase::off);
    EXPECT_EQ(a->controller->problem(), "Melde dich an, damit der Abgleich weiterläuft.");
    EXPECT_EQ(rig.log().size(), before);
}

// What the service sends that a pass cannot take is said in the sync section: an answer outside
// the protocol as a failed pass, a record too large for any answer by its number, the rest applied.
TEST_F(ControllerTest, AnUnreadableAnswerAndAnOversizedRecordAreSaidInTheSyncSection) {
    auto a = side("a");
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    a->controller->codeSaved();
    ASSERT_TRUE(a->controller->problem().isEmpty());

    rig.control("POST", "fail",
                {{"method", "GET"}, {"path", "/sync/pull"}, {"status", 200}, {"raw", "<html>Wartung</html>"},
                 {"times", 1}});
    a->controller->syncNow();
    ASSERT_TRUE(until([&] { return !a->controller->problem().isEmpty(); }));
    EXPECT_EQ(a->controller->problem(), SyncController::text(SyncProblem::badAnswer()));

    const qint64 big = rig.control("POST", "inject",
                                   {{"rid", "big"}, {"data", "AAAA"}, {"device", "dev9"},
                                    {"pad", double(SyncClient::maxPullAnswerBytes)}})["seq"]
                           .toInteger();
    a->controller->syncNow();
    ASSERT_TRUE(until([&] { return a->controller->problem().contains("Nr."); }));
    EXPECT_EQ(a->controller->problem(),
              QStringLiteral("Ein empfangener Eintrag ließ sich nicht prüfen und wurde nicht übernommen: Nr. %1.")
                  .arg(big));
}

TEST_F(ControllerTest, NoPassWhileARecordingRuns) {
    auto a = side("a");
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    const QDateTime last = a->controller->lastSynced();
    a->store->write(uuidA, "während der Aufnahme", "1700000000000-0000-aaaaaa");
    a->recording = true;
    const int pushes = requests(rig, "/sync/push"), pulls = requests(rig, "/sync/pull");
    a->controller->syncNow();
    a->controller->changed();
    a->clock.advance(std::chrono::seconds(300));
    testsupport::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(requests(rig, "/sync/push"), pushes);
    EXPECT_EQ(requests(rig, "/sync/pull"), pulls);
    EXPECT_EQ(a->controller->lastSynced(), last);
    EXPECT_FALSE(a->store->pending.isEmpty());

    a->recording = false;
    a->controller->syncNow();
    ASSERT_TRUE(until([&] { return a->store->pending.isEmpty(); }));
}

// The hook runs once per account, before that account's first pass, and again for another
// account on the same computer; the flag is kept without a hook too.
TEST_F(ControllerTest, BeforeFirstSyncRunsOncePerAccount) {
    auto a = side("a");
    QStringList calls;
    int pullsAtHook = -1;
    a->controller->beforeFirstSync = [&](const QString& lid) {
        calls << lid;
        pullsAtHook = requests(rig, "/sync/pull");
    };
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    EXPECT_EQ(calls, QStringList({"acct"}));
    EXPECT_EQ(pullsAtHook, 0) << "the hook runs before the first pass";
    QDateTime last = a->controller->lastSynced();
    a->clock.advance(std::chrono::seconds(1));
    a->controller->syncNow();
    ASSERT_TRUE(until([&] { return a->controller->lastSynced() > last; }));
    synctest::launch(*a, rig, dir);
    a->controller->beforeFirstSync = [&](const QString& lid) { calls << lid; };
    a->controller->start();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    EXPECT_EQ(calls, QStringList({"acct"}));

    a->account->set(QStringLiteral("zweites"));
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.last(), "zweites");

    auto c = side("c", true);
    c->account->set(QStringLiteral("ohne-hook"));
    c->controller->turnOn();
    ASSERT_TRUE(until([&] { return c->controller->phase() == Phase::on && c->controller->lastSynced().isValid(); }));
    EXPECT_TRUE(c->defaults->value("sync.prepared.ohne-hook").toBool());
}

// Another device signed out of the account: the space gets a new key epoch that the signed-out
// device never receives; outside the phase on nothing is asked.
TEST_F(ControllerTest, DeviceSignedOutRotatesTheKeys) {
    auto a = side("a");
    a->controller->deviceSignedOut();
    testsupport::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(rig.log().size(), 0);

    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    ASSERT_TRUE(a->controller->client()->current());
    const qint64 epoch = a->controller->client()->current()->epoch;
    const int keyPosts = [&] {
        int n = 0;
        for (const QJsonValue& entry : rig.log())
            n += entry.toObject().value("method") == "POST" && entry.toObject().value("path") == "/sync/keys";
        return n;
    }();
    a->controller->deviceSignedOut();
    ASSERT_TRUE(until([&] { return a->controller->client()->current()->epoch > epoch; }));
    int after = 0;
    for (const QJsonValue& entry : rig.log())
        after += entry.toObject().value("method") == "POST" && entry.toObject().value("path") == "/sync/keys";
    EXPECT_EQ(after, keyPosts + 1);
    EXPECT_TRUE(a->controller->problem().isEmpty());
}

// The first pull after an emergency-code join is refused once: the name, which is sealed only
// after a pull reached the head, is set after the first pass that ends well.
TEST_F(ControllerTest, ANameRefusedRightAfterTheJoinIsSetAfterTheFirstPass) {
    auto a = side("a");
    a->controller->turnOn();
    ASSERT_TRUE(until([&] { return a->controller->phase() == Phase::on && a->controller->lastSynced().isValid(); }));
    const QString code = a->controller->codeToSave();
    auto b = side("b");
    b->controller->turnOn();
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::waitingForApproval && !b->controller->busy(); }));
    rig.fail("GET", "/sync/pull", 503, {{"error", "unavailable"}});
    b->controller->joinWithCode(code);
    ASSERT_TRUE(until([&] { return b->controller->phase() == Phase::on && b->controller->lastSynced().isValid(); }));
    const QString bId = *b->controller->client()->deviceId();
    EXPECT_TRUE(until([&] {
        for (const SyncDevice& device : a->controller->client()->devices())
            if (device.id == bId && device.name == QStringLiteral("Rechner b")) return true;
        return false;
    }));
}
