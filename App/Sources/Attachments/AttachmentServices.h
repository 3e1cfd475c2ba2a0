#pragma once

#include <QStringList>
#include <functional>

namespace app {
class LibraryModel;
}

namespace attachments {

class MeetingAttachments;
class MeetingChats;

// What the attachment and chat views read: the application's one attachments model and chat
// store, the main window's central state (contacts, scope names, links), the file import for
// audio dropped on a meeting, and the private temporary folder for dropped data. The application
// installs them once at start-up. Main thread.
struct AttachmentServices {
    MeetingAttachments* attachments = nullptr;
    MeetingChats* chats = nullptr;
    app::LibraryModel* library = nullptr;
    std::function<void(const QStringList& paths)> importAudio;
    std::function<QString()> temporaryFolder;

    static void install(const AttachmentServices& services);
    static const AttachmentServices& installed();
};

} // namespace attachments
