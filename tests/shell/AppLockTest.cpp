/*
 * Checks the lock in two layers: the stored delay, the lock decision and the texts as plain
 * functions, then a whole AppLock on a temporary settings file, a fake identity check and a
 * hand-driven clock. An attempt has two halves: submitPassword() hands the password to the check,
 * and check.answer() supplies the outcome. A refusal reaches the lock's caller after a further
 * wait, so the clock has to be advanced before the result is looked at. No test sleeps; time
 * passes through clock.advance() or through a later time given to the call.
 */
#include "KeltoUI/Shell/AppLock.h"

#include "FakeIdentityCheck.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

using namespace keltoui;
using namespace std::chrono_literals;
using Outcome = IdentityCheck::Outcome;
using Delay = AppLockPolicy::Delay;

namespace {

class AppLockTest : public ::testing::Test {
protected:
    // The order matters: members go in reverse, so the lock is destroyed while the settings, check
    // and clock it was built on still exist, and the folder outlives the settings that write into
    // it.
    testsupport::TempDir dir;
    QSettings settings{dir.file("veskara.conf"), QSettings::IniFormat};
    FakeIdentityCheck check;
    support::ManualClock clock;
    std::unique_ptr<AppLock> lock;

    // Calling it again plays a restart on the same settings. The new lock is built before the
    // assignment destroys the old one, so both exist for a moment.
    AppLock& make() {
        lock = std::make_unique<AppLock>(settings, check, clock);
        return *lock;
    }
    // A lock that is on and open, as after switching it on.
    AppLock& armed(Delay delay) {
        // Both values are stored before make(), because a lock that finds itself switched on
        // starts closed. That is why one confirmed check has to follow to open it.
        settings.setValue("appLock.enabled", true);
        settings.setValue("appLock.delay", int(delay));
        make();
        lock->unlock();
        lock->submitPassword("pw");
        check.answer(Outcome::confirmed);
        // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_FALSE(lock->isLocked());
        return *lock;
    }
    // A later time without moving the clock, so a timer waiting on it does not fire. Tests use it
    // to play a return that comes before a late timer.
    QDateTime at(std::chrono::seconds s) const { return clock.now().addSecs(s.count()); }
    // Runs a check that the user answers with `outcome` (refusals after their delay).
    bool check_(std::function<void(std::function<void(bool)>)> start, std::optional<Outcome> outcome) {
        // Optional, so that a reply that did not come is told apart from a reply of false.
        std::optional<bool> result;
        start([&](bool ok) { result = ok; });
        EXPECT_TRUE(lock->awaitingPassword());
        // No outcome stands for a user who closes the password prompt.
        if (!outcome) {
            lock->cancelPassword();
        } else {
            lock->submitPassword("pw");
            check.answer(*outcome);
            // 30 s is the longest wait that RefusalsAreAnsweredAfterAGrowingDelay expects, so a
            // refusal has been reported by now, however many came before it.
            clock.advance(30s);
        }
        EXPECT_TRUE(result.has_value());
        return result.value_or(false);
    }
};

TEST(AppLockPolicyTest, StoredDelays) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("s.conf"), QSettings::IniFormat);
    EXPECT_EQ(AppLockPolicy::delay(settings), Delay::oneMinute); // absent
    // A number that is not one of the five choices gives one minute and is not rounded: 120 does
    // not become five minutes. "soon" matters because text converts to the number 0, which would
    // otherwise read as the choice to lock immediately.
    const std::pair<QVariant, Delay> cases[] = {
        {0, Delay::immediately},    {60, Delay::oneMinute},       {120, Delay::oneMinute},
        {300, Delay::fiveMinutes},  {900, Delay::fifteenMinutes}, {3600, Delay::oneHour},
        {"soon", Delay::oneMinute}, {-60, Delay::oneMinute},
    };
    for (const auto& [stored, expected] : cases) {
        settings.setValue("appLock.delay", stored);
        EXPECT_EQ(AppLockPolicy::delay(settings), expected) << stored.toString().toStdString();
    }
    // Read back from the file, as the next start reads it.
    settings.setValue("appLock.delay", 900);
    settings.sync();
    EXPECT_EQ(AppLockPolicy::delay(QSettings(dir.file("s.conf"), QSettings::IniFormat)),
              Delay::fifteenMinutes);
}

TEST(AppLockPolicyTest, ShouldLockFromTheDepartureOnwards) {
    const QDateTime left = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Without a departure there is nothing to measure, so even two hours later the lock stays
    // open.
    EXPECT_FALSE(AppLockPolicy::shouldLock(std::nullopt, left.addSecs(7200), Delay::oneMinute));
    // The limit itself belongs to the locked side: 59.999 s is still open, 60 s is closed. By the
    // same rule, an absence of 0 s is enough for the immediate delay.
    EXPECT_FALSE(AppLockPolicy::shouldLock(left, left.addMSecs(59'999), Delay::oneMinute));
    EXPECT_TRUE(AppLockPolicy::shouldLock(left, left.addSecs(60), Delay::oneMinute));
    EXPECT_TRUE(AppLockPolicy::shouldLock(left, left, Delay::immediately));
    EXPECT_FALSE(AppLockPolicy::shouldLock(left, left.addSecs(3599), Delay::oneHour));
}

TEST(AppLockPolicyTest, Texts) {
    EXPECT_EQ(AppLockPolicy::lockedTitle("veskara_"), "veskara_ ist gesperrt");
    EXPECT_EQ(
        AppLockPolicy::footer(AppLockPolicy::Unlock::computerPassword),
        "Fragt nach deinem Passwort, bevor Inhalte erscheinen. Sperrt auch, wenn der Bildschirm gesperrt "
        "wird. Aufnahme und Diktat laufen weiter.");
    QStringList titles;
    // Pins the order of the choices, shortest first, along with their wording and number.
    for (const Delay d : AppLockPolicy::allDelays)
        titles << AppLockPolicy::title(d);
    EXPECT_EQ(titles, QStringList({"Sofort", "1 Minute", "5 Minuten", "15 Minuten", "1 Stunde"}));
}

TEST_F(AppLockTest, AStoredLockStartsLockedAndNoneStartsOpen) {
    make();
    EXPECT_FALSE(lock->isEnabled());
    EXPECT_FALSE(lock->isLocked());
    settings.setValue("appLock.enabled", true);
    make();
    EXPECT_TRUE(lock->isEnabled());
    EXPECT_TRUE(lock->isLocked());
    EXPECT_EQ(lock->delay(), Delay::oneMinute);
}

TEST_F(AppLockTest, EveryDelayAssignmentIsStored) {
    make();
    // Making a lock does not write the default. The next assignment equals the value in use and
    // must still create the key, so a setter that skips equal values would fail here.
    EXPECT_FALSE(settings.contains("appLock.delay"));
    lock->setDelay(Delay::oneMinute); // the value it already has
    EXPECT_EQ(settings.value("appLock.delay").toInt(), 60);
    lock->setDelaySeconds(900);
    EXPECT_EQ(settings.value("appLock.delay").toInt(), 900);
    EXPECT_EQ(lock->delay(), Delay::fifteenMinutes);
    lock->setDelaySeconds(42); // no choice: ignored
    EXPECT_EQ(lock->delay(), Delay::fifteenMinutes);
}

TEST_F(AppLockTest, LeavingWithImmediatelyLocksAtOnce) {
    armed(Delay::immediately).appResignedActive(clock.now());
    EXPECT_TRUE(lock->isLocked());
    // The departure closed the lock itself, so no timer may be left waiting.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(AppLockTest, ComingBackBeforeTheDelayLeavesItOpenAndAfterItCloses) {
    armed(Delay::oneMinute).appResignedActive(clock.now());
    lock->appBecameActive(at(59s));
    EXPECT_FALSE(lock->isLocked());
    EXPECT_FALSE(lock->inactiveSince().has_value());
    // Returning must also cancel the timer. Left running, it would close the lock at 60 s in front
    // of a user who is back.
    EXPECT_EQ(clock.pendingCount(), 0);

    lock->appResignedActive(clock.now());
    lock->appBecameActive(at(60s)); // the timer has not fired yet: the check on return closes it
    EXPECT_TRUE(lock->isLocked());
}

TEST_F(AppLockTest, StayingAwayForTheDelayLocksInTheBackground) {
    armed(Delay::oneMinute).appResignedActive(clock.now());
    // Here the clock itself moves and nothing reports a return, so it is the timer that closes the
    // lock.
    clock.advance(59s);
    EXPECT_FALSE(lock->isLocked());
    clock.advance(1s);
    EXPECT_TRUE(lock->isLocked());
}

TEST_F(AppLockTest, TheSecondAbsenceIsMeasuredFromTheSecondDeparture) {
    armed(Delay::oneMinute).appResignedActive(clock.now());
    // Away at 0 s, back and away again at 40 s: the lock must hold until 100 s. A timer left from
    // the first departure would close it at 60 s, only 20 s into the second absence.
    clock.advance(40s);
    lock->appBecameActive(clock.now());
    lock->appResignedActive(clock.now());
    clock.advance(59s);
    EXPECT_FALSE(lock->isLocked());
    clock.advance(1s);
    EXPECT_TRUE(lock->isLocked());
}

TEST_F(AppLockTest, ForegroundChangesDuringACheckNeitherStartTheClockNorLock) {
    // The strictest delay for this test: a departure that counted would close the lock at once.
    armed(Delay::immediately);
    std::optional<bool> result;
    lock->authenticate([&](bool ok) { result = ok; });
    lock->appResignedActive(clock.now());
    EXPECT_FALSE(lock->isLocked());
    EXPECT_FALSE(lock->inactiveSince().has_value());
    lock->appBecameActive(at(3600s));
    EXPECT_FALSE(lock->isLocked());
    // A second check while this one runs is refused at once and changes nothing.
    std::optional<bool> second;
    lock->authenticate([&](bool ok) { second = ok; });
    // The refusal arrives inside the call, while the first prompt stays open and its own callback
    // still gets the answer below.
    EXPECT_EQ(second, false);
    EXPECT_TRUE(lock->isAuthenticating());
    EXPECT_TRUE(lock->awaitingPassword());
    lock->submitPassword("pw");
    check.answer(Outcome::confirmed);
    EXPECT_EQ(result, true);
}

TEST_F(AppLockTest, OutcomesOfACheckAndTheirTexts) {
    make();
    // The order of the four checks carries meaning: each failure replaces the text before it, and
    // the confirmed check comes after a failure so that it proves the text is cleared.
    EXPECT_FALSE(check_([&](auto done) { lock->authenticate(done); }, std::nullopt)); // cancelled
    EXPECT_FALSE(lock->hasFailure());
    EXPECT_FALSE(check_([&](auto done) { lock->authenticate(done); }, Outcome::refused));
    EXPECT_EQ(lock->failureText(), "Entsperren hat nicht geklappt. Versuch es noch einmal.");
    EXPECT_FALSE(check_([&](auto done) { lock->authenticate(done); }, Outcome::unavailable));
    EXPECT_EQ(lock->failureText(), "Dieses Gerät kann die Identität gerade nicht prüfen.");
    EXPECT_TRUE(check_([&](auto done) { lock->authenticate(done); }, Outcome::confirmed));
    EXPECT_FALSE(lock->hasFailure());

    check.available = false; // no password is asked for at all
    std::optional<bool> result;
    lock->authenticate([&](bool ok) { result = ok; });
    EXPECT_EQ(result, false);
    EXPECT_FALSE(lock->awaitingPassword());
    EXPECT_FALSE(lock->isAuthenticating());
    EXPECT_EQ(lock->failureText(), "Dieses Gerät kann die Identität gerade nicht prüfen.");
}

TEST_F(AppLockTest, RefusalsAreAnsweredAfterAGrowingDelay) {
    settings.setValue("appLock.enabled", true);
    make();
    // The wait doubles with each refusal and is capped: after 16 s would come 32 s, so 30 s is
    // used and then stays. The loop keeps one lock, whose count grows from round to round.
    const std::chrono::milliseconds expected[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
    for (const auto delay : expected) {
        lock->unlock();
        ASSERT_TRUE(lock->awaitingPassword());
        lock->submitPassword("wrong");
        check.answer(Outcome::refused);
        // The check has already answered, but the lock holds the refusal back. One millisecond
        // before the end it must still count as busy, and the last millisecond releases it.
        clock.advance(delay - 1ms);
        EXPECT_TRUE(lock->isAuthenticating()) << delay.count(); // no new attempt yet
        lock->unlock();                                         // nor through the button
        EXPECT_FALSE(lock->awaitingPassword());
        clock.advance(1ms);
        EXPECT_FALSE(lock->isAuthenticating()) << delay.count();
        EXPECT_EQ(lock->failureText(), "Entsperren hat nicht geklappt. Versuch es noch einmal.");
    }
    // The right password resets the count.
    lock->unlock();
    lock->submitPassword("right");
    check.answer(Outcome::confirmed);
    EXPECT_FALSE(lock->isLocked());
    // Closed again to allow another attempt. This refusal is reported after 1 s; had the count
    // gone on, it would take 30 s and the lock would still be busy.
    lock->lock();
    lock->unlock();
    lock->submitPassword("wrong");
    check.answer(Outcome::refused);
    clock.advance(1s);
    EXPECT_FALSE(lock->isAuthenticating());
    EXPECT_EQ(check.lastPassword, "wrong");
}

TEST_F(AppLockTest, SwitchingOnNeedsAConfirmedCheckAndSwitchingOffNone) {
    make();
    for (const std::optional<Outcome> outcome : {std::optional<Outcome>(), std::optional(Outcome::refused)}) {
        // The callback of setEnabled() carries no result, so the wrapper supplies a value just to
        // tell check_ that it ran. It has to run after a cancelled or refused check too.
        check_([&](auto done) { lock->setEnabled(true, [done] { done(false); }); }, outcome);
        EXPECT_FALSE(lock->isEnabled());
        EXPECT_FALSE(settings.contains("appLock.enabled"));
    }
    check_([&](auto done) { lock->setEnabled(true, [done] { done(true); }); }, Outcome::confirmed);
    EXPECT_TRUE(lock->isEnabled());
    EXPECT_FALSE(lock->isLocked()); // switching on does not close it
    EXPECT_TRUE(settings.value("appLock.enabled").toBool());

    lock->lock();
    // Taken while the lock is closed, to show that switching off opens it without a further
    // evaluation.
    const int evaluations = check.evaluations;
    lock->setEnabled(false);
    EXPECT_FALSE(lock->isEnabled());
    EXPECT_FALSE(lock->isLocked());
    EXPECT_FALSE(settings.value("appLock.enabled").toBool());
    EXPECT_EQ(check.evaluations, evaluations);
}

TEST_F(AppLockTest, ARepeatedClosingKeepsTheFailureAndThePromptFlag) {
    settings.setValue("appLock.enabled", true);
    make();
    lock->promptOnce(true);
    EXPECT_TRUE(lock->promptedForCurrentLock());
    lock->submitPassword("wrong");
    check.answer(Outcome::refused);
    clock.advance(1s);
    ASSERT_TRUE(lock->hasFailure());
    // Closing a lock that is already closed must change nothing. If it cleared the failure, the
    // message would vanish; if it cleared the flag, the prompt could open by itself again.
    lock->lock();
    EXPECT_TRUE(lock->hasFailure());
    EXPECT_TRUE(lock->promptedForCurrentLock());

    lock->setEnabled(false);
    lock->lock(); // off: nothing
    EXPECT_FALSE(lock->isLocked());
}

TEST_F(AppLockTest, TheAutomaticPromptOpensOncePerClosingAndOnlyWhenActive) {
    settings.setValue("appLock.enabled", true);
    make();
    // This call must not use up the one automatic prompt of this closing: the next call still
    // opens it.
    lock->promptOnce(false); // in the background: nothing
    EXPECT_FALSE(lock->awaitingPassword());
    lock->promptOnce(true);
    EXPECT_TRUE(lock->awaitingPassword());
    lock->cancelPassword();
    lock->promptOnce(true); // the same closing: the user presses the button instead
    EXPECT_FALSE(lock->awaitingPassword());
    lock->unlock();
    EXPECT_TRUE(lock->awaitingPassword());
    lock->submitPassword("pw");
    check.answer(Outcome::confirmed);
    lock->lock(); // a new closing prompts again
    lock->promptOnce(true);
    EXPECT_TRUE(lock->awaitingPassword());
}

// A window shown while the application has been away longer than the delay (its timer late, as
// after waking from sleep) must not show content: the lock closes before it is drawn.
TEST_F(AppLockTest, AWindowShownAfterTheDelayFindsTheLockClosed) {
    // The clock stands still from here on, so the timer cannot fire and windowShown() has to
    // compare the times itself: 299 s is inside the five minutes, 300 s is not.
    armed(Delay::fiveMinutes).appResignedActive(clock.now());
    lock->windowShown(at(299s));
    EXPECT_FALSE(lock->isLocked());
    lock->windowShown(at(300s));
    EXPECT_TRUE(lock->isLocked());
}

} // namespace
