/*
 * Keeps one process-wide set of service pointers, created on first use with both null; installing
 * overwrites it in place, so references handed out earlier see the new pointers.
 */
#include "App/Sources/IntegrationSettings/IntegrationServices.h"

namespace integrationsettings {

namespace {
IntegrationServices& instance() {
    static IntegrationServices services;
    return services;
}
} // namespace

void IntegrationServices::install(const IntegrationServices& services) {
    instance() = services;
}

const IntegrationServices& IntegrationServices::installed() {
    return instance();
}

} // namespace integrationsettings
