/*
 * Checks the export of a CAF track to WAV at three depths: the header bytes, the copied samples,
 * and how sox reads the result. The tests write tracks with CAFWriter or by hand, export them, and
 * compare the WAV with the samples they started from. The file side is covered too: permissions,
 * replacing a target, a missing source, and temporary files that last as long as their
 * TemporaryWAV object.
 */
#include "BatchTranscription/WAVExport.h"

#include "AudioCapture/CAFWriter.h"
#include "BatchTranscription/BatchFailure.h"
#include "PrivateRuntime.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace batchtranscription;

// The marker keeps a file that cannot be opened apart from an empty one, so a missing export
// cannot pass for an export without bytes.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
// failed stat gives 0, which matches none of the expected modes.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Does no bounds check: the four bytes from at on must lie within bytes, so callers check the size
// first.
quint32 le32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// A CAF track as the recorder writes it, its samples counting up from -1000 in steps of 7.
std::vector<std::int16_t> writeTrack(const QString& path, int frames, bool finished) {
    std::vector<std::int16_t> samples(frames);
    // Long tracks leave the 16-bit range: at i = 4824 the value is 32768, which the cast wraps to
    // -32768. The samples thus cover loud and negative values as well.
    for (int i = 0; i < frames; ++i)
        samples[i] = static_cast<std::int16_t>(-1000 + 7 * i);
    audiocapture::CAFWriter writer(path);
    writer.append(samples);
    // Without finish() the track keeps the form it has during a recording, with its data size
    // still open.
    if (finished) writer.finish();
    return samples;
}

// The file's samples as sox decodes them: 16-bit signed little-endian, one channel.
QByteArray soxSamples(const QString& path) {
    return testsupport::run("sox",
                            {path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-c", "1", "-"})
        .out;
}

TEST(WAVExportTest, HeaderDescribes16kHzMono16Bit) {
    const QByteArray header = WAVExport::header(100);
    ASSERT_EQ(header.size(), 44);
    // The RIFF size counts what follows it: 100 bytes of audio and 36 of header make 136, or 0x88.
    // The length 8 is given because the literal contains zero bytes and would otherwise end at the
    // first.
    EXPECT_EQ(header.left(8), QByteArray("RIFF\x88\x00\x00\x00", 8));
    EXPECT_EQ(header.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(header, 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 20), 1); // integer PCM
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 22), 1); // mono
    EXPECT_EQ(le32(header, 24), 16000u);
    // Bytes per second: 16000 frames of 2 bytes.
    EXPECT_EQ(le32(header, 28), 32000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 32), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 34), 16);
    EXPECT_EQ(header.mid(36, 4), "data");
    EXPECT_EQ(le32(header, 40), 100u);
    // At the limit the RIFF size, audio plus 36, is exactly the largest 32-bit value; one more
    // byte would wrap it.
    EXPECT_EQ(le32(WAVExport::header(WAVExport::maxAudioBytes), 4), 4'294'967'295u);
}

TEST(WAVExportTest, CopiesTheSamplesBehindTheCAFHeader) {
    // An odd last byte is half a sample and is left out, so 3 bytes export as 2. Durations round
    // down: 32'032 bytes are 16'016 frames, or 1001 ms, and a single frame counts as 0 ms.
    const struct {
        int audioBytes;
        int exported;
        qint64 durationMs;
    } table[] = {{0, 0, 0}, {3, 2, 0}, {32'001, 32'000, 1000}, {32'033, 32'032, 1001}};
    testsupport::TempDir dir;
    for (const auto& row : table) {
        SCOPED_TRACE(row.audioBytes);
        // The pattern repeats only after 256 bytes, so a copy that starts a few bytes off does not
        // match.
        QByteArray audio(row.audioBytes, '\0');
        for (int i = 0; i < audio.size(); ++i)
            audio[i] = static_cast<char>(i * 31 + 5);
        // The header is the same in each row while the audio differs, so the exported length must
        // come from the bytes in the file.
        testsupport::writeFile(dir.file("track.caf"), audiocapture::CAFWriter::header(std::nullopt) + audio);
        EXPECT_EQ(WAVExport::exportCAF(dir.file("track.caf"), dir.file("track.wav")), row.durationMs);
        const QByteArray wav = contents(dir.file("track.wav"));
        ASSERT_EQ(wav.size(), 44 + row.exported);
        EXPECT_EQ(le32(wav, 4), quint32(36 + row.exported));
        EXPECT_EQ(le32(wav, 40), quint32(row.exported));
        EXPECT_EQ(wav.mid(44), audio.left(row.exported));
        EXPECT_EQ(modeOf(dir.file("track.wav")), 0600u);
    }
}

TEST(WAVExportTest, SoxReadsTheSameSamplesFromTrackAndExport) {
    testsupport::TempDir dir;
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "finished track" : "track still being recorded");
        const auto samples = writeTrack(dir.file("mic.caf"), 9'000, finished);
        // 9000 frames at 16 per millisecond are 562.5 ms, rounded down.
        EXPECT_EQ(WAVExport::exportCAF(dir.file("mic.caf"), dir.file("mic.wav")), 562); // 9000 / 16
        const QString info = testsupport::run("soxi", {"-t", dir.file("mic.wav")}).out.trimmed() + ' ' +
                             testsupport::run("soxi", {"-r", dir.file("mic.wav")}).out.trimmed() + ' ' +
                             testsupport::run("soxi", {"-c", dir.file("mic.wav")}).out.trimmed() + ' ' +
                             testsupport::run("soxi", {"-b", dir.file("mic.wav")}).out.trimmed() + ' ' +
                             testsupport::run("soxi", {"-s", dir.file("mic.wav")}).out.trimmed();
        EXPECT_EQ(info, "wav 16000 1 16 9000");
        const QByteArray exported = soxSamples(dir.file("mic.wav"));
        // libsndfile reads no CAF whose data size is still open: the oracle reads a repaired copy.
        QFile::remove(dir.file("copy.caf"));
        // QFile::copy refuses to overwrite, so the copy from the previous round has to be removed
        // first.
        ASSERT_TRUE(QFile::copy(dir.file("mic.caf"), dir.file("copy.caf")));
        if (!finished) {
            // repair changes the file it is given, so it works on the copy and leaves mic.caf open
            // as exported. It returns the number of frames it found.
            ASSERT_EQ(audiocapture::CAFWriter::repair(dir.file("copy.caf")), 9'000);
        }
        EXPECT_EQ(exported, soxSamples(dir.file("copy.caf")));
        EXPECT_EQ(exported,
                  QByteArray(reinterpret_cast<const char*>(samples.data()), 2 * int(samples.size())));
    }
}

TEST(WAVExportTest, ReplacesAnExistingFileAndLeavesItWhenTheSourceIsMissing) {
    testsupport::TempDir dir;
    writeTrack(dir.file("a.caf"), 16, true);
    testsupport::writeFile(dir.file("out.wav"), "old contents");
    WAVExport::exportCAF(dir.file("a.caf"), dir.file("out.wav"));
    // 16 frames make 32 bytes behind the header; nothing of the old contents may remain.
    EXPECT_EQ(contents(dir.file("out.wav")).size(), 44 + 32);

    const QByteArray before = contents(dir.file("out.wav"));
    try {
        WAVExport::exportCAF(dir.file("missing.caf"), dir.file("out.wav"));
        // Reached only if the export did not throw, which would otherwise let the test pass
        // without checking any error.
        ADD_FAILURE() << "no error";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::read);
        EXPECT_EQ(error.error(), ENOENT);
    }
    EXPECT_EQ(contents(dir.file("out.wav")), before);
    // No temporary file stays beside the target either way.
    EXPECT_EQ(testsupport::entries(dir.path()), (QStringList{"a.caf", "out.wav"}));
}

TEST(WAVExportTest, TemporaryWAVLivesInThePrivateFolderUntilItIsDropped) {
    batchtest::PrivateRuntime runtime;
    testsupport::TempDir dir;
    const auto samples = writeTrack(dir.file("system.caf"), 1'600, true);
    QString path;
    {
        // The inner block sets the lifetime: the file exists while wav does and is removed when
        // the block ends. The path is copied out so that it can be checked afterwards.
        const TemporaryWAV wav = WAVExport::exportTemporary(dir.file("system.caf"));
        path = wav.path();
        EXPECT_EQ(QFileInfo(path).path(), runtime.temporaryFolder());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("veskara-"));
        EXPECT_TRUE(path.endsWith(".wav"));
        EXPECT_EQ(modeOf(path), 0600u);
        // The folder is closed to other users as well as the file.
        EXPECT_EQ(modeOf(runtime.temporaryFolder()), 0700u);
        EXPECT_EQ(wav.durationMs(), 100);
        EXPECT_EQ(contents(path).mid(44),
                  QByteArray(reinterpret_cast<const char*>(samples.data()), 2 * int(samples.size())));
        // Two exports never share a name.
        const TemporaryWAV other = WAVExport::exportTemporary(dir.file("system.caf"));
        // Both exports are alive at this point, so the second must not reuse or replace the file
        // of the first.
        EXPECT_NE(other.path(), path);
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

} // namespace
