#include "SyncSetup.h"

#include "App/Sources/Startup/AppFolders.h"
#include "KeltoUI/Account/ZenthState.h"
#include "MeetingSync/MeetingSync.h"
#include "Storage/Database/AppDatabase.h"
#include "ZenthAccess/HalvorexAPI.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QUuid>
#include <sys/stat.h>

namespace app {

namespace {

// The device lives on the application thread; the client asks for it from its worker.
zenthaccess::DeviceIdentity identityOnMainThread() {
    auto device = zenthaccess::ZenthDevice::shared();
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) return device->identity();
    std::optional<zenthaccess::DeviceIdentity> identity;
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                identity = device->identity();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
    return *identity;
}

// The file and its inode: a library made anew at the same place starts its pull from 0.
QString libraryTag(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return path;
    return QString::number(quint64(info.st_ino));
}

} // namespace

SyncSetup SyncSetup::make(keltoui::ZenthState& zenth, std::shared_ptr<storage::AppDatabase> database,
                          const QString& databasePath, std::function<bool()> recordingActive) {
    SyncSetup setup;
    setup.account = std::make_unique<keltoui::ZenthSyncAccount>(zenth);
    keltoui::SyncController::Parts parts;
    parts.identity = identityOnMainThread;
    parts.secrets = std::make_shared<syncing::KeychainSyncSecretStore>();
    parts.base = zenthaccess::HalvorexAPI::base();
    auto& transport = zenthaccess::NetworkTransport::shared();
    parts.send = syncing::SyncClient::blockingSend(transport.sender(), &transport);
    parts.scope = syncing::SyncClient::defaultScope();
    parts.libraryAvailable = database != nullptr;
    parts.library = database ? libraryTag(databasePath) : QString();
    parts.parkedFile = keltoui::SyncController::parkedFile(parts.scope);
    parts.defaults = keltoui::ZenthState::sharedDefaults();
    parts.deviceName = [] { return zenthaccess::ZenthDevice::shared()->name(); };
    const QString node = QUuid::createUuid().toString(QUuid::WithoutBraces).left(6);
    if (database) parts.syncClock = meetingsync::MeetingSync::makeClock(*database, node);
    auto clock = parts.syncClock;
    const bool attachments = AppFolders::attachmentSync();
    setup.controller = std::make_unique<keltoui::SyncController>(
        setup.account.get(),
        [database, clock, attachments](keltoui::SyncController::Stamp, keltoui::SyncController::Space space) {
            if (!database) return std::vector<std::shared_ptr<syncing::SyncStore>>{};
            return meetingsync::MeetingSync::stores(database, meetingsync::MeetingSync::tickFrom(clock), attachments,
                                                    std::move(space));
        },
        std::move(recordingActive), std::move(parts));
    if (!database) return setup;

    keltoui::SyncController* controller = setup.controller.get();
    // The own contact takes the account-wide id before anything is sent.
    controller->beforeFirstSync = [database](const QString& licenseId) {
        try {
            database->adoptSelfContactId(meetingsync::MeetingSync::selfContactId(licenseId));
        } catch (const std::exception&) {
        }
    };
    QPointer<keltoui::SyncController> weak(controller);
    setup.observation = database->observeSyncedChanges([weak] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [weak] { if (weak) weak->changed(); }, Qt::QueuedConnection);
    });
    controller->start();
    return setup;
}

void SyncSetup::startAttachments(std::shared_ptr<storage::AppDatabase> database, const QString& root,
                                 support::Clock& clock) {
    keltoui::SyncController* controller = this->controller.get();
    const bool enabled = AppFolders::attachmentSync();
    attachments = std::make_unique<meetingsync::AttachmentFiles>(
        std::move(database), root,
        [controller, enabled]() -> std::shared_ptr<syncing::SyncClient> {
            return enabled && controller ? controller->files() : nullptr;
        });
    attachments->removeOrphans();
    auto* files = attachments.get();
    auto* timer = &uploadTimer;
    auto* wall = &clock;
    // Each run schedules the next; the handle lives with this setup.
    std::shared_ptr<std::function<void(std::chrono::milliseconds)>> next =
        std::make_shared<std::function<void(std::chrono::milliseconds)>>();
    *next = [files, timer, wall, weak = std::weak_ptr(next)](std::chrono::milliseconds delay) {
        *timer = wall->schedule(delay, files, [files, weak] {
            files->uploadPending();
            if (auto again = weak.lock()) (*again)(std::chrono::seconds(600));
        });
    };
    uploadLoop = next;
    (*next)(std::chrono::seconds(20));
}

} // namespace app
