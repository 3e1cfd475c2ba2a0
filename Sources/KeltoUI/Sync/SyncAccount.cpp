#include "KeltoUI/Sync/SyncAccount.h"

#include "KeltoUI/Account/ZenthState.h"

namespace keltoui {

ZenthSyncAccount::ZenthSyncAccount(ZenthState& zenth, QObject* parent) : SyncAccount(parent), zenth_(zenth) {
    connect(&zenth, &ZenthState::zenthCredentialChanged, this, &SyncAccount::changed);
    connect(&zenth, &ZenthState::licenseChanged, this, &SyncAccount::changed);
    connect(&zenth, &ZenthState::loadingChanged, this, &SyncAccount::changed);
}

std::optional<QString> ZenthSyncAccount::credential() const {
    return zenth_.zenthCredential();
}

std::optional<QString> ZenthSyncAccount::licenseId() const {
    return zenth_.license() ? zenth_.license()->lid() : std::nullopt;
}

bool ZenthSyncAccount::loading() const {
    return zenth_.loading();
}

} // namespace keltoui
