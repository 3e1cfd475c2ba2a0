#pragma once

#include "App/Sources/AfterMeeting/Summaries.h"
#include "App/Sources/MirrorWriter.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <memory>

namespace app {

class SpeakerSeparation;

// What every stored meeting page shares: the library, the mirror writer, the clock and the summary
// runner. The
// application installs them once at start-up, before the first page is shown.
struct MeetingPageServices {
    std::shared_ptr<storage::AppDatabase> database;
    MirrorWriter* mirror = nullptr;
    support::Clock* clock = &support::Clock::system();
    // The summary runner, for the summary's regenerate menu; none: the menu is not offered.
    Summaries* summaries = nullptr;
    // The speaker separation, for the transcript column's status and its retry.
    SpeakerSeparation* separation = nullptr;

    static void install(const MeetingPageServices& services);
    static const MeetingPageServices& installed();
};

} // namespace app
