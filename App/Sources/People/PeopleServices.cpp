/*
 * Keeps one process-wide PeopleServices value that install() overwrites and installed() hands out
 * by reference, with the defaults until then.
 */
#include "App/Sources/People/PeopleServices.h"

namespace app {

namespace {
PeopleServices& installedPeopleServices() {
    static PeopleServices services;
    return services;
}
} // namespace

void PeopleServices::install(const PeopleServices& services) {
    installedPeopleServices() = services;
}

const PeopleServices& PeopleServices::installed() {
    return installedPeopleServices();
}

} // namespace app
