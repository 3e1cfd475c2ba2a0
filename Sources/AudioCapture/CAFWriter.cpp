/*
 * Writes 16-bit mono samples into a CAF file that stays recoverable if the program dies midway.
 * The constructor writes a header whose data size is marked unknown, append() adds samples behind
 * it, and finish() puts in the real size, syncs and closes. frames_ counts only buffers written
 * whole, and both the rollback after a failed write and the final size are computed from it. A
 * file that never reached finish() can be given a correct size by repair(), which goes by the
 * file's length.
 */
#include "CAFWriter.h"

#include "AudioCaptureError.h"
#include "PrivateFiles.h"
#include "Support/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audiocapture {

namespace {

void put32(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void put64(QByteArray& out, std::uint64_t value) {
    char bytes[8];
    qToBigEndian(value, bytes);
    out.append(bytes, 8);
}

AudioCaptureError fileError(const QString& path, int error) {
    return AudioCaptureError(AudioCaptureError::Kind::trackFile,
                             QStringLiteral("%1: %2").arg(path, privatefiles::errorText(error)), error);
}

// pwrite leaves the descriptor's file position alone, so patching the header does not disturb
// appending. A short write counts as failure.
bool writeAt(int fd, const QByteArray& bytes, off_t offset) {
    return ::pwrite(fd, bytes.constData(), static_cast<size_t>(bytes.size()), offset) == bytes.size();
}

QByteArray dataSize(std::optional<std::int64_t> frames) {
    QByteArray out;
    // The chunk size covers the 4-byte edit count as well as 2 bytes per frame: 16000 frames give
    // 32004. All bits set is -1, CAF's mark for a size not yet known, allowed for the data chunk
    // when it is last in the file.
    put64(out, frames ? static_cast<std::uint64_t>(2 * *frames + 4) : ~std::uint64_t{0});
    return out;
}

} // namespace

// The fields add up to 68 bytes: 8 for the file header, 12 + 32 for the description chunk, 12 for
// the data chunk's type and size, and 4 for the edit count. dataSizeOffset and headerSize have to
// agree with this layout, as finish() and repair() patch and truncate by them.
QByteArray CAFWriter::header(std::optional<std::int64_t> frames) {
    QByteArray out;
    out.append("caff", 4);
    out.append('\0').append('\1'); // version 1
    out.append('\0').append('\0'); // flags
    out.append("desc", 4);
    put64(out, 32);
    double rate = sampleRate;
    std::uint64_t rateBits = 0;
    // CAF stores the rate as a big-endian double, so its bit pattern is copied into an integer
    // that put64 can swap.
    std::memcpy(&rateBits, &rate, sizeof rate);
    put64(out, rateBits);
    out.append("lpcm", 4);
    put32(out, 2); // little-endian samples
    put32(out, 2); // bytes per packet
    put32(out, 1); // frames per packet
    put32(out, 1); // channels
    put32(out, 16);
    out.append("data", 4);
    out.append(dataSize(frames));
    put32(out, 0); // edit count
    return out;
}

CAFWriter::CAFWriter(const QString& path) : path_(path) {
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link.
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                 0600);
    if (fd_ < 0) throw fileError(path_, errno);
    ::fchmod(fd_, 0600); // an existing file keeps its mode otherwise
    const QByteArray bytes = header(std::nullopt);
    try {
        writeAll(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // A file whose name a power cut took would leave its later syncs worthless.
        if (!support::syncFile(fd_) || !support::syncFolder(QFileInfo(path_).absolutePath()))
            throw fileError(path_, errno);
        // The duplicate refers to the same open file, so sync() and finish() still work after
        // writeAll() has had to close fd_.
        syncFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (syncFd_ < 0) throw fileError(path_, errno);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        // writeAll() may already have closed it and set it to -1.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        throw;
    }
}

CAFWriter::~CAFWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (syncFd_ >= 0) ::close(syncFd_);
}

void CAFWriter::sync() {
    if (syncFd_ < 0) throw fileError(path_, EBADF);
    if (!support::syncFile(syncFd_, support::SyncDepth::data)) throw fileError(path_, errno);
}

void CAFWriter::writeAll(const char* data, std::size_t size) {
    if (fd_ < 0) throw fileError(path_, EBADF);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd_, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            // What a full disk took in part is cut off again, so that a later append (once there
            // is space) continues right after the last whole buffer.
            if (written > 0) {
                // With 1000 whole frames counted, the file is cut to headerSize + 2000 bytes. The
                // seek is needed too, since ftruncate does not move the write position and the
                // next append would otherwise leave a gap.
                const off_t end = headerSize + 2 * static_cast<off_t>(frames_);
                if (::ftruncate(fd_, end) != 0 || ::lseek(fd_, end, SEEK_SET) != end) {
                    ::close(fd_);
                    fd_ = -1;
                }
            }
            throw fileError(path_, error);
        }
        written += static_cast<std::size_t>(n);
    }
}

void CAFWriter::append(std::span<const std::int16_t> samples) {
    if (samples.empty()) return;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        writeAll(reinterpret_cast<const char*>(samples.data()), samples.size_bytes());
    } else {
        std::vector<std::int16_t> little(samples.size());
        qToLittleEndian<std::int16_t>(samples.data(), static_cast<qsizetype>(samples.size()), little.data());
        writeAll(reinterpret_cast<const char*>(little.data()), samples.size_bytes());
    }
    // Counted only after the whole buffer is written; if writeAll() throws, the count still
    // describes the intact part.
    frames_ += static_cast<std::int64_t>(samples.size());
}

void CAFWriter::appendSilence(std::int64_t frames) {
    static const std::vector<std::int16_t> zeros(4096, 0);
    while (frames > 0) {
        // Goes out in blocks of at most 4096 frames: 10000 become 4096, 4096 and 1808. Zero or a
        // negative count writes nothing.
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(frames, 4096));
        append(std::span(zeros.data(), count));
        frames -= static_cast<std::int64_t>(count);
    }
}

// A second call finds syncFd_ at -1 and just returns the frame count.
std::int64_t CAFWriter::finish() {
    if (syncFd_ >= 0) {
        // An append that failed may have closed the writing descriptor; this one still reaches the file.
        const int fd = fd_ >= 0 ? fd_ : syncFd_;
        const bool patched = writeAt(fd, dataSize(frames_), dataSizeOffset);
        // errno is saved after the step that failed, because the later close calls may overwrite
        // it.
        int error = errno;
        const bool synced = patched && support::syncFile(fd);
        if (patched && !synced) error = errno;
        if (fd_ >= 0) ::close(fd_);
        const bool closed = ::close(syncFd_) == 0;
        if (!closed && synced) error = errno;
        fd_ = -1;
        syncFd_ = -1;
        if (!patched || !synced || !closed) throw fileError(path_, error);
    }
    return frames_;
}

// Returns the number of frames kept, or nothing if the file cannot be opened, is not a regular
// file, or cannot be changed or synced.
std::optional<std::int64_t> CAFWriter::repair(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::int64_t> frames;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size < headerSize) {
            // Too short to hold even the header, so it becomes a valid track of 0 frames.
            if (::ftruncate(fd, 0) == 0 && writeAt(fd, header(0), 0)) frames = 0;
        } else {
            // The division drops half a sample at the end: 5 bytes after the header give 2 frames,
            // and the file is cut to 4.
            const std::int64_t count = (info.st_size - headerSize) / 2;
            if (::ftruncate(fd, headerSize + 2 * count) == 0 && writeAt(fd, dataSize(count), dataSizeOffset))
                frames = count;
        }
        // Whoever is told the track was recovered may rely on it.
        if (frames && !support::syncFile(fd)) frames.reset();
    }
    ::close(fd);
    return frames;
}

} // namespace audiocapture
