/*
 * Pins the track file format from two sides: exact header bytes, and what separate audio tools
 * read back from files the writer made. Tests write known samples into a temporary folder, then
 * compare length, rate and content. Sizes follow one rule throughout: 68 header bytes plus two per
 * mono 16-bit frame. The crash case leaves a writer unfinished, damages the file's tail and
 * expects the frame count to be recovered from the file size.
 */
#include "AudioCapture/CAFWriter.h"

#include "AudioCapture/AudioCaptureError.h"
#include "AudioTools.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

using namespace audiocapture;

namespace {

class CAFWriterTest : public ::testing::Test {
protected:
    // A skip raised here keeps the test body from running, so even the pure header test needs both
    // tools installed.
    void SetUp() override {
        if (const QString tool = audiotest::missing({"ffprobe", "ffmpeg"}); !tool.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed (./dev test installs it)";
    }
    testsupport::TempDir dir;
};

// Values wrap around 16 bits: index 5966 gives 32762, index 5967 gives -32767. The step of 7 is
// odd, so no value repeats within 65536 samples and a dropped or shifted sample shows up in a
// comparison.
std::vector<std::int16_t> ramp(int count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 7 - 9000);
    return samples;
}

} // namespace

TEST_F(CAFWriterTest, WritesTheFixedHeaderByteForByte) {
    // caff v1 | desc 32: 16000.0, lpcm, flags 2, 2 bytes/packet, 1 frame/packet, 1 channel, 16 bits |
    // data size -1 | edit count 0
    const QByteArray expected = QByteArray::fromHex("63616666"
                                                    "0001"
                                                    "0000"
                                                    "64657363"
                                                    "0000000000000020"
                                                    "40cf400000000000"
                                                    "6c70636d"
                                                    "00000002"
                                                    "00000002"
                                                    "00000001"
                                                    "00000001"
                                                    "00000010"
                                                    "64617461"
                                                    "ffffffffffffffff"
                                                    "00000000");
    EXPECT_EQ(CAFWriter::header(std::nullopt), expected);
    // 8 bytes of file header, 44 of desc chunk, 12 of data chunk header and 4 of edit count.
    EXPECT_EQ(CAFWriter::header(std::nullopt).size(), 68);
    EXPECT_EQ(CAFWriter::header(10).mid(56, 8), QByteArray::fromHex("0000000000000018")); // 2·10 + 4
}

TEST_F(CAFWriterTest, AFinishedTrackReadsBackInAnIndependentReader) {
    const QString path = dir.file("mic.caf");
    const auto samples = ramp(24000);
    CAFWriter writer(path);
    writer.append(samples);
    writer.appendSilence(8000);
    // Silence counts as frames: 24000 + 8000.
    EXPECT_EQ(writer.finish(), 32000);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 68 + 2 * 32000);

    const auto probe = audiotest::probe(path);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->codec, "pcm_s16le");
    EXPECT_EQ(probe->sampleRate, 16000);
    EXPECT_EQ(probe->channels, 1);
    EXPECT_NEAR(probe->duration, 2.0, 1e-3);
    const auto decoded = audiotest::decode(path);
    // Must stop the test on a mismatch, since the next two checks index up to 24000 samples in.
    ASSERT_EQ(decoded.size(), 32000u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), decoded.begin()));
    EXPECT_TRUE(std::all_of(decoded.begin() + 24000, decoded.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(CAFWriterTest, ATrackCutOffByACrashIsReadableAndRepairedFromItsSize) {
    const QString path = dir.file("system.caf");
    const auto samples = ramp(16000);
    {
        // The inner scope destroys the writer before the file is read; destruction must not finish
        // the track.
        CAFWriter writer(path);
        writer.append(samples); // never finished: the data size stays -1
    }
    // While the size says "still recording", readers take the samples up to the end of the file.
    EXPECT_EQ(audiotest::decode(path).size(), 16000u);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\x01", 1); // half a sample written when the process died
    file.close();

    EXPECT_EQ(CAFWriter::repair(path), 16000);
    // The odd byte is cut: 32069 bytes become 32068, which is 16000 whole frames.
    EXPECT_EQ(QFileInfo(path).size(), 68 + 32000);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 64 bytes reach through the data size, here 32004, and stop before the edit count.
    EXPECT_EQ(file.read(64), CAFWriter::header(16000).left(64));
    file.close();
    const auto probe = audiotest::probe(path);
    ASSERT_TRUE(probe);
    EXPECT_NEAR(probe->duration, 1.0, 1e-3);

    EXPECT_FALSE(CAFWriter::repair(dir.file("missing.caf")));
}

TEST_F(CAFWriterTest, AFileThatCannotBeCreatedThrowsAGermanError) {
    try {
        CAFWriter writer(dir.file("no/such/folder/mic.caf"));
        FAIL() << "no error";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.kind, AudioCaptureError::Kind::trackFile);
        // Only the prefix is fixed; the text after the colon may vary.
        EXPECT_TRUE(error.description().startsWith("Die Tonspur lässt sich nicht schreiben: "));
    }
}
