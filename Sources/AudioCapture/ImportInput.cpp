#include "ImportInput.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace audiocapture {

QString avText(int code) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

namespace {

// The descriptor, closed when the check refuses it.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// Nothing a file names is opened: no playlist entry, no file of a list, no address.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

} // namespace

ImportInput::ImportInput(const QString& path) : path_(path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) throw AudioImport::Failure::unreadable(avText(AVERROR(errno)));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) throw AudioImport::Failure::unreadable(avText(AVERROR(errno)));
    if (!S_ISREG(info.st_mode)) throw AudioImport::Failure::notRegularFile();
    // A regular file's reads never wait; the flag was only for the open.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);

    // The type by name and content, from this descriptor, as a drop's files are judged.
    QFile device;
    if (!device.open(file.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw AudioImport::Failure::unreadable(device.errorString());
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(QFileInfo(path).fileName(), &device);
    device.close();
    if (!AudioImport::conforms(type)) throw AudioImport::Failure::notMedia();
    if (::lseek(file.fd, 0, SEEK_SET) != 0) throw AudioImport::Failure::unreadable(avText(AVERROR(errno)));
    size_ = info.st_size;
    fd_ = file.release();
}

ImportInput::~ImportInput() {
    if (format_) avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) ::close(fd_);
}

int ImportInput::read(void* opaque, unsigned char* buffer, int size) {
    auto* input = static_cast<ImportInput*>(opaque);
    if (input->stopped()) return AVERROR_EXIT;
    for (;;) {
        const ssize_t got = ::read(input->fd_, buffer, static_cast<size_t>(size));
        if (got > 0) return static_cast<int>(got);
        if (got == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

std::int64_t ImportInput::seek(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<ImportInput*>(opaque);
    if (whence & AVSEEK_SIZE) return input->size_;
    const off_t at = ::lseek(input->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

int ImportInput::interrupted(void* opaque) {
    return static_cast<ImportInput*>(opaque)->stopped() ? 1 : 0;
}

AVFormatContext* ImportInput::demuxer(std::stop_token stop) {
    if (format_) return format_;
    stop_ = std::move(stop);
    constexpr int bufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    if (buffer) io_ = avio_alloc_context(buffer, bufferSize, 0, this, &ImportInput::read, nullptr, &ImportInput::seek);
    if (!io_) {
        av_free(buffer);
        throw AudioImport::Failure::unreadable(avText(AVERROR(ENOMEM)));
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format) throw AudioImport::Failure::unreadable(avText(AVERROR(ENOMEM)));
    format->pb = io_;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = {&ImportInput::interrupted, this};
    format->io_open = &refuseOpen;
    // The path only names the file for the format's guess by its extension; it is not opened.
    const int result = avformat_open_input(&format, QFile::encodeName(path_).constData(), nullptr, nullptr);
    if (result < 0) {
        if (stopped()) throw AudioImport::Failure::cancelled();
        throw AudioImport::Failure::unreadable(avText(result));
    }
    format_ = format;
    return format_;
}

} // namespace audiocapture
