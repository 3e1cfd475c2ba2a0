#include "LaunchAtLoginState.h"

#include <QCoreApplication>

namespace keltoui {

LaunchAtLoginState::LaunchAtLoginState(QObject* parent) : QObject(parent) {
    if (LoginItemService* service = LoginItemService::shared()) status_ = service->status();
}

bool LaunchAtLoginState::on() const {
    return status_ == LoginItemService::Status::enabled ||
           status_ == LoginItemService::Status::requiresApproval;
}

void LaunchAtLoginState::set(bool on) {
    LoginItemService* service = LoginItemService::shared();
    if (!service) return;
    const std::optional<QString> failure = on ? service->registerItem() : service->unregisterItem();
    if (failure)
        error_ = QCoreApplication::translate("KeltoUI", "Konnte nicht geändert werden: ") + *failure;
    else
        error_.clear();
    status_ = service->status();
    emit changed();
}

void LaunchAtLoginState::openLoginItems() {
    if (LoginItemService* service = LoginItemService::shared()) service->openSystemSettings();
}

} // namespace keltoui
