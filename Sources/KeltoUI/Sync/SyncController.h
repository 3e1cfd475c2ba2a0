#pragma once

#include "KeltoUI/Sync/SyncAccount.h"
#include "KeltoUI/Sync/SyncDeviceList.h"
#include "Support/Clock.h"
#include "Sync/Client/SyncClient.h"
#include "Sync/SyncEngine.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <mutex>

namespace keltoui {

// The one object through which the application runs sync between the user's devices: it owns the
// sync client and the sync engine, decides when a pass runs (at launch, every 300 s, 3 s after
// the library's last change, after this device was approved, after the user's actions, never
// while a recording runs), leads through joining (switch on, then wait for approval or type the
// emergency code) and turns every failure into one German sentence in `problem`.
//
// Main thread only. Client and engine calls run on one worker of the controller's own, one at a
// time like an actor's, and their results come back through the event loop; all waits go
// through the given clock. "sync.enabled" lives in the family's shared settings.
class SyncController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QDateTime lastSynced READ lastSynced NOTIFY lastSyncedChanged)
    Q_PROPERTY(QString lastSyncedText READ lastSyncedText NOTIFY lastSyncedChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(QObject* requests READ requestList CONSTANT)
    // The account's other active devices, each with whether this device shares with it now.
    Q_PROPERTY(QObject* members READ memberList CONSTANT)
    Q_PROPERTY(QString codeToSave READ codeToSave NOTIFY codeToSaveChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool optionalOn READ optionalOn NOTIFY optionalOnChanged)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(bool hasOptional READ hasOptional CONSTANT)
    Q_PROPERTY(QString optionalTitle READ optionalTitle CONSTANT)
    Q_PROPERTY(QString optionalDetail READ optionalDetail CONSTANT)
    Q_PROPERTY(QString ownCode READ ownCode NOTIFY ownCodeChanged)
public:
    enum class Phase { off, connecting, waitingForApproval, on, removed };
    Q_ENUM(Phase)

    struct Content {
        struct OptionalPart {
            QString title;
            QString detail;
            QString defaultsKey;
        };
        QString summary;
        std::optional<OptionalPart> optional;
        static Content veskara();
    };

    using Stamp = std::function<QString()>;
    // A keyed tag of the sync space the client feeds now (SyncClient::spaceMark): stores bind what
    // they sent to it, so that a new space receives the whole library.
    using Space = std::function<std::optional<QString>()>;
    using Stores = std::function<std::vector<std::shared_ptr<syncing::SyncStore>>(Stamp, Space)>;

    struct Parts {
        syncing::SyncClient::Identity identity;
        std::shared_ptr<syncing::SyncSecretStore> secrets;
        QUrl base;
        syncing::SyncClient::Send send;
        QString scope;
        // Names the library the stores write; false `libraryAvailable` (the in-memory fallback)
        // keeps sync off: its cursor would pass records the real library never gets.
        QString library;
        bool libraryAvailable = true;
        std::optional<QString> parkedFile;
        // Where the client keeps its sequence map; beside the parked file when not given.
        std::optional<QString> sequenceFolder;
        std::shared_ptr<QSettings> defaults;
        // Holds the optional part's switch.
        std::shared_ptr<QSettings> ownDefaults;
        support::Clock* clock = nullptr;
        std::function<QString()> deviceName;
        // The clock the stores stamp with; a fresh one when none is given.
        std::shared_ptr<syncing::SyncClock> syncClock;
        Content content = Content::veskara();
    };

    SyncController(SyncAccount* account, Stores stores, std::function<bool()> recordingActive, Parts parts,
                   QObject* parent = nullptr);
    ~SyncController() override;

    // "~/.local/share/kelto/sync-waiting.<scope>.json".
    static QString parkedFile(const QString& scope);

    Phase phase() const { return phase_; }
    QDateTime lastSynced() const { return lastSynced_; }
    QString lastSyncedText() const;
    QString problem() const { return problem_; }
    SyncDeviceList* requestList() { return &requests_; }
    SyncDeviceList* memberList() { return &members_; }
    const QList<syncing::SyncDevice>& requests() const { return requests_.devices(); }
    const QList<syncing::SyncDevice>& devices() const { return devices_; }
    QString codeToSave() const { return codeToSave_; }
    bool busy() const { return busy_; }
    bool optionalOn() const { return optionalOn_; }
    QString summary() const { return content_.summary; }
    bool hasOptional() const { return content_.optional.has_value(); }
    QString optionalTitle() const { return content_.optional ? content_.optional->title : QString(); }
    QString optionalDetail() const { return content_.optional ? content_.optional->detail : QString(); }
    QString ownCode() const { return ownCode_; }

    bool isEnabled() const;
    // The client for blob transfer while sync is enabled, else none.
    std::shared_ptr<syncing::SyncClient> files() const;
    const std::shared_ptr<syncing::SyncClient>& client() const { return client_; }

    // Runs on the main thread before the first pass of an account, with its identifier.
    std::function<void(const QString&)> beforeFirstSync;
    std::function<void()> onReceived;

    Q_INVOKABLE void start();
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void refreshDevices();
    Q_INVOKABLE void turnOn();
    Q_INVOKABLE void turnOff();
    Q_INVOKABLE void joinWithCode(const QString& emergencyCode);
    Q_INVOKABLE void renewEmergencyCode();
    Q_INVOKABLE void codeSaved();
    // Approves the waiting device of `row` with the code the user typed from its screen; a text
    // that is no such code is refused here, before anything is sent.
    Q_INVOKABLE void allowWithCode(int row, const QString& code);
    // The problem line for records set aside in a pass, naming their ids; empty for none.
    static QString rejectedText(const QStringList& rejected);
    Q_INVOKABLE void decline(int row);
    Q_INVOKABLE void setOptional(bool on);
    Q_INVOKABLE void changed();
    Q_INVOKABLE void deviceSignedOut(const QString& deviceId = {});

    void allowDevice(const syncing::SyncDevice& device, const QString& code);
    void declineDevice(const syncing::SyncDevice& device);
    void removeDevice(const syncing::SyncDevice& device);

    // The German sentence for a problem (and, for `pending` while on, the phase removed).
    static QString text(const syncing::SyncProblem& problem);
    // While a removal's or a renewal's new key is not uploaded; and for a renewal that failed.
    static QString owedText();
    // While another device's newer key has not come to this one.
    static QString awaitingText();
    // An approval refused while this device waits for another device's newer key.
    static QString approvalWaitsText();
    static QString renewalFailedText();

signals:
    void phaseChanged();
    void lastSyncedChanged();
    void problemChanged();
    void codeToSaveChanged();
    void busyChanged();
    void optionalOnChanged();
    void ownCodeChanged();
    // A pass ended (successfully or not); for tests and the views.
    void passEnded();

private:
    using Failed = std::function<void(const syncing::SyncProblem&)>;
    // Runs `work` on the controller's worker; `done` or `failed` then on the main thread.
    void run(std::function<void()> work, std::function<void()> done, Failed failed = {});
    void show(const syncing::SyncProblem& problem);
    void setPhase(Phase phase);
    void setProblem(const QString& text);
    void setBusy(bool busy);
    void setCodeToSave(const QString& code);
    void waitForApproval();
    void startTimer();
    void followCredential();
    void accountChanged();
    void stopTasks();
    bool signedIn() const;
    static QString signedOutText();
    void nameThisDevice();
    void becameOn();
    void updateOwnCode();
    // Runs a pass again later for an owed rotation, each time after a longer wait.
    void retryOwed();

    SyncAccount* account_;
    std::function<bool()> recordingActive_;
    Content content_;
    std::shared_ptr<QSettings> defaults_;
    std::shared_ptr<QSettings> ownDefaults_;
    support::Clock& clock_;
    std::function<QString()> deviceName_;
    bool libraryAvailable_;

    mutable std::mutex credentialLock_;
    std::optional<QString> credential_;

    std::shared_ptr<syncing::SyncClient> client_;
    std::unique_ptr<syncing::SyncEngine> engine_;
    QThreadPool worker_;
    // Writes a removal at once, beside a pass the worker may be running.
    QThreadPool marks_;

    Phase phase_ = Phase::off;
    QDateTime lastSynced_;
    QString problem_;
    SyncDeviceList requests_;
    SyncDeviceList members_{SyncDeviceList::Kind::members};
    QList<syncing::SyncDevice> devices_;
    QString codeToSave_;
    bool busy_ = false;
    bool optionalOn_ = false;
    QString ownCode_;

    std::unique_ptr<support::TimerHandle> debounce_;
    std::unique_ptr<support::TimerHandle> timer_;
    std::unique_ptr<support::TimerHandle> waitTask_;
    std::unique_ptr<support::TimerHandle> owedRetry_;
    int owedAttempts_ = 0;
    bool owed_ = false;
    // The name was not set (a first membership seals nothing before its pull reached the head):
    // tried again after the next pass that ends well.
    bool nameOwed_ = false;
    std::shared_ptr<std::function<void()>> pollLoop_;
    int waitAttempts_ = 0;
    bool waitingForLoad_ = false;
    // Sync is on but no account is signed in; the next sign-in resumes it.
    bool waitingForAccount_ = false;
    std::optional<QString> startedFor_; // the account the last resume was for
};

} // namespace keltoui
