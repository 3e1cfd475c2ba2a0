/*
 * Names the application for QSettings and makes its INI file private before QSettings writes it.
 * The names come first, because QSettings() builds its path from them; setUp() then hands that
 * path to prepareFile(). That works from the topmost folder down to the file and stops at the
 * first step that fails, logging the path with errno's text.
 */
#include "Storage/Database/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "veskara.settings")

void warn(const char* what, const QString& path, int error) {
    qCWarning(lcSettings, "%s: %s (%s)", what, qUtf8Printable(path), std::strerror(error));
}

} // namespace

void AppSettings::setNames() {
    QCoreApplication::setOrganizationName(organizationName);
    QCoreApplication::setApplicationName(applicationName);
}

void AppSettings::setUp() {
    setNames();
    prepareFile(QSettings().fileName());
}

bool AppSettings::prepareFile(const QString& path) {
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    QString current;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        // EEXIST passes, so folders that are already there keep their mode here; only the last one
        // is tightened below.
        if (::mkdir(QFile::encodeName(current).constData(), 0700) == 0 || errno == EEXIST) continue;
        warn("settings folder not created", current, errno);
        return false;
    }
    // Made by an earlier start with the umask's mode, or shared with the sibling application.
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        warn("settings folder not made private", folder, errno);
        return false;
    }
    // Not through a link: a file that is not ours to change keeps its mode.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        warn("settings file not created", path, errno);
        return false;
    }
    // From here on the descriptor is used, not the path, so the file that is checked is also the
    // one that is changed.
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // The mask keeps the setuid, setgid and sticky bits in the comparison: 0644 or 04600 is reset,
    // 0600 needs no call.
    if (ok && (info.st_mode & 07777) != 0600) ok = ::fchmod(fd, 0600) == 0;
    if (!ok) warn("settings file not made private", path, errno);
    ::close(fd);
    return ok;
}

} // namespace storage
