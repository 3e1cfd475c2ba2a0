#pragma once

#include "KeltoUI/Sync/SyncController.h"
#include "MeetingSync/AttachmentFiles.h"
#include "Support/Clock.h"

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

    // The attachment mirror: its client is the controller's while sync is on, in builds with
    // attachment sync only.
    std::unique_ptr<meetingsync::AttachmentFiles> attachments;
    std::unique_ptr<support::TimerHandle> uploadTimer;
    std::shared_ptr<std::function<void(std::chrono::milliseconds)>> uploadLoop;

    // Removes orphan folders once, uploads 20 s after launch and every 600 s after that.
    void startAttachments(std::shared_ptr<storage::AppDatabase> database, const QString& root,
                          support::Clock& clock);

    static SyncSetup make(keltoui::ZenthState& zenth, std::shared_ptr<storage::AppDatabase> database,
                          const QString& databasePath, std::function<bool()> recordingActive);
};

} // namespace app
