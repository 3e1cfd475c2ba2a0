#include "PrivateFiles.h"

#include "AudioCaptureError.h"
#include "Support/FileSync.h"
#include "Support/SystemErrorText.h"
#include "Support/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace audiocapture::privatefiles {

QString errorText(int error) {
    return support::systemErrorText(error);
}

void makeFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString partial;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        partial += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(partial);
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) continue;
        const int error = errno;
        throw AudioCaptureError(AudioCaptureError::Kind::storeFailed,
                                QStringLiteral("%1: %2").arg(partial, errorText(error)), error);
    }
    struct stat info {};
    if (::stat(QFile::encodeName(clean).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw AudioCaptureError(AudioCaptureError::Kind::storeFailed, clean);
}

void writeAtomically(const QString& path, const QByteArray& data) {
    const auto fail = [&](int error) {
        throw AudioCaptureError(AudioCaptureError::Kind::storeFailed,
                                QStringLiteral("%1: %2").arg(path, errorText(error)), error);
    };
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // The names mkostemp() gave them in earlier releases. What killed writes left is removed here,
    // when the folder is next written.
    const support::TemporaryNames names{QFile::encodeName(info.fileName()) + '.', "XXXXXX"};
    support::removeStaleTemporaries(folder, names);
    std::optional<support::TemporaryFile> temporary = support::TemporaryFile::create(folder, names);
    if (!temporary) fail(errno);
    if (!temporary->writeAndSync(data) || !temporary->replace(path)) fail(errno);
    // The new name, too, must survive a power cut.
    if (!support::syncFolder(folder)) fail(errno);
}

} // namespace audiocapture::privatefiles
