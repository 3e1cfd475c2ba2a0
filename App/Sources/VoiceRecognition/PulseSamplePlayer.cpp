#include "App/Sources/VoiceRecognition/PulseSamplePlayer.h"

#include "BatchTranscription/BatchFailure.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <unistd.h>
#include <vector>

namespace app {

namespace {

constexpr qint64 headerBytes = 68;
constexpr int rate = 16000;
constexpr qint64 bytesPerSecond = rate * 2;
constexpr std::size_t pieceBytes = bytesPerSecond / 10;

} // namespace

struct PulseSamplePlayer::Shared {
    int fd = -1;
    std::atomic<bool> stopping{false};
    ~Shared() {
        if (fd >= 0) ::close(fd);
    }
};

PulseSamplePlayer::PulseSamplePlayer(const QString& file) : shared_(std::make_shared<Shared>()) {
    shared_->fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (shared_->fd < 0)
        throw batchtranscription::AudioFileError(batchtranscription::AudioFileError::Kind::read, errno);
}

PulseSamplePlayer::~PulseSamplePlayer() {
    stop();
}

void PulseSamplePlayer::play(double seconds) {
    stop();
    shared_->stopping = false;
    const qint64 frame = seconds > 0 ? static_cast<qint64>(std::llround(seconds * rate)) : 0;
    thread_ = std::thread([shared = shared_, offset = headerBytes + frame * 2]() mutable {
        const pa_sample_spec format{PA_SAMPLE_S16LE, rate, 1};
        // A short target buffer, so that a stop cuts the sound off soon.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(bytesPerSecond / 5);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        pa_simple* stream = pa_simple_new(nullptr, "veskara", PA_STREAM_PLAYBACK, nullptr, "Stimmprobe",
                                          &format, nullptr, &attr, &error);
        if (!stream) return;
        std::vector<char> piece(pieceBytes);
        bool failed = false;
        while (!shared->stopping) {
            const ssize_t read = ::pread(shared->fd, piece.data(), piece.size(), offset);
            if (read <= 0) break;
            const std::size_t whole = static_cast<std::size_t>(read) & ~std::size_t{1};
            if (whole == 0) break;
            if (pa_simple_write(stream, piece.data(), whole, &error) < 0) {
                failed = true;
                break;
            }
            offset += static_cast<qint64>(whole);
        }
        if (shared->stopping || failed)
            pa_simple_flush(stream, &error);
        else
            pa_simple_drain(stream, &error);
        pa_simple_free(stream);
    });
}

void PulseSamplePlayer::stop() {
    shared_->stopping = true;
    if (thread_.joinable()) thread_.join();
}

} // namespace app
