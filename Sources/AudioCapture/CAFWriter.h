#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace audiocapture {

// One recorded track as a CAF file: a fixed 68-byte header (all numbers big-endian: "caff" version 1;
// "desc" of 32 bytes: 16 kHz, "lpcm", little-endian flag, 2 bytes per packet, 1 frame per packet,
// 1 channel, 16 bits; "data" with size -1 while recording; edit count 0), then the samples as signed
// 16-bit little-endian mono values up to the end of the file. Finishing patches the data size to
// 2 × frames + 4, so a file cut off by a crash stays readable and can be repaired from its size.
// The file and its name are on the disk from creation, and everything with finish(); sync() puts
// what was appended there meanwhile.
// Not thread-safe: one writer per track, used by one thread at a time, but for sync().
class CAFWriter {
public:
    static constexpr int headerSize = 68;
    static constexpr int sampleRate = 16000;
    static constexpr int dataSizeOffset = 56;

    // Creates (or empties) the file at `path`, mode 0600, writes the header and syncs file and folder.
    // Throws AudioCaptureError(trackFile).
    explicit CAFWriter(const QString& path);
    ~CAFWriter(); // closes without patching: the file stays as after a crash
    CAFWriter(const CAFWriter&) = delete;
    CAFWriter& operator=(const CAFWriter&) = delete;

    // Appends samples / silent frames. Throws AudioCaptureError(trackFile).
    void append(std::span<const std::int16_t> samples);
    void appendSilence(std::int64_t frames);

    std::int64_t frames() const { return frames_; }
    const QString& path() const { return path_; }

    // Puts what was appended so far on the disk (fdatasync). May run on another thread while
    // append() runs, never alongside finish() or the destructor. Throws AudioCaptureError(trackFile).
    void sync();

    // Patches the data size, syncs and closes the file; returns the frame count. Later calls return
    // it again. Throws AudioCaptureError(trackFile).
    std::int64_t finish();

    // The 68 header bytes; without a frame count the data size is -1 (still recording).
    static QByteArray header(std::optional<std::int64_t> frames);

    // Repairs a track file left by an interrupted recording: (size - 68) / 2 frames, a stray odd byte
    // cut off, the data size patched (a file shorter than its header gets a fresh header). Returns the
    // frame count, or nothing when the file is missing or cannot be repaired (or synced). Never
    // follows a symlink.
    static std::optional<std::int64_t> repair(const QString& path);

private:
    void writeAll(const char* data, std::size_t size);

    QString path_;
    int fd_ = -1;
    int syncFd_ = -1; // the same file for sync(), which a failing append never closes
    std::int64_t frames_ = 0;
};

} // namespace audiocapture
