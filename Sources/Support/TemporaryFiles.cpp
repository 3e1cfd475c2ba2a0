#include "TemporaryFiles.h"

#include "FileDescriptors.h"
#include "FileSync.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file system without flock() support answers with one of these; it has no locks to take then.
bool locksUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

} // namespace

bool TemporaryNames::matches(const QByteArray& name) const {
    if (name.size() != prefix.size() + shape.size() || !name.startsWith(prefix)) return false;
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const char c = name[prefix.size() + i];
        if (shape[i] == 'X' ? !isLetterOrDigit(c) : c != shape[i]) return false;
    }
    return true;
}

QByteArray TemporaryNames::make() const {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = prefix + shape;
    for (qsizetype i = 0; i < shape.size(); ++i)
        if (shape[i] == 'X') name[prefix.size() + i] = letters[QRandomGenerator::global()->bounded(62)];
    return name;
}

std::optional<TemporaryFile> TemporaryFile::create(const QString& folder, const TemporaryNames& names) {
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray path = base + names.make();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        // A cleaner may have found the name between open() and flock(): it then holds the lock or
        // has removed the name already, and the file is lost to us either way.
        struct stat info {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !locksUnsupported(errno)) {
            ::close(fd);
            continue;
        }
        if (::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        ::fchmod(fd, 0600); // whatever the umask took away
        return TemporaryFile(fd, std::move(path));
    }
    errno = EEXIST;
    return std::nullopt;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), moved_(other.moved_) {}

TemporaryFile::~TemporaryFile() {
    if (fd_ < 0) return;
    if (!moved_) ::unlink(path_.constData()); // still locked: the name is ours
    ::close(fd_);
}

bool TemporaryFile::writeAndSync(const QByteArray& bytes) {
    return writeAll(fd_, bytes) && syncFile(fd_);
}

bool TemporaryFile::replace(const QString& target) {
    if (::rename(path_.constData(), QFile::encodeName(target).constData()) != 0) return false;
    moved_ = true;
    return true;
}

bool TemporaryFile::moveToNew(const QString& target) {
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        moved_ = true;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;

    // File systems without that flag (NFS, SMB): a new hard link also fails on a taken name.
    if (::link(path_.constData(), to.constData()) == 0) {
        ::unlink(path_.constData());
        moved_ = true;
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;

    // Neither (some FUSE mounts): the name is checked right before the rename.
    struct stat info {};
    if (::lstat(to.constData(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return replace(target);
}

int removeStaleTemporaries(const QString& folder, const TemporaryNames& names) {
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    QList<QByteArray> found;
    const int listingFd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr) {
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (names.matches(name)) found.append(name);
        }
        ::closedir(listing);
    } else if (listingFd >= 0) {
        ::close(listingFd);
    }

    int removed = 0;
    for (const QByteArray& name : std::as_const(found)) {
        struct stat seen {
        }, opened{}, now{};
        if (::fstatat(dir, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
            continue;
        const int fd =
            ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        // Removed only while we hold its lock and the name still names the file we locked.
        if (::fstat(fd, &opened) == 0 && sameFile(seen, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened) &&
            ::unlinkat(dir, name.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::close(dir);
    return removed;
}

} // namespace support
