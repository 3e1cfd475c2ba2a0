#pragma once

#include "Support/Clock.h"

namespace app {

class LibraryModel;

// What the history page reads: the main window's central state (with the library in it) and the
// clock of "today". The application installs them once at start-up, before the page is shown.
// Main thread.
struct HistoryServices {
    LibraryModel* library = nullptr;
    support::Clock* clock = &support::Clock::system();

    static void install(const HistoryServices& services);
    static const HistoryServices& installed();
};

} // namespace app
