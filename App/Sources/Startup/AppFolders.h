#pragma once

#include <QString>

namespace app {

// The application's folders and its one build-time switch, fixed at launch; computing them never
// touches the disk (each folder is created by the first one who writes into it).
struct AppFolders {
    AppFolders() = delete;

    // The folder of the library file: ~/.local/share/veskara.
    static QString dataDirectory();
    // The library file in the data folder.
    static QString databaseFile();
    static QString recordingsRoot();
    static QString attachmentsRoot();
    // The Markdown mirror's root: the user's Documents folder + "veskara".
    static QString markdownDirectory();
    // The private temporary folder: $XDG_RUNTIME_DIR/veskara, else the cache location + "/tmp".
    static QString temporaryDirectory();
    // Whether attachments take part in sync: VESKARA_ATTACHMENT_SYNC is the text "YES" (exactly),
    // which it is unless the build sets something else.
    static bool attachmentSync();
    static bool attachmentSyncFrom(const char* value);

    // The recordings folder an earlier version recorded into while its library lived in memory,
    // in the private temporary folder; the start takes its sessions into recordingsRoot().
    static QString formerFallbackRecordings();

    // Removes what a killed earlier run left in `folder` (the private temporary folder unless
    // given): entries whose names begin with "veskara-" (case-sensitive) or end with ".multipart",
    // files and folders with their contents, but never formerFallbackRecordings(), which holds
    // recordings. Links are removed as links, never followed; a `folder`
    // that is itself a link, or not ours alone, is left untouched. Never fails; returns how many
    // entries went.
    static int removeTemporaryLeftovers(const QString& folder = {});
};

} // namespace app
