/*
 * Holds a lock that closes on request or after time away, and opens when the identity check
 * confirms a password or the lock is switched off. appResignedActive() notes when the absence
 * began and starts a timer; appBecameActive() and windowShown() put the elapsed time to the policy
 * as well. Unlocking and switching on share one check at a time: authenticate() waits for a
 * password, submitPassword() or cancelPassword() answers, and finishCheck() passes the result to
 * the stored callback. The private setters signal only real changes.
 */
#include "AppLock.h"

#include "IdentityCheck.h"
#include "PamIdentityCheck.h"
#include "SessionLockWatcher.h"
#include "Support/Clock.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSettings>
#include <algorithm>

namespace keltoui {

AppLock::AppLock(QSettings& settings, IdentityCheck& check, support::Clock& clock, QObject* parent)
    : QObject(parent), settings_(settings), check_(check), clock_(clock),
      isEnabled_(AppLockPolicy::isEnabled(settings)), delay_(AppLockPolicy::delay(settings)),
      // Whenever the lock is on, the application starts locked.
      isLocked_(isEnabled_) {}

AppLock::~AppLock() = default;

AppLock& AppLock::shared() {
    // Made once and kept for the life of the process, like the settings and the check it reads.
    static QSettings* settings = new QSettings;
    static PamIdentityCheck* check = new PamIdentityCheck;
    static AppLock* lock = new AppLock(*settings, *check, support::Clock::system());
    return *lock;
}

void AppLock::setDelay(AppLockPolicy::Delay delay) {
    // Stored at every assignment, also of the value in force.
    settings_.setValue(AppLockPolicy::delayKey, static_cast<int>(delay));
    if (delay_ == delay) return;
    delay_ = delay;
    emit delayChanged();
}

void AppLock::setDelaySeconds(int seconds) {
    // A number of seconds for which the policy has no delay is ignored, and nothing is stored.
    if (const auto delay = AppLockPolicy::delayFromSeconds(seconds)) setDelay(*delay);
}

void AppLock::start(SessionLockWatcher* watcher) {
    if (started_) return;
    started_ = true;
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The signal reports only later changes, so the state at this moment is read here.
        applicationActive_ = gui->applicationState() == Qt::ApplicationActive;
        // On the desktop the application is active while one of its windows has the focus.
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            // Several states count as not active; moving from inactive to hidden must not restart
            // the absence with a later time.
            if (active == applicationActive_) return;
            applicationActive_ = active;
            if (active)
                appBecameActive(clock_.now());
            else
                appResignedActive(clock_.now());
        });
    }
    if (!watcher)
        watcher = new SessionLockWatcher(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), this);
    connect(watcher, &SessionLockWatcher::lockRequested, this, [this] {
        if (isEnabled_) lock();
    });
}

void AppLock::appResignedActive(const QDateTime& at) {
    // While a check is running, losing the focus starts no absence, so the check is not overtaken
    // by a lock.
    if (!isEnabled_ || isLocked_ || isAuthenticating_) return;
    inactiveSince_ = at;
    cancelTimer();
    if (delay_ == AppLockPolicy::Delay::immediately) {
        lock();
        return;
    }
    // A running timer keeps the delay it was started with.
    timer_ = clock_.schedule(std::chrono::seconds(static_cast<int>(delay_)), this, [this] {
        if (inactiveSince_) lock();
    });
}

void AppLock::appBecameActive(const QDateTime& at) {
    // The timer goes first, and the policy then judges the elapsed time itself, so a return locks
    // even when the delay has passed without the timer having fired.
    cancelTimer();
    if (isEnabled_ && !isLocked_ && !isAuthenticating_ &&
        AppLockPolicy::shouldLock(inactiveSince_, at, delay_))
        lock();
    // Cleared on every return, also when nothing was locked, so that the next absence is measured
    // from its own start.
    inactiveSince_.reset();
}

// Unlike appBecameActive(), this leaves the timer and the start of the absence in place when it
// does not lock: a shown window alone does not end the absence.
void AppLock::windowShown(const QDateTime& at) {
    if (isEnabled_ && !isLocked_ && !isAuthenticating_ &&
        AppLockPolicy::shouldLock(inactiveSince_, at, delay_))
        lock();
}

void AppLock::lock() {
    if (!isEnabled_) return;
    cancelTimer();
    inactiveSince_.reset();
    if (isLocked_) return; // a repeated closing keeps the failure text and the prompt flag
    setFailure(std::nullopt);
    // Each new lock allows promptOnce() one more automatic prompt.
    promptedForCurrentLock_ = false;
    setLocked(true);
}

// Returns before the answer is known unless it fails at once. A call during a running check gets
// false immediately and leaves that check and its callback untouched.
void AppLock::authenticate(std::function<void(bool)> done) {
    if (isAuthenticating_) {
        if (done) done(false);
        return;
    }
    setAuthenticating(true);
    if (!check_.canEvaluate()) {
        setFailure(AppLockPolicy::unavailableText());
        setAuthenticating(false);
        if (done) done(false);
        return;
    }
    checkDone_ = std::move(done);
    setAwaitingPassword(true);
}

void AppLock::submitPassword(const QString& password) {
    if (!awaitingPassword_) return;
    // Lowered before the evaluation starts, so a second submit or a cancel during it does nothing.
    setAwaitingPassword(false);
    check_.evaluate(password.toUtf8(), this, [this](IdentityCheck::Outcome outcome) {
        switch (outcome) {
        case IdentityCheck::Outcome::confirmed:
            // Only a confirmed password ends the row of refusals; a cancel or an unavailable check
            // leaves the count as it is.
            refusals_ = 0;
            setFailure(std::nullopt);
            finishCheck(true);
            return;
        case IdentityCheck::Outcome::unavailable:
            setFailure(AppLockPolicy::unavailableText());
            finishCheck(false);
            return;
        case IdentityCheck::Outcome::refused:
            // Guessing gets slower with every refusal in a row; the check stays busy meanwhile.
            ++refusals_;
            // Until this fires, isAuthenticating_ stays set and awaitingPassword_ stays clear, so
            // neither a new check nor another password is accepted.
            refusalAnswer_ = clock_.schedule(failureDelay(refusals_), this, [this] {
                setFailure(AppLockPolicy::failedText());
                finishCheck(false);
            });
            return;
        }
    });
}

void AppLock::cancelPassword() {
    if (!awaitingPassword_) return;
    setAwaitingPassword(false);
    setFailure(std::nullopt); // a cancel is no failure
    finishCheck(false);
}

// The busy flag is lowered and the stored callback taken out before it is called, so the callback
// may itself begin a new check without having its own callback erased afterwards.
void AppLock::finishCheck(bool confirmed) {
    setAuthenticating(false);
    if (auto done = std::exchange(checkDone_, nullptr)) done(confirmed);
}

void AppLock::unlock() {
    if (!isLocked_) return;
    authenticate([this](bool confirmed) {
        if (!confirmed) return;
        inactiveSince_.reset();
        setLocked(false);
    });
}

void AppLock::setEnabled(bool on) {
    setEnabled(on, nullptr);
}

// `done` runs on every path, also after a refusal or a cancel, and carries no result: the caller
// has to read the enabled state to learn whether the change took place.
void AppLock::setEnabled(bool on, std::function<void()> done) {
    if (on == isEnabled_) {
        if (done) done();
        return;
    }
    if (!on) { // needs no check
        applyEnabled(false);
        if (done) done();
        return;
    }
    authenticate([this, done = std::move(done)](bool confirmed) {
        if (confirmed) applyEnabled(true);
        if (done) done();
    });
}

// Switching on does not lock at once; the next lock() does. Switching off also drops the pending
// timer and absence, which would otherwise outlive the setting.
void AppLock::applyEnabled(bool on) {
    isEnabled_ = on;
    settings_.setValue(AppLockPolicy::enabledKey, on);
    if (!on) {
        cancelTimer();
        inactiveSince_.reset();
        setLocked(false);
    }
    emit isEnabledChanged();
}

void AppLock::promptOnce(bool applicationActive) {
    if (!isLocked_ || promptedForCurrentLock_ || !applicationActive) return;
    // Set before unlock(), so a cancelled or refused prompt does not come back by itself with each
    // activation.
    promptedForCurrentLock_ = true;
    unlock();
}

std::chrono::milliseconds AppLock::failureDelay(int refusals) {
    using namespace std::chrono_literals;
    if (refusals <= 0) return 0ms;
    // Refusals 1 to 5 wait 1, 2, 4, 8 and 16 seconds; from the sixth on, 32 is cut to 30. Capping
    // the doublings at 5 also keeps the shift small however long the row gets.
    const int doublings = std::min(refusals - 1, 5);
    return std::min<std::chrono::milliseconds>(1000ms * (1 << doublings), 30s);
}

void AppLock::setLocked(bool locked) {
    if (isLocked_ == locked) return;
    isLocked_ = locked;
    emit isLockedChanged();
}

void AppLock::setAuthenticating(bool on) {
    if (isAuthenticating_ == on) return;
    isAuthenticating_ = on;
    emit isAuthenticatingChanged();
}

void AppLock::setFailure(std::optional<QString> failure) {
    // The same failure text twice in a row gives no second signal; having no failure differs from
    // an empty text.
    if (failure_ == failure) return;
    failure_ = std::move(failure);
    emit failureChanged();
}

void AppLock::setAwaitingPassword(bool on) {
    if (awaitingPassword_ == on) return;
    awaitingPassword_ = on;
    emit awaitingPasswordChanged();
}

void AppLock::cancelTimer() {
    if (timer_) timer_->cancel();
    timer_.reset();
}

} // namespace keltoui
