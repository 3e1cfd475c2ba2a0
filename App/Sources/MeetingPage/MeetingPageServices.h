#pragma once

#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <memory>

namespace delivery {
class DeliveryCenter;
}

namespace app {

class LibraryModel;
class RemoteMCP;
class SpeakerSeparation;
class TranscriptionSettings;

// What every stored meeting page shares: the library, the mirror writer, the clock, the summary
// runner, the separation, the settings and the main window's central state. The application
// installs them once at start-up, before the first page is shown.
struct MeetingPageServices {
    std::shared_ptr<storage::AppDatabase> database;
    MirrorWriter* mirror = nullptr;
    support::Clock* clock = &support::Clock::system();
    // The summary runner, for the summary's regenerate menu; none: the menu is not offered.
    Summaries* summaries = nullptr;
    // The speaker separation, for the transcript column's status and its retry.
    SpeakerSeparation* separation = nullptr;
    // The settings the share menu reads when it acts (the follow-up mail's form of address).
    TranscriptionSettings* settings = nullptr;
    // Where app links lead (meetings, people, transcript lines) and the people the Markdown view
    // links; none: links do nothing and mentions stay unresolved.
    LibraryModel* library = nullptr;
    // The delivery centre, for the share menu's "An Integrationen senden"; none: not offered.
    delivery::DeliveryCenter* delivery = nullptr;
    // Remote access, for the share menu's switch; none: the switch is not offered.
    RemoteMCP* remote = nullptr;

    static void install(const MeetingPageServices& services);
    static const MeetingPageServices& installed();
};

} // namespace app
