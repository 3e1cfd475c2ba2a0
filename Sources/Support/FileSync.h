#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Every sync of a file we keep goes through here, so that what reaches the disk in which order can
// be watched (the kernel's own order is not visible to a test without a power cut).
namespace support {

enum class SyncDepth {
    data, // the contents and what is needed to read them back (the size), not the times
    full,
};

// fdatasync / fsync, tried again on EINTR. False with errno set.
bool syncFile(int fd, SyncDepth depth = SyncDepth::full);
// Syncs the folder itself, so that names created, renamed or removed in it survive a power cut.
// False with errno set.
bool syncFolder(const QString& path);

// Told after every successful sync, on the syncing thread, with the synced file's path (read from
// the descriptor) and how deep; none to stop. Process-wide, for tests.
using SyncObserver = std::function<void(const QByteArray& path, SyncDepth depth)>;
void setSyncObserver(SyncObserver observer);

} // namespace support
