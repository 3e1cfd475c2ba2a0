/*
 * Keeps one process-wide copy of the services: install() overwrites it, and installed() returns a
 * reference to that same object.
 */
#include "App/Sources/History/HistoryServices.h"

namespace app {

namespace {
HistoryServices& historyServicesInstance() {
    static HistoryServices services;
    return services;
}
} // namespace

void HistoryServices::install(const HistoryServices& services) {
    historyServicesInstance() = services;
}

const HistoryServices& HistoryServices::installed() {
    return historyServicesInstance();
}

} // namespace app
