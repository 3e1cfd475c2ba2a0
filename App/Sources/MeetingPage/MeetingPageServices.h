#pragma once

#include "App/Sources/MirrorWriter.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <memory>

namespace app {

// What every stored meeting page shares: the library, the mirror writer and the clock. The
// application installs them once at start-up, before the first page is shown.
struct MeetingPageServices {
    std::shared_ptr<storage::AppDatabase> database;
    MirrorWriter* mirror = nullptr;
    support::Clock* clock = &support::Clock::system();

    static void install(const MeetingPageServices& services);
    static const MeetingPageServices& installed();
};

} // namespace app
