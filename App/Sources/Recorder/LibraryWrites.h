#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QJsonObject>
#include <QObject>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace app {

// The recorder's library writes, in the order they are asked for. While the library is free a
// write runs at once on the caller's (main) thread, as before. When another program holds the
// library's lock, the write is not waited for there: it and every write after it go to a thread of
// their own, which tries again after a pause until the lock goes, so neither the window nor the
// recording waits. A write must be a whole transaction (or several), safe to run again after one
// that rolled back. Main thread only, apart from the writes themselves.
class LibraryWrites : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void(storage::AppDatabase&)>;
    // Called on the main thread: a write failed for another reason than the lock, with the
    // library's German description.
    using Failed = std::function<void(const QString& description)>;

    // How long one attempt on the thread waits for the lock, and the pause before the next.
    static constexpr std::chrono::milliseconds attempt{1000};
    static constexpr std::chrono::milliseconds pause{250};
    // How long the end waits for writes still owed.
    static constexpr std::chrono::milliseconds finishLimit{3000};

    // What a write stores, said so that a later start can store it: `record`, kept in the folder
    // of the session `sessionId` should the lock outlast the process. An empty record: the write
    // is kept by other means (the manifest, a draft file) and is not counted as dropped.
    struct Kept {
        QUuid sessionId;
        QJsonObject record;
    };

    LibraryWrites(std::shared_ptr<storage::AppDatabase> database, support::Clock& clock,
                  QObject* parent = nullptr);
    // close(), unless called before.
    ~LibraryWrites() override;

    // Runs `write` after every write asked for before it. `done` runs on the main thread once it
    // committed (at once when it ran at once).
    void run(Write write, Failed failed = {}, std::function<void()> done = {}, std::optional<Kept> kept = {});
    // Waits up to finishLimit for the writes still owed, then runs no more: returns what is left
    // that can be kept; the rest is dropped (logged). Writes asked for later are dropped.
    std::vector<Kept> close();
    // No write is owed: the next one runs at once.
    bool idle() const;
    // A write has waited at least one attempt for another program's lock and is still owed.
    bool waiting() const { return waiting_; }
    // Blocks until no write is owed or `limit` has passed; true when none is.
    bool finish(std::chrono::milliseconds limit);

signals:
    void waitingChanged();

private:
    struct Item {
        Write write;
        Failed failed;
        std::function<void()> done;
        std::optional<Kept> kept;
    };
    void runOwed(); // on the thread
    void report(bool waiting);

    std::shared_ptr<storage::AppDatabase> database_;
    support::Clock& clock_;
    QThread thread_;
    QObject* runner_; // lives on thread_
    mutable std::mutex mutex_;
    std::condition_variable drained_;
    std::deque<Item> owed_;
    std::unique_ptr<support::TimerHandle> retry_; // on the thread
    bool closing_ = false;                        // under mutex_: no attempt starts any more
    bool closed_ = false;                         // main thread
    bool waiting_ = false;                        // main thread
};

} // namespace app
