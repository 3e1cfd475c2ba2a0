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
}
