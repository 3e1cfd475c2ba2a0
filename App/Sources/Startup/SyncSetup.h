#pragma once

#include "KeltoUI/Sync/SyncController.h"

#include <memory>

namespace storage {
class AppDatabase;
}
namespace keltoui {
class ZenthState;
}

namespace app {

// The sync controller of the application over the library's synchronised tables, the family
// keychain, the shared device and transport, and the family's shared settings. On the in-memory
// fallback (no `database`) it exists but keeps sync off.
struct SyncSetup {
    std::unique_ptr<keltoui::SyncAccount> account;
    std::unique_ptr<keltoui::SyncController> controller;
    // The observation of committed changes of the synchronised tables; ends with this value.
    std::shared_ptr<void> observation;

    static SyncSetup make(keltoui::ZenthState& zenth, std::shared_ptr<storage::AppDatabase> database,
                          const QString& databasePath, std::function<bool()> recordingActive);
};

} // namespace app
