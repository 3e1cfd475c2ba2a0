#include "App/Sources/MeetingSections/MeetingSectionsServices.h"

namespace app {

namespace {
MeetingSectionsServices& current() {
    static MeetingSectionsServices services;
    return services;
}
} // namespace

void MeetingSectionsServices::install(const MeetingSectionsServices& services) {
    current() = services;
}

const MeetingSectionsServices& MeetingSectionsServices::installed() {
    return current();
}

} // namespace app
