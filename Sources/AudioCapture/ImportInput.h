#pragma once

#include "AudioCapture/AudioImport.h"

#include <QString>
#include <cstdint>
#include <stop_token>

struct AVFormatContext;
struct AVIOContext;

namespace audiocapture {

// A file to import, opened for FFmpeg: our own descriptor, opened without blocking and checked to
// be a regular audio or video file, which FFmpeg reads through callbacks. The path is not opened
// again, so a file swapped for a pipe after the check is never read, and FFmpeg opens nothing
// else (a playlist's or list's entries are refused). Internal to AudioImport; one thread.
class ImportInput {
public:
    // Opens and checks `path`. Throws AudioImport::Failure: unreadable (it cannot be opened),
    // notRegularFile, notMedia.
    explicit ImportInput(const QString& path);
    ~ImportInput();
    ImportInput(const ImportInput&) = delete;
    ImportInput& operator=(const ImportInput&) = delete;

    // The file's size in bytes when it was checked.
    qint64 size() const { return size_; }

    // FFmpeg's demuxer over the file (owned here; its header read, no stream information yet).
    // Once `stop` is requested every further read fails, and AudioImport::Failure::cancelled is
    // what the caller throws. Throws AudioImport::Failure (unreadable, cancelled).
    AVFormatContext* demuxer(std::stop_token stop = {});
    bool stopped() const { return stop_.stop_requested(); }

private:
    static int read(void* opaque, unsigned char* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
    static int interrupted(void* opaque);

    QString path_;
    int fd_ = -1;
    qint64 size_ = 0;
    std::stop_token stop_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// FFmpeg's own text for an error code, the detail of a failure.
QString avText(int code);

} // namespace audiocapture
