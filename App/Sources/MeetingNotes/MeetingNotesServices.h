#pragma once

#include "Storage/Database/AppDatabase.h"

#include <QPointer>
#include <memory>

namespace app {
class LibraryModel;
class RecorderController;
} // namespace app

namespace meetingnotes {

// What the organiser and the notes editor take from the application: the library, the main
// window's central state (structure and contacts) and the recorder whose draft a live page files.
// Installed once at start-up before the first page is shown (tests install their own). Main thread.
struct MeetingNotesServices {
    std::shared_ptr<storage::AppDatabase> database;
    app::LibraryModel* library = nullptr;
    app::RecorderController* recorder = nullptr;

    static void install(const MeetingNotesServices& services);
    static const MeetingNotesServices& installed();
};

// The German text a view shows for a failed library call.
QString describe(const std::exception& error);

} // namespace meetingnotes
