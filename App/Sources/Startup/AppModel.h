#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace app {

// The application's top-level state: the library database opened for this process and what the
// main window shows, the first-run steps, the library or a failure. When the library file cannot be
// opened the rest of the application works on an in-memory database (`database()` then gives it,
// `usesFallback()` is true and `fileDatabase()` is empty) and nothing is written to the library (a
// recording still goes to the recordings folder, for the next start to register); the failure
// page names the file and what kept it shut (a full disk, the disk's error, damage) and offers a
// way out. Main thread only.
class AppModel : public QObject {
    Q_OBJECT
    // "onboarding", "ready" or "failed".
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    // While onboarding: "consent" or "name".
    Q_PROPERTY(QString onboardingStep READ onboardingStepName NOTIFY stateChanged)
    Q_PROPERTY(QString selfName READ selfName NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool usesFallback READ usesFallback CONSTANT)
    Q_PROPERTY(QString databasePath READ databasePath CONSTANT)

public:
    enum class State { onboarding, ready, failed };
    enum class OnboardingStep { consent, name };
    // How long the close waits for reads of the library still under way.
    static constexpr std::chrono::milliseconds closeLimit{1000};
    // Below this much free space (or a twentieth of a smaller disk) an I/O error of the library is
    // taken for a full disk.
    static constexpr quint64 lowSpaceBytes = 32ull << 20;
    // What kept the library from being opened or written, as the page says it.
    enum class Failure { other, full, inputOutput };

    // Opens the library at `path`; a file that cannot be opened leaves the model failed over a
    // migrated in-memory database. Never throws (an in-memory database that cannot be made either
    // ends the process: nothing can run without one).
    explicit AppModel(const QString& path, support::Clock& clock = support::Clock::system(),
                      QObject* parent = nullptr);
    // Over a database opened elsewhere (tests); `path` only for the failure page.
    AppModel(std::shared_ptr<storage::AppDatabase> database, const QString& path,
             support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    // A library it opened itself closes in order, its state marked for the next start.
    ~AppModel() override;

    State state() const { return state_; }
    OnboardingStep onboardingStep() const { return step_; }
    QString stateName() const;
    QString onboardingStepName() const;
    const QString& selfName() const { return selfName_; }
    const QString& message() const { return message_; }
    const QString& databasePath() const { return path_; }

    // The database every object of the application works on.
    const std::shared_ptr<storage::AppDatabase>& database() const { return database_; }
    // The opened library file; empty on the fallback.
    std::shared_ptr<storage::AppDatabase> fileDatabase() const { return usesFallback_ ? nullptr : database_; }
    bool usesFallback() const { return usesFallback_; }
    Failure failure() const { return failure_; }

    // The kind of `error` met on the library at `path` and the text the page gives it.
    static Failure failureOf(const support::Error& error, const QString& path);
    static QString failureText(Failure failure, const support::Error& error);
    // Whether the file system that holds `path` is that short of free space.
    static bool spaceIsLow(const QString& path);

    Q_INVOKABLE void acknowledgeConsent();
    Q_INVOKABLE void saveSelfName(const QString& name);
    // The general settings' rename: trimmed of horizontal white space; an empty name, a library
    // without self contact or the same name change nothing. Failures leave the name as it was
    // and give false.
    Q_INVOKABLE bool renameSelf(const QString& name);
    // The failure page's way out. With the library file open: reads the state again. On the
    // fallback, or once SQLite reported the open file damaged: the application starts anew
    // (`relaunch`) so that every object opens the file, and its check sees the damage; but while
    // a disk that was full still is, the page says so instead.
    Q_INVOKABLE void retry();
    // The failure page's other way out: the orderly quit.
    Q_INVOKABLE void quit();

    // How retry() restarts the application; set by the start-up.
    std::function<void()> relaunch;
    std::function<void()> quitApplication;

signals:
    void stateChanged();

private:
    void derive();
    // SQLite reports the open library damaged on a read or a write: from then on it writes nothing
    // more to it, and the failure page says so once the file's own check confirms the damage (else
    // the disk failed: an I/O error or a full disk).
    void watchForDamage();
    void fail(const QString& message);
    void set(State state, OnboardingStep step, const QString& name, const QString& message);

    support::Clock& clock_;
    QString path_;
    std::shared_ptr<storage::AppDatabase> database_;
    bool usesFallback_ = false;
    bool damaged_ = false;
    bool opened_ = false; // the library file, by this model
    Failure failure_ = Failure::other;
    State state_ = State::onboarding;
    OnboardingStep step_ = OnboardingStep::consent;
    QString selfName_;
    QString message_;
};

} // namespace app
