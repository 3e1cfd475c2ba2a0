#include "FileSync.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace support {

namespace {

std::mutex observerMutex;
SyncObserver observer;
std::atomic<bool> observed{false};

void tell(int fd, SyncDepth depth) {
    if (!observed.load(std::memory_order_acquire)) return;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char path[PATH_MAX];
    const ssize_t size = ::readlink(link.c_str(), path, sizeof path);
    const QByteArray name = size > 0 ? QByteArray(path, static_cast<qsizetype>(size)) : QByteArray();
    std::lock_guard lock(observerMutex);
    if (observer) observer(name, depth);
}

} // namespace

bool syncFile(int fd, SyncDepth depth) {
    int result = 0;
    do {
        result = depth == SyncDepth::data ? ::fdatasync(fd) : ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return false;
    tell(fd, depth);
    return true;
}

bool syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = syncFile(fd, SyncDepth::full);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

void setSyncObserver(SyncObserver next) {
    std::lock_guard lock(observerMutex);
    observer = std::move(next);
    observed.store(static_cast<bool>(observer), std::memory_order_release);
}

} // namespace support
