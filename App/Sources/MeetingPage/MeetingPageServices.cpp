/*
 * Holds one process-wide set of services, which `install` overwrites whole, so references from
 * `installed` see the new values.
 */
#include "App/Sources/MeetingPage/MeetingPageServices.h"

namespace app {

namespace {
MeetingPageServices& current() {
    static MeetingPageServices services;
    return services;
}
} // namespace

void MeetingPageServices::install(const MeetingPageServices& services) { current() = services; }

const MeetingPageServices& MeetingPageServices::installed() { return current(); }

} // namespace app
