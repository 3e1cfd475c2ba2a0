#include "LoginItemService.h"

namespace keltoui {

namespace {
LoginItemService* sharedService = nullptr;
}

LoginItemService* LoginItemService::shared() {
    return sharedService;
}

void LoginItemService::setShared(LoginItemService* service) {
    sharedService = service;
}

} // namespace keltoui
