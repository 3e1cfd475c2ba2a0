#include "UpdateFeedBridge.h"

#include "AppUpdater.h"
#include "ZenthAccess/Base64URL.h"

namespace keltoui {

UpdateFeedBridge::UpdateFeedBridge(AppUpdater& owner) : QObject(&owner), owner_(&owner) {
    const AppUpdater::Parts& parts = owner.parts();
    UpdateController::Parts controllerParts;
    controllerParts.send = parts.fetch;
    controllerParts.feedURL = [this] { return feedURLString(); };
    controllerParts.installedBuild = parts.installed.value_or(AppUpdater::installedBuild());
    controllerParts.publicKey = parts.publicKey;
    controllerParts.folder = parts.downloadFolder;
    controllerParts.open = parts.open;
    controllerParts.allowLoopback = parts.allowLoopback;
    controller_ = new UpdateController(std::move(controllerParts), this);
    controller_->setAutomaticallyChecksForUpdates(false);
    controller_->setAutomaticallyDownloadsUpdates(false);
}

std::optional<QString> UpdateFeedBridge::feedURLString() const {
    if (!owner_) return std::nullopt;
    return AppUpdates::appcastURL(owner_->app(), AppUpdater::platform, owner_->base())
        .toString(QUrl::FullyEncoded);
}

void UpdateFeedBridge::checkForUpdates() {
    if (owner_)
        if (const std::optional<QString> credential = owner_->credential())
            controller_->setHttpHeaders(
                {{"Authorization", zenthaccess::ZenthCredential::authorization(*credential).toUtf8()}},
                owner_->base());
    controller_->checkForUpdates();
}

} // namespace keltoui
