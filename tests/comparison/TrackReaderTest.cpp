/*
 * Checks that the track reader turns a CAF track file into the right 16-bit samples. Tracks are
 * made with the real CAFWriter, finished or cut short, and compared with the tone that went in; a
 * finished one is also compared with what sox reads. Hand-made byte strings then cover the edges
 * around the header length and odd sizes. The last test expects errors for a FIFO, a folder and a
 * missing file, two of them through failureKind().
 */
#include "Comparison/TrackReader.h"

#include "AudioCapture/CAFWriter.h"
#include "Comparison/ComparisonError.h"
#include "TestSupport.h"

#include <QFile>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <sys/stat.h>

using comparison::ComparisonError;
using comparison::TrackReader::samples;

namespace {

// Spreads values over the whole 16-bit range: sample 0 is -32768, sample 1 is -24849, and sample 9
// has wrapped round to -27033. Since 7919 is odd, no value repeats within 65536 samples, so a lost
// or shifted sample breaks the comparison.
std::vector<std::int16_t> testTone(int count) {
    std::vector<std::int16_t> tone(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) tone[size_t(i)] = std::int16_t((i * 7919) % 65536 - 32768);
    return tone;
}

// What libsndfile (through sox's CAF reader) finds in a track file, as raw little-endian samples.
std::vector<std::int16_t> samplesBySox(const QString& path) {
    const auto result = testsupport::run(QStringLiteral("sox"), {"-t", "caf", path, "-t", "raw", "-e", "signed",
                                                                  "-b", "16", "-L", "-"});
    // Two bytes make one sample. If sox printed nothing, the vector is empty and the comparison in
    // the test fails.
    std::vector<std::int16_t> out(size_t(result.out.size() / 2));
    std::memcpy(out.data(), result.out.constData(), out.size() * 2);
    return out;
}

ComparisonError::Kind failureKind(const QString& path) {
    try {
        samples(path);
    } catch (const ComparisonError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error for " << path.toStdString();
    // Reached only when nothing was thrown. The failure is already recorded, and this kind is one
    // that no caller here expects.
    return ComparisonError::Kind::encodingFailed;
}

} // namespace

TEST(TrackReaderTest, GivesTheSamplesLibsndfileReadsFromARecordedTrack) {
    testsupport::TempDir dir;
    const QString path = dir.file("mic.caf");
    // One sample count that is not a round number, so a reader working in fixed blocks must also
    // deliver a partly filled last one.
    const auto tone = testTone(16'000 + 15);
    {
        audiocapture::CAFWriter writer(path);
        writer.append(tone);
        writer.finish();
    }
    EXPECT_EQ(samples(path), tone);
    EXPECT_EQ(samples(path), samplesBySox(path));
}

TEST(TrackReaderTest, AnInterruptedTrackIsReadToTheEndOfTheFile) {
    testsupport::TempDir dir;
    const QString path = dir.file("system.caf");
    const auto tone = testTone(4001);
    {
        audiocapture::CAFWriter writer(path);
        writer.append(tone);
    } // not finished: the data size still holds -1
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Eight 0xff bytes are -1 as a signed 64-bit number. Checking them first proves that the file
    // really lacks a size, so the reader has to go by the file's length.
    ASSERT_EQ(file.readAll().mid(audiocapture::CAFWriter::dataSizeOffset, 8), QByteArray(8, '\xff'));
    EXPECT_EQ(samples(path), tone);
}

TEST(TrackReaderTest, ShortOddAndForeignFiles) {
    testsupport::TempDir dir;
    const QByteArray header = audiocapture::CAFWriter::header(std::nullopt);
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::int16_t> expected;
    };
    // The header is 68 bytes, so 67 bytes hold no samples and neither do exactly 68. After it,
    // bytes are taken in pairs, low byte first: ff 7f is 32767, 00 80 is -32768, and the lone 05
    // is dropped. The text case gives 0x6261 from "ab".
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"short", header.left(67), {}},
        {"header only", header, {}},
        {"one odd byte", header + "\x01", {}},
        {"one sample", header + QByteArray("\x34\x92", 2), {std::int16_t(0x9234)}}, // little-endian
        {"odd tail", header + QByteArray("\xff\x7f\x00\x80\x05", 5), {32767, -32768}},
        // Not CAF at all: the header is never checked, whatever follows byte 68 is samples.
        {"text", QByteArray(68, 'x') + "ab", {std::int16_t('a' | 'b' << 8)}},
    };
    for (const auto& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        testsupport::writeFile(path, c.bytes);
        EXPECT_EQ(samples(path), c.expected) << c.name;
    }
}

TEST(TrackReaderTest, RefusesWhatIsNotARegularFileAndPassesOnTheSystemsError) {
    testsupport::TempDir dir;
    const QString fifo = dir.file("fifo.caf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // No writer ever opens the FIFO: a reader that blocks would hang here for good.
    // The reading thread is left behind if it hangs, so the test reports instead of hanging too.
    auto outcome = std::make_shared<std::promise<ComparisonError::Kind>>();
    // The lambda holds its own share of the promise, so a thread that is still stuck after the
    // test returns does not touch a destroyed object.
    auto reading = outcome->get_future();
    std::thread([outcome, fifo] { outcome->set_value(failureKind(fifo)); }).detach();
    // Must be an ASSERT: going on to get() without a result would block this thread as well.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(reading.get(), ComparisonError::Kind::notARegularFile);
    EXPECT_EQ(failureKind(dir.path()), ComparisonError::Kind::notARegularFile);

    try {
        samples(dir.file("missing.caf"));
        ADD_FAILURE() << "a missing file read";
    } catch (const ComparisonError& error) {
        EXPECT_EQ(error.kind(), ComparisonError::Kind::readFailed);
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_TRUE(error.description().contains("missing.caf"));
    }
}
