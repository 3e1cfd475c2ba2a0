/*
 * Works out the application's paths and clears leftovers from its temporary folder. The folders
 * are derived from the data, Documents and temporary locations, each computed on first use and
 * then kept for the process. The clean-up works through open descriptors rather than paths, so a
 * folder replaced by a link meanwhile does not redirect it.
 */
#include "App/Sources/Startup/AppFolders.h"

#include "Storage/Database/AppDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VESKARA_ATTACHMENT_SYNC
#define VESKARA_ATTACHMENT_SYNC "YES"
#endif

namespace app {

namespace {

const char formerFallbackName[] = "veskara-fallback-recordings";

// Removes the entry `name` of the open folder `parent`: a folder through its own descriptor, opened
// without following a link, its contents first; anything else (a link too) is unlinked.
bool removeAt(int parent, const char* name) {
    // Describes the entry itself, so a link to a folder is no folder here and is unlinked below.
    struct stat info {};
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(parent, name, 0) == 0;
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    // On success the listing owns the descriptor and closedir closes it; only after a failure must
    // it be closed by hand.
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return false;
    }
    while (dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // The result is not needed: an entry that stays keeps the folder from being empty, so the
        // final unlinkat fails and the caller gets false.
        removeAt(::dirfd(listing), entry->d_name);
    }
    ::closedir(listing);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace

QString AppFolders::dataDirectory() {
    static const QString folder = QFileInfo(storage::AppDatabase::defaultURL()).absolutePath();
    return folder;
}

QString AppFolders::databaseFile() {
    return QDir(dataDirectory()).filePath(QStringLiteral("veskara.sqlite"));
}

QString AppFolders::recordingsRoot() {
    return QDir(dataDirectory()).filePath(QStringLiteral("Recordings"));
}

QString AppFolders::attachmentsRoot() {
    return QDir(dataDirectory()).filePath(QStringLiteral("Attachments"));
}

QString AppFolders::markdownDirectory() {
    static const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                      .filePath(QStringLiteral("veskara"));
    return folder;
}

QString AppFolders::temporaryDirectory() {
    static const QString folder = [] {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // An unset, empty or relative value falls through to the cache location. With
        // /run/user/1000 the result is /run/user/1000/veskara.
        if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
            return QDir(runtime).filePath(QStringLiteral("veskara"));
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
            .filePath(QStringLiteral("veskara/tmp"));
    }();
    return folder;
}

QString AppFolders::formerFallbackRecordings() {
    return QDir(temporaryDirectory()).filePath(QString::fromLatin1(formerFallbackName));
}

bool AppFolders::attachmentSyncFrom(const char* value) {
    // A null value, "yes" and "YES " all give false.
    return value && std::strcmp(value, "YES") == 0;
}

bool AppFolders::attachmentSync() {
    static const bool on = attachmentSyncFrom(VESKARA_ATTACHMENT_SYNC);
    return on;
}

int AppFolders::removeTemporaryLeftovers(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? temporaryDirectory() : folder);
    // The folder itself must be a real folder of this user, not a link to somewhere else.
    const int root = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0) return 0;
    struct stat info {};
    // Asked of the open descriptor, so the answer holds for the very folder listed below. Any
    // right for group or others rules it out: 0700 passes, while 0750 leaves 0050 and ends with 0.
    if (::fstat(root, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0) {
        ::close(root);
        return 0;
    }
    DIR* listing = ::fdopendir(root);
    if (!listing) {
        ::close(root);
        return 0;
    }
    int removed = 0;
    while (dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        // Either mark is enough: "veskara-a" and "b.multipart" go, "Veskara-a" stays.
        if (!name.startsWith("veskara-") && !name.endsWith(".multipart")) continue;
        // This name begins with "veskara-" too, so without the exception its recordings would be
        // deleted.
        if (name == formerFallbackName) continue;
        // Counts top-level entries: a folder with ten files adds one, and an entry that could not
        // be removed adds nothing.
        if (removeAt(::dirfd(listing), entry->d_name)) ++removed;
    }
    ::closedir(listing);
    return removed;
}

} // namespace app
