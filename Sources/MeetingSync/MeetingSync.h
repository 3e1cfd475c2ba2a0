#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Storage/Sync/SyncTable.h"
#include "Support/Clock.h"
#include "Sync/SyncClock.h"
#include "Sync/SyncStore.h"

#include <QUuid>
#include <memory>
#include <vector>

namespace meetingsync {

// Which tables of the library are synchronised, under which collections, in which order, and
// the stores that bind them to the sync pass.
struct MeetingSync {
    struct Entry {
        qint64 order = 0; // dependency level: parents have lower levels
        storage::SyncTable table;
    };

    static constexpr qint64 schema = 1;

    // The sixteen synchronised tables, in list order; built once.
    static const std::vector<Entry>& tables();
    // The id of the user's own contact for an account: the same on every device.
    static QUuid selfContactId(const QString& licenseId);
    // One store per table (without "attachment" unless `attachments`). With `space`, what was
    // sent is bound to the sync space it names: a space that has not seen the library gets it whole.
    static std::vector<std::shared_ptr<syncing::SyncStore>> stores(std::shared_ptr<storage::AppDatabase> database,
                                                                storage::SyncTick tick, bool attachments,
                                                                std::function<std::optional<QString>()> space = {});
    // The id text of a link row: a version-5 UUID over the table and its two link values.
    static std::function<QString(const storage::SyncValues&)> linkUUID(const QString& table, const QString& first,
                                                                       const QString& second);
    // The canonical text of a value (ids in either stored form give the same upper-case text).
    static QString text(const std::optional<storage::SyncScalar>& value);

    // The clock of this device, started above every stamp the shadow holds, so that an edit
    // after a restart is never stamped below the write it replaces.
    static std::shared_ptr<syncing::SyncClock> makeClock(storage::AppDatabase& database, const QString& node);
    // Stamps from `clock` at the wall time of `wall`, each above the stamp it replaces.
    static storage::SyncTick tickFrom(std::shared_ptr<syncing::SyncClock> clock,
                                      const support::Clock& wall = support::Clock::system());
};

} // namespace meetingsync
