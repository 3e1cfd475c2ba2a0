#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <memory>

class QUndoStack;

namespace app {

class LibraryModel;

// What the sections of a stored meeting's page share: the library, the main window's central
// state (contacts, app links, the people page), the window's undo stack and the clock. The
// application installs them once at start-up, before the first page is shown. Main thread.
struct MeetingSectionsServices {
    std::shared_ptr<storage::AppDatabase> database;
    LibraryModel* library = nullptr;
    QUndoStack* undo = nullptr;
    support::Clock* clock = &support::Clock::system();

    static void install(const MeetingSectionsServices& services);
    static const MeetingSectionsServices& installed();
};

} // namespace app
