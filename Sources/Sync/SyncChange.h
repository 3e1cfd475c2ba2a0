#pragma once

#include "Sync/LWWRecord.h"

namespace syncing {

// One received record with the id under which the service keeps it.
struct SyncChange {
    QString rid;
    LWWRecord record;
    bool operator==(const SyncChange&) const = default;
};

} // namespace syncing
