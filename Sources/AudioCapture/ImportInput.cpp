#include "ImportInput.h"
#include "ImportReason.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

extern "C" {
#include <libavutil/error.h> // the error codes only; nothing of FFmpeg is called here
}

namespace audiocapture {

namespace {

// The descriptor, closed when the check refuses it.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

} // namespace

ImportInput::ImportInput(const QString& path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) throw AudioImport::Failure::unreadable(importReason(AVERROR(errno)));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) throw AudioImport::Failure::unreadable(importReason(AVERROR(errno)));
    if (!S_ISREG(info.st_mode)) throw AudioImport::Failure::notRegularFile();
    // A regular file's reads never wait; the flag was only for the open.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);

    // The type by name and content, from this descriptor, as a drop's files are judged.
    QFile device;
    if (!device.open(file.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw AudioImport::Failure::unreadable(importReason(AVERROR(EIO)));
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(QFileInfo(path).fileName(), &device);
    device.close();
    if (!AudioImport::conforms(type)) throw AudioImport::Failure::notMedia();
    if (::lseek(file.fd, 0, SEEK_SET) != 0) throw AudioImport::Failure::unreadable(importReason(AVERROR(errno)));
    size_ = info.st_size;
    fd_ = file.release();
}

ImportInput::~ImportInput() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace audiocapture
