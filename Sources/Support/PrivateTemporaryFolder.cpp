/*
 * Picks a folder for temporary files and makes sure it is a real one, owned by this user and
 * closed to others. The environment variable alone decides the place: when the folder under it
 * cannot be had, the cache location is not tried instead. Failures are reported through errno.
 */
#include "PrivateTemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

// Opens the folder at `path` without following a link in its last component, making it (0700)
// when missing; its parents are made the same way when `withParents`.
bool ensureOwnFolder(const QString& path, bool withParents) {
    // Makes the parents only: for "/home/a/.cache/tmp" that is "/home", "/home/a" and
    // "/home/a/.cache", where EEXIST is the normal answer.
    if (withParents) {
        QString partial;
        const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            partial += QLatin1Char('/') + parts.at(i);
            if (::mkdir(QFile::encodeName(partial).constData(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST does not tell what is there. Checking through the open descriptor ties owner and mode
    // to the very folder opened, even if the path changes meanwhile.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        error = EPERM;
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        error = errno;
    ::close(fd);
    // close may overwrite errno, so the saved error is put back after it.
    errno = error;
    return error == 0;
}

} // namespace

std::optional<QString> privateTemporaryFolder() {
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    errno = 0;
    if (runtime.startsWith(QLatin1Char('/'))) {
        const QString folder = QDir::cleanPath(runtime) + QStringLiteral("/veskara");
        return ensureOwnFolder(folder, false) ? std::optional<QString>(folder) : std::nullopt;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    const QString folder = QDir::cleanPath(cache) + QStringLiteral("/tmp");
    return ensureOwnFolder(folder, true) ? std::optional<QString>(folder) : std::nullopt;
}

} // namespace support
