#include "PrivateFiles.h"

#include "AudioCaptureError.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audiocapture::privatefiles {

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void makeFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString partial;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        partial += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(partial);
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) continue;
        throw AudioCaptureError(AudioCaptureError::Kind::storeFailed,
                                QStringLiteral("%1: %2").arg(partial, errorText(errno)));
    }
    struct stat info {};
    if (::stat(QFile::encodeName(clean).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw AudioCaptureError(AudioCaptureError::Kind::storeFailed, clean);
}

void writeAtomically(const QString& path, const QByteArray& data) {
    const auto fail = [&](int error) {
        throw AudioCaptureError(AudioCaptureError::Kind::storeFailed,
                                QStringLiteral("%1: %2").arg(path, errorText(error)));
    };
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) fail(errno);
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.constData());
            fail(error);
        }
        written += n;
    }
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno; // closed also when the sync failed
    if (synced != 0 || closed != 0) {
        ::unlink(temporary.constData());
        fail(synced != 0 ? synced : closed);
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(error);
    }
}

} // namespace audiocapture::privatefiles
