#include "WAVExport.h"

#include "BatchTranscription/BatchFailure.h"
#include "Support/FileDescriptors.h"
#include "Support/PrivateTemporaryFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace batchtranscription {

namespace {

constexpr qint64 cafHeaderSize = 68;

void appendLE32(QByteArray& bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendLE16(QByteArray& bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

// The samples of the track: from byte 68 to the end of the file as it is now, even in length.
QByteArray readSamples(const QString& caf) {
    const int fd = ::open(QFile::encodeName(caf).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw AudioFileError(AudioFileError::Kind::read, errno);
    QByteArray samples;
    int error = 0;
    bool tooLong = false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || ::lseek(fd, cafHeaderSize, SEEK_SET) < 0) {
        error = errno;
    } else if (info.st_size - cafHeaderSize > WAVExport::maxAudioBytes + 1) {
        tooLong = true;
    } else {
        samples.reserve(std::max<qint64>(info.st_size - cafHeaderSize, 0));
        // The capture side may still append while we read; what is there now is taken.
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                break;
            }
            if (got == 0) break;
            if (samples.size() + got > WAVExport::maxAudioBytes + 1) {
                tooLong = true;
                break;
            }
            samples.append(buffer, got);
        }
    }
    ::close(fd);
    if (error) throw AudioFileError(AudioFileError::Kind::read, error);
    if (tooLong) throw AudioFileError(AudioFileError::Kind::tooLong);
    samples.truncate(samples.size() & ~qsizetype(1));
    if (samples.size() > WAVExport::maxAudioBytes) throw AudioFileError(AudioFileError::Kind::tooLong);
    return samples;
}

qint64 durationMs(qint64 audioBytes) {
    return audioBytes / 2 * 1000 / 16000;
}

void writeInto(support::TemporaryFile& file, const QByteArray& samples) {
    if (!support::writeAll(file.fd(), WAVExport::header(samples.size())) ||
        !support::writeAll(file.fd(), samples))
        throw AudioFileError(AudioFileError::Kind::write, errno);
}

} // namespace

QString TemporaryWAV::path() const {
    return QFile::decodeName(file_.path());
}

namespace WAVExport {

QByteArray header(qint64 audioBytes) {
    const auto size = static_cast<quint32>(audioBytes);
    QByteArray bytes;
    bytes.reserve(44);
    bytes.append("RIFF");
    appendLE32(bytes, size + 36);
    bytes.append("WAVE");
    bytes.append("fmt ");
    appendLE32(bytes, 16);
    appendLE16(bytes, 1);     // integer PCM
    appendLE16(bytes, 1);     // channels
    appendLE32(bytes, 16000); // samples per second
    appendLE32(bytes, 32000); // bytes per second
    appendLE16(bytes, 2);     // bytes per frame
    appendLE16(bytes, 16);    // bits per sample
    bytes.append("data");
    appendLE32(bytes, size);
    return bytes;
}

qint64 exportCAF(const QString& caf, const QString& to) {
    const QByteArray samples = readSamples(caf);
    const QFileInfo target(to);
    const QString folder = target.absolutePath();
    // Beside the target, so the final rename stays within one file system.
    const support::TemporaryNames names{'.' + QFile::encodeName(target.fileName()) + '.', "XXXXXX"};
    support::removeStaleTemporaries(folder, names);
    auto file = support::TemporaryFile::create(folder, names);
    if (!file) throw AudioFileError(AudioFileError::Kind::write, errno);
    writeInto(*file, samples);
    if (!file->replace(to)) throw AudioFileError(AudioFileError::Kind::write, errno);
    return durationMs(samples.size());
}

TemporaryWAV exportTemporary(const QString& caf) {
    const QByteArray samples = readSamples(caf);
    const auto folder = support::privateTemporaryFolder();
    if (!folder) throw AudioFileError(AudioFileError::Kind::write, errno);
    auto file = support::TemporaryFile::create(*folder, {"veskara-", "XXXXXXXXXXXXXXXX.wav"});
    if (!file) throw AudioFileError(AudioFileError::Kind::write, errno);
    writeInto(*file, samples);
    return TemporaryWAV(std::move(*file), durationMs(samples.size()));
}

} // namespace WAVExport
} // namespace batchtranscription
