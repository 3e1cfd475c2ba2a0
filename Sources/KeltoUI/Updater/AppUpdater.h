#pragma once

#include "AppUpdates.h"
#include "Support/Clock.h"
#include "ZenthAccess/HttpTransport.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace keltoui {

class UpdateFeedBridge;
class ZenthState;

// Finds out whether a newer build has been published and offers it: reads the update service's
// status document 20 s after start() and then 24 h after each check, keeps the outcome as `hint`
// for the update banner, remembers the build the user postponed ("updates.dismissedBuild") and
// hands over to the update facility (UpdateFeedBridge) on request. Every failed check is silent and
// leaves the hint as it was. One instance for the life of the process, shared by the main window
// and the menu-bar panel. Main thread.
class AppUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY hintChanged)
    Q_PROPERTY(QString version READ version NOTIFY hintChanged)
    // The facility's state: "idle", "checking", "downloading", "verifying", "opened", "saved",
    // "noUpdate", "failed", "refused"; its German line in installText.
    Q_PROPERTY(QString installPhase READ installPhase NOTIFY installChanged)
    Q_PROPERTY(QString installText READ installText NOTIFY installChanged)
    Q_PROPERTY(bool installing READ installing NOTIFY installChanged)
    // "Jetzt aktualisieren" is offered: an update is available and its package was not refused.
    Q_PROPERTY(bool canInstall READ canInstall NOTIFY installChanged)

public:
    using Busy = std::function<bool()>;
    using Credential = std::function<std::optional<QString>()>;

    struct Parts {
        Credential credential;
        QString app = QStringLiteral("veskara");
        // Holds the dismissed build; the application's settings (QSettings()) when null.
        std::shared_ptr<QSettings> defaults;
        Busy busy;
        // The network access; the shared transport when empty.
        zenthaccess::SendFunction fetch;
        support::Clock* clock = nullptr;
        // The service's base; HalvorexAPI::base() read at each use when empty.
        std::function<QUrl()> base;
        // The running build; installedBuild() when absent.
        std::optional<qint64> installed;
        // The update facility: key, folder and opener (see UpdateController); the built-in key,
        // the private folder and the desktop's handler when empty.
        QByteArray publicKey;
        QString downloadFolder;
        std::function<bool(const QString&)> open;
        bool allowLoopback = false;
    };

    // The application's: the account's credential, "veskara", its settings, the busy probe.
    AppUpdater(ZenthState& zenth, QString app, Busy busy, QObject* parent = nullptr);
    explicit AppUpdater(Parts parts, QObject* parent = nullptr);
    ~AppUpdater() override;

    static constexpr QLatin1String dismissedBuildKey{"updates.dismissedBuild"};
    // A status document is a few hundred bytes; a longer answer is not read.
    static constexpr qint64 maxStatusBytes = 64 << 10;
    // The update paths name the platform the packages are built for: this build installs Linux
    // packages, so it reads the "linux" status and feed (the macOS build reads "mac").
    static constexpr QLatin1String platform{"linux"};

    // The build of the running program: the application object's text property "buildVersion"
    // as a whole number, else 0. The version: QCoreApplication::applicationVersion().
    static qint64 installedBuild();
    static QString installedVersion();

    const AppUpdates::Hint& hint() const { return hint_; }
    bool available() const { return hint_.isAvailable(); }
    QString version() const { return hint_.release ? hint_.release->version : QString(); }
    QString installPhase() const;
    QString installText() const;
    bool installing() const;
    bool canInstall() const;
    const QString& app() const { return parts_.app; }
    std::optional<QString> credential() const;
    QUrl base() const;
    bool allowsLoopback() const { return parts_.allowLoopback; }
    UpdateFeedBridge* feedBridge() const { return feedBridge_; }
    const Parts& parts() const { return parts_; }

    // Once at start-up: makes the bridge (once) and (re)starts the schedule.
    void start();
    // One check; `done` runs when it is over, whatever came of it.
    void check(std::function<void()> done = {});
    void apply(const AppUpdates::Status& status);
    // "Später": the offered build and every lower one are no longer offered.
    Q_INVOKABLE void dismiss();
    // "Jetzt aktualisieren": the facility's interactive update; nothing before start().
    Q_INVOKABLE void updateNow();

signals:
    void hintChanged();
    void installChanged();

private:
    void setHint(const AppUpdates::Hint& hint);
    void scheduled();
    QSettings& defaults() const;

    Parts parts_;
    support::Clock& clock_;
    AppUpdates::Hint hint_;
    std::unique_ptr<support::TimerHandle> timer_;
    UpdateFeedBridge* feedBridge_ = nullptr;
};

} // namespace keltoui
