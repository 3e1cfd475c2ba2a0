#pragma once

#include "AudioCapture/AudioImport.h"

#include <QString>

namespace audiocapture {

// A file to import, opened and checked: our own descriptor, opened without blocking and checked to
// be a regular audio or video file. The decoder reads this descriptor only; the path is not opened
// again, so a file swapped for a pipe after the check is never read. Internal to AudioImport.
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
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    qint64 size_ = 0;
};

} // namespace audiocapture
