#pragma once

#include "Sync/SyncChannel.h"
#include "Sync/SyncStore.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace syncing {

// Runs sync passes: collects every store's pending rows, pulls what other devices changed (to
// the service's head, before anything is sealed), pushes the rows in one call, merges each incoming record with the local row and hands it to the
// store of its collection, parents first, a group of one store's records at a time. Records a store cannot apply yet wait in the parked
// set, which is kept in a file (0600, replaced atomically) between runs.
//
// Passes never overlap: syncNow() and the worker's passes share one lock, and a request that
// arrives during a pass runs one more pass after it (requests coalesce).
class SyncEngine {
public:
    struct Report {
        qint64 sent = 0;     // records pushed
        qint64 received = 0; // records answered by the push plus those pulled
        qint64 waiting = 0;  // records parked when the pass ended
        bool operator==(const Report&) const = default;
    };
    using Finished = std::function<void(const std::optional<Report>&, const std::optional<SyncProblem>&)>;

    // Of two stores with one collection the first is used. The parked set is read from
    // `parkedFile` when it holds a JSON object of records, else it starts empty.
    SyncEngine(std::shared_ptr<SyncChannel> channel, const std::vector<std::shared_ptr<SyncStore>>& stores,
               std::optional<QString> parkedFile = std::nullopt);
    // Lets a pass under way end, then stops the worker; requested passes not yet begun are dropped.
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // One pass on the calling thread; waits for a pass under way. Throws SyncProblem.
    Report syncNow();

    // A pass on the engine's own worker thread, off the caller's; `finished` (set before the
    // first request) is called on that thread after each pass.
    void requestPass();
    void setFinished(Finished finished);

    // The parked set as it is now, by "<collection>:<uuid>".
    std::map<QString, LWWRecord> parked() const;

private:
    Report pass();
    // False when the parked file could not be written.
    bool keep(const std::map<QString, LWWRecord>& parked);
    void workerLoop();
    SyncStore* storeOf(const LWWRecord& record) const;

    std::shared_ptr<SyncChannel> channel_;
    std::map<QString, std::shared_ptr<SyncStore>> stores_;
    std::optional<QString> parkedFile_;

    mutable std::mutex passLock_; // held for a whole pass; guards parked_
    std::map<QString, LWWRecord> parked_;

    std::mutex requestLock_;
    std::condition_variable requestReady_;
    bool requested_ = false;
    bool stopping_ = false;
    Finished finished_;
    std::thread worker_;
};

// Reads a parked file: nothing when it is missing or not a JSON object of records.
std::map<QString, LWWRecord> readParkedFile(const QString& path);
// Replaces the file in one step with a new 0600 file. False when it cannot be written.
bool writeParkedFile(const QString& path, const std::map<QString, LWWRecord>& parked);

} // namespace syncing
