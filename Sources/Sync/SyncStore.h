#pragma once

#include "Sync/LWWRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace syncing {

// One synchronised table as the sync pass sees it. The engine calls a store one operation at a
// time, on its own worker thread; none of them throws (trouble shows as nothing, or false).
class SyncStore {
public:
    virtual ~SyncStore() = default;

    virtual QString collection() const = 0;
    // Apply level: lower levels (parents) are applied first in a pass.
    virtual qint64 order() const = 0;
    virtual qint64 schema() const = 0;
    // The rows changed since they were last marked sent, by uuid text; empty on trouble.
    virtual std::map<QString, LWWRecord> pendingChanges() = 0;
    // These rows' pending changes were delivered.
    virtual void markSent(const QStringList& uuids) = 0;
    // The row's current state with its stamps and tombstone; nothing when unknown.
    virtual std::optional<LWWRecord> localRecord(const QString& uuid) = 0;
    // Writes the merged record: true when dealt with, false when it must be offered again later.
    virtual bool apply(const QString& uuid, const LWWRecord& record, const LWWRecord::Fields& losers) = 0;
    // Runs `applies`, a run of localRecord and apply calls for this store, as one unit where the
    // store can make one: an apply that fails inside it leaves nothing and the others stay. False
    // when the unit as a whole did not land; then none of its applies count. The store may undo a
    // run of `applies` and run it again from the start: only the last run counts.
    virtual bool applyGroup(const std::function<void()>& applies) {
        applies();
        return true;
    }
    // The records of the group about to run, as received: a store may start reading them aside
    // before its applies ask for them. They stay alive until the group is over.
    virtual void beforeGroup(const std::vector<const LWWRecord*>& records) { (void)records; }
    // At most this much goes into one group, each record weighing its groupWeight (at least 1):
    // a group holds the library's writer while it runs, so heavy records make smaller groups.
    virtual std::size_t groupLimit() const { return 256; }
    virtual std::size_t groupWeight(const LWWRecord& record) const {
        (void)record;
        return 1;
    }
};

} // namespace syncing
