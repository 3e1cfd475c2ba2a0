#pragma once

#include "Sync/SyncChange.h"
#include "Sync/SyncProblem.h"

#include <QSet>
#include <QString>
#include <map>
#include <vector>

namespace syncing {

// The sync service as the sync pass sees it. Every call may throw SyncProblem; the engine calls
// one at a time on its worker thread.
class SyncChannel {
public:
    virtual ~SyncChannel() = default;

    struct PushAnswer {
        // The record ids the service took; only their rows are marked sent.
        QSet<QString> accepted;
        // Records to apply like received ones (merged after a conflict).
        std::vector<SyncChange> changes;
    };
    struct PullAnswer {
        // What other devices changed since the committed position, at most one per record id.
        std::vector<SyncChange> changes;
        // Where the next pull starts once this one is committed.
        QString position;
        // Whether the pull reached the service's head; one ended by its bounds did not.
        bool complete = true;
    };

    // The id under which the service keeps that row.
    virtual QString rid(const QString& collection, const QString& uuid) = 0;
    virtual PushAnswer push(const std::map<QString, LWWRecord>& records) = 0;
    // Pages internally; does not move the committed position. Takes every epoch and fork the
    // records show through the checks, so that a push after it seals under what is known.
    virtual PullAnswer pull() = 0;
    // Called once every pulled record was applied or parked (and kept on disk).
    virtual void commitPull(const QString& position) = 0;
    // Bracket one pass on the calling thread: every request between them ends inside the pass's
    // bound, and what did not fit waits for the next pass. Nested brackets share the outermost.
    virtual void beginPass() {}
    virtual void endPass() {}
};

} // namespace syncing
