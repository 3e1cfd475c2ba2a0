#pragma once

#include "AppLockPolicy.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace support {
class Clock;
class TimerHandle;
} // namespace support

namespace keltoui {

class IdentityCheck;
class SessionLockWatcher;

// The user's app lock: it covers the windows until the owner of the computer confirms their
// identity with their own password. Once switched on it closes at every launch, when the
// application has stayed in the background for the chosen delay, and at once when the computer goes
// to sleep, the screen saver starts, the session is locked or another user's session takes over.
// Only what is shown is hidden; recording and all other work go on. Main thread only.
//
// There is no system dialog on Linux: a check asks for the password through `awaitingPassword`,
// which the lock screen and the settings section show as a password field, and the field answers
// with submitPassword() or cancelPassword(). Refused passwords are answered after a delay that grows
// with each refusal in a row (failureDelay), on the lock's clock.
class AppLock : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    // The delay in seconds, one of the five choices; every assignment is stored.
    Q_PROPERTY(int delay READ delaySeconds WRITE setDelaySeconds NOTIFY delayChanged)
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY isLockedChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    // The text of the last failed check; empty when there is none.
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
    Q_PROPERTY(bool hasFailure READ hasFailure NOTIFY failureChanged)
    // A check waits for the password.
    Q_PROPERTY(bool awaitingPassword READ awaitingPassword NOTIFY awaitingPasswordChanged)

public:
    // Reads its two settings from `settings`; `check` and `clock` must outlive the lock.
    AppLock(QSettings& settings, IdentityCheck& check, support::Clock& clock, QObject* parent = nullptr);
    ~AppLock() override;

    // The application's lock, made on first use over the application's settings, the PAM check and
    // the system clock; it lives as long as the process.
    static AppLock& shared();

    bool isEnabled() const { return isEnabled_; }
    AppLockPolicy::Delay delay() const { return delay_; }
    void setDelay(AppLockPolicy::Delay delay);
    int delaySeconds() const { return static_cast<int>(delay_); }
    // Seconds that are no delay choice are ignored.
    void setDelaySeconds(int seconds);
    bool isLocked() const { return isLocked_; }
    bool isAuthenticating() const { return isAuthenticating_; }
    const std::optional<QString>& failure() const { return failure_; }
    QString failureText() const { return failure_.value_or(QString()); }
    bool hasFailure() const { return failure_.has_value(); }
    bool awaitingPassword() const { return awaitingPassword_; }
    // The automatic prompt has been shown for the lock in force.
    bool promptedForCurrentLock() const { return promptedForCurrentLock_; }
    const std::optional<QDateTime>& inactiveSince() const { return inactiveSince_; }

    // Follows the application's activation state and `watcher`'s requests (a watcher on the
    // system and session buses when none is given) from now on; later calls do nothing.
    void start(SessionLockWatcher* watcher = nullptr);

    // The application left the foreground, or came back, at `at`.
    void appResignedActive(const QDateTime& at);
    void appBecameActive(const QDateTime& at);
    // A window is being shown at `at`: when the application has been away for the delay already
    // (a timer that has not fired yet, say after the computer woke up), the lock closes before any
    // content appears.
    void windowShown(const QDateTime& at);

    // Closes the lock now, when it is on.
    Q_INVOKABLE void lock();
    // Runs one identity check; `done` gets whether the owner was confirmed. A check asked for while
    // one runs is answered false at once, without touching any state.
    void authenticate(std::function<void(bool)> done);
    // When locked: runs a check and opens the lock when it confirms the owner.
    Q_INVOKABLE void unlock();
    // Switching on needs a confirmed check and does not close the lock; switching off opens it.
    Q_INVOKABLE void setEnabled(bool on);
    void setEnabled(bool on, std::function<void()> done);
    // The covers' automatic prompt: at most once per closing, and only while the application is
    // active.
    Q_INVOKABLE void promptOnce(bool applicationActive);

    // The password field's answers to a waiting check. The text is wiped after the check.
    Q_INVOKABLE void submitPassword(const QString& password);
    Q_INVOKABLE void cancelPassword();

    // How long a refused password is answered after the given number of refusals in a row:
    // 1 s, 2 s, 4 s, ... up to 30 s.
    static std::chrono::milliseconds failureDelay(int refusals);

signals:
    void isEnabledChanged();
    void delayChanged();
    void isLockedChanged();
    void isAuthenticatingChanged();
    void failureChanged();
    void awaitingPasswordChanged();

private:
    void setLocked(bool locked);
    void setAuthenticating(bool on);
    void setFailure(std::optional<QString> failure);
    void setAwaitingPassword(bool on);
    void cancelTimer();
    void finishCheck(bool confirmed);
    void applyEnabled(bool on);

    QSettings& settings_;
    IdentityCheck& check_;
    support::Clock& clock_;
    bool isEnabled_ = false;
    AppLockPolicy::Delay delay_ = AppLockPolicy::standardDelay;
    bool isLocked_ = false;
    bool isAuthenticating_ = false;
    std::optional<QString> failure_;
    bool awaitingPassword_ = false;
    bool promptedForCurrentLock_ = false;
    std::optional<QDateTime> inactiveSince_;
    std::unique_ptr<support::TimerHandle> timer_;
    bool started_ = false;
    bool applicationActive_ = false;
    // The running check: its caller's answer, and the pending answer to a refused password.
    std::function<void(bool)> checkDone_;
    std::unique_ptr<support::TimerHandle> refusalAnswer_;
    int refusals_ = 0;
};

} // namespace keltoui
