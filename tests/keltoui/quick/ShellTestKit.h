/*
 * Stands in for the system services behind the lock and settings views, with one object filling
 * three interfaces. The constructor installs it as the shared login service and shell platform and
 * the destructor clears both, while identity checks reach it through the locks that makeLock
 * builds. A check stays open until QML calls answer, so a test can look at the waiting state in
 * between. The locks share one manual clock and one pending check, but each has a settings file of
 * its own.
 */
#pragma once

#include "KeltoUI/Shell/AppLock.h"
#include "KeltoUI/Shell/AppShell.h"
#include "KeltoUI/Shell/IdentityCheck.h"
#include "KeltoUI/Shell/LoginItemService.h"
#include "Support/Clock.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqml.h>
#include <memory>
#include <vector>

// What the Qt Quick tests of the shell's views drive from QML (singleton `ShellTestKit`): app locks
// over a settings file of their own, an identity check whose answer the test gives, the lock's
// clock, a login-item service and a shell platform that record what they were asked.
class ShellTestKit : public QObject,
                     public keltoui::IdentityCheck,
                     public keltoui::LoginItemService,
                     public keltoui::ShellPlatform {
    Q_OBJECT
    Q_PROPERTY(QString lastPassword READ lastPassword NOTIFY changed)
    Q_PROPERTY(int evaluations READ evaluations NOTIFY changed)
    Q_PROPERTY(bool checkWaiting READ checkWaiting NOTIFY changed)
    Q_PROPERTY(bool available MEMBER available_)
    // "notRegistered", "enabled", "requiresApproval"; the next change fails with `failure` when set.
    Q_PROPERTY(QString loginStatus MEMBER loginStatus_)
    Q_PROPERTY(QString loginFailure MEMBER loginFailure_)
    Q_PROPERTY(QStringList platformCalls READ platformCalls NOTIFY changed)

public:
    ShellTestKit() {
        keltoui::LoginItemService::setShared(this);
        keltoui::ShellPlatform::install(this);
    }
    ~ShellTestKit() override {
        keltoui::LoginItemService::setShared(nullptr);
        keltoui::ShellPlatform::install(nullptr);
    }

    // A lock over a fresh settings file; closed when `enabled`.
    Q_INVOKABLE keltoui::AppLock* makeLock(bool enabled) {
        // The number of locks so far names the file, so the first lock gets lock-0.conf and the
        // second lock-1.conf, and no lock starts with what another one stored.
        auto settings = std::make_unique<QSettings>(
            dir_.filePath(QStringLiteral("lock-%1.conf").arg(locks_.size())), QSettings::IniFormat);
        // Written before the lock is built, so that the value is there from its constructor on.
        settings->setValue(QStringLiteral("appLock.enabled"), enabled);
        auto* lock = new keltoui::AppLock(*settings, *this, clock_, this);
        // The lock was given a reference to these settings. Moving the unique_ptr leaves the
        // QSettings object at its address, also when the vector grows.
        settings_.push_back(std::move(settings));
        locks_.push_back(lock);
        return lock;
    }
    // Reads the delay from the settings at the same index as the lock. The result is -1 both when
    // no delay was stored and when the lock did not come from makeLock.
    Q_INVOKABLE int storedDelay(keltoui::AppLock* lock) const {
        for (size_t i = 0; i < locks_.size(); ++i)
            if (locks_[i] == lock) return settings_[i]->value(QStringLiteral("appLock.delay"), -1).toInt();
        return -1;
    }
    // "confirmed", "refused" or "unavailable".
    Q_INVOKABLE void answer(const QString& outcome) {
        // Taken out before it is called: a reply that starts another check at once stores a new
        // one in reply_, which clearing afterwards would wipe. A second answer to the same check
        // finds nothing and returns.
        auto reply = std::exchange(reply_, nullptr);
        // When the object that asked is gone, the reply is dropped, as it may use that object.
        if (!reply || !context_) return;
        reply(outcome == QStringLiteral("confirmed") ? Outcome::confirmed
              : outcome == QStringLiteral("refused") ? Outcome::refused
                                                     : Outcome::unavailable);
        emit changed();
    }
    Q_INVOKABLE void advance(int ms) { clock_.advance(std::chrono::milliseconds(ms)); }
    // Looks in the application's default settings, not in the files of the locks.
    Q_INVOKABLE QVariant setting(const QString& key) const { return QSettings().value(key); }
    // Empties the default settings and the recorded calls; the activation policy, login status and
    // lock files stay as they are.
    Q_INVOKABLE void clearSettings() {
        QSettings settings;
        settings.clear();
        platformCalls_.clear();
        emit changed();
    }

    QString lastPassword() const { return lastPassword_; }
    int evaluations() const { return evaluations_; }
    bool checkWaiting() const { return bool(reply_); }
    QStringList platformCalls() const { return platformCalls_; }

    // keltoui::IdentityCheck
    bool canEvaluate() override { return available_; }
    // Keeps the reply instead of calling it. A second check before the answer replaces the first,
    // whose reply is then never called.
    void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) override {
        ++evaluations_;
        lastPassword_ = QString::fromUtf8(password);
        context_ = context;
        reply_ = std::move(reply);
        emit changed();
    }

    // keltoui::LoginItemService
    Status status() override {
        // A string other than these two, a misspelt one included, reads as not registered.
        if (loginStatus_ == QStringLiteral("enabled")) return Status::enabled;
        if (loginStatus_ == QStringLiteral("requiresApproval")) return Status::requiresApproval;
        return Status::notRegistered;
    }
    std::optional<QString> registerItem() override { return change(QStringLiteral("enabled")); }
    std::optional<QString> unregisterItem() override { return change(QStringLiteral("notRegistered")); }

    // keltoui::ShellPlatform
    keltoui::ActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(keltoui::ActivationPolicy policy) override {
        policy_ = policy;
        platformCalls_ << (policy == keltoui::ActivationPolicy::regular ? QStringLiteral("regular")
                                                                        : QStringLiteral("accessory"));
        emit changed();
    }
    void showStatusItem(bool shown) override {
        platformCalls_ << (shown ? QStringLiteral("status item") : QStringLiteral("no status item"));
        emit changed();
    }
    void activate() override {
        platformCalls_ << QStringLiteral("activate");
        emit changed();
    }

signals:
    void changed();

private:
    // Returns the error text, or nullopt on success. A failure is used up by the call that reports
    // it: with loginFailure "x", registerItem returns "x" and leaves the status alone, and the
    // next registerItem sets "enabled".
    std::optional<QString> change(const QString& to) {
        if (!loginFailure_.isEmpty()) return std::exchange(loginFailure_, QString());
        loginStatus_ = to;
        return std::nullopt;
    }

    // Declared before settings_ and so destroyed after it: QSettings writes pending changes when
    // it is destroyed, and the folder must still exist then.
    QTemporaryDir dir_;
    support::ManualClock clock_;
    // Runs parallel to locks_: index i holds the settings of lock i, so both must grow together.
    std::vector<std::unique_ptr<QSettings>> settings_;
    std::vector<keltoui::AppLock*> locks_;
    QPointer<QObject> context_;
    std::function<void(Outcome)> reply_;
    QString lastPassword_;
    int evaluations_ = 0;
    bool available_ = true;
    QString loginStatus_ = QStringLiteral("notRegistered");
    QString loginFailure_;
    keltoui::ActivationPolicy policy_ = keltoui::ActivationPolicy::regular;
    QStringList platformCalls_;
};
