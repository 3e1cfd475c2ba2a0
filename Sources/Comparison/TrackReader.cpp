/*
 * Reads a whole track file into memory through POSIX calls and decodes what follows the header.
 * Failures leave as ComparisonError, and the descriptor is closed on each way out.
 */
#include "TrackReader.h"

#include "Comparison/ComparisonError.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace comparison::TrackReader {

namespace {
constexpr qint64 trackHeaderBytes = 68;
}

std::vector<std::int16_t> samples(const QString& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat can turn it away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw ComparisonError(ComparisonError::Kind::readFailed, path, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) throw ComparisonError(ComparisonError::Kind::readFailed, path, errno);
    if (!S_ISREG(info.st_mode)) throw ComparisonError(ComparisonError::Kind::notARegularFile, path);

    // Read to the end rather than trusting st_size: a track still being written grows.
    std::vector<char> bytes;
    // The size is only a hint that saves reallocations; the loop below decides how much is read.
    bytes.reserve(size_t(std::max<off_t>(info.st_size, 0)));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR) continue;
            throw ComparisonError(ComparisonError::Kind::readFailed, path, errno);
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }

    if (qint64(bytes.size()) <= trackHeaderBytes) return {};
    // A file of 73 bytes leaves 5 after the header, which make 2 samples.
    const size_t count = (bytes.size() - size_t(trackHeaderBytes)) / 2;
    std::vector<std::int16_t> out(count);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + trackHeaderBytes;
    // Joining the bytes by hand gives the same result on any host byte order: 0x34, 0x12 become
    // 0x1234, and 0xFF, 0xFF become -1.
    for (size_t i = 0; i < count; ++i)
        out[i] = std::int16_t(std::uint16_t(data[2 * i]) | std::uint16_t(data[2 * i + 1]) << 8);
    return out;
}

} // namespace comparison::TrackReader
