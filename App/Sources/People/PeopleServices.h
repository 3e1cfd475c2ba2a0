#pragma once

#include "Support/Clock.h"

namespace app {

class LibraryModel;
class VoiceRecognition;

// What the people views share: the main window's central state (database, people list, library
// structure, selection) and voice recognition. The application installs them once at start-up,
// before the first page is shown; a view given a library of its own uses that one. Main thread.
struct PeopleServices {
    LibraryModel* library = nullptr;
    VoiceRecognition* voices = nullptr;
    support::Clock* clock = &support::Clock::system();

    static void install(const PeopleServices& services);
    static const PeopleServices& installed();
};

} // namespace app
