#pragma once

#include "Support/TemporaryFiles.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace batchtranscription {

// A WAV file in the private temporary folder, made for one use: a new name there ("veskara-",
// random letters and digits, ".wav"), 0600 from creation. The file is removed when the object is
// destroyed, however its user ends; while it exists it is locked, so no clean-up removes it.
class TemporaryWAV {
public:
    TemporaryWAV(support::TemporaryFile file, qint64 durationMs)
        : file_(std::move(file)), durationMs_(durationMs) {}

    QString path() const;
    qint64 durationMs() const { return durationMs_; }

private:
    support::TemporaryFile file_;
    qint64 durationMs_;
};

// Copies a recorded track out of its CAF file into a WAV file for transcription: the samples
// unchanged (everything from byte 68 to the current end of the file, a last odd byte dropped),
// behind a 44-byte header that always says 16 kHz, 16-bit, mono. The CAF header is never read,
// so a track still being recorded exports what it holds so far. Blocking; any thread.
namespace WAVExport {

// The RIFF size field's limit.
inline constexpr qint64 maxAudioBytes = 4'294'967'295LL - 36;
// The longest audio such a file holds, in ms (32 bytes a millisecond): no time in a transcript of
// it can lie beyond.
inline constexpr qint64 maxDurationMs = maxAudioBytes / 32;

// The 44 header bytes for `audioBytes` bytes of samples (0 to maxAudioBytes).
QByteArray header(qint64 audioBytes);

// Writes the WAV file at `to` in one step (a new file there, or one that replaces what is there;
// 0600), and returns the audio's duration in whole milliseconds. Throws AudioFileError (read,
// write, or tooLong beyond maxAudioBytes); nothing changes at `to` then.
qint64 exportCAF(const QString& caf, const QString& to);

// Writes the WAV file as a TemporaryWAV in the private temporary folder. Throws AudioFileError.
TemporaryWAV exportTemporary(const QString& caf);

} // namespace WAVExport
} // namespace batchtranscription
