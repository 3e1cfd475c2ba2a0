#include "Storage/Reports/SafeFileRemoval.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

std::optional<QByteArray> canonical(const QByteArray& path) {
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) return std::nullopt;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// Whole path components: "/a/b/x" and "/a/b" are inside "/a/b", "/a/b-alt" is not.
bool isInside(const QByteArray& candidate, const QByteArray& folder) {
    if (candidate == folder) return true;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    return candidate.startsWith(prefix);
}

// The path the open descriptor really names now, whatever was renamed since it was resolved.
std::optional<QByteArray> pathOf(int fd) {
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    if (n <= 0 || n >= ssize_t(sizeof buffer)) return std::nullopt;
    return QByteArray(buffer, int(n));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool removeFileInside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(path) || path.endsWith(QLatin1Char('/'))) return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);

    const std::optional<QByteArray> root = canonical(QFile::encodeName(folder));
    const std::optional<QByteArray> directory = canonical(QFile::encodeName(parent));
    if (!root || !directory || !isInside(*directory, *root)) return false;

    // Work on the opened folder from here on, so that a folder swapped for a symlink after the
    // check cannot redirect the deletion.
    const Descriptor dir(::open(directory->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return false;
    const std::optional<QByteArray> opened = pathOf(dir.get());
    if (!opened || !isInside(*opened, *root)) return false;

    const QByteArray entry = QFile::encodeName(name);
    struct stat info {};
    if (::fstatat(dir.get(), entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Without AT_REMOVEDIR unlinkat never removes a directory; a symlink put in place meanwhile
    // would lose only itself, never its target.
    return ::unlinkat(dir.get(), entry.constData(), 0) == 0;
}

} // namespace storage
