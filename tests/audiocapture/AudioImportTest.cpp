/*
 * Imports media files made during the run into a recording store in a temporary folder, and checks
 * the track, the manifest, the errors and what is left on disk. An accepted file must yield a
 * finished session with one 16 kHz mono system track; a refused, stopped or failed one must leave
 * no session folder. Imports that could hang go through importWithin(), which runs them on a
 * thread and measures them against a time limit. Each import gets a fresh id, so a folder found
 * under it can come only from that import.
 */
#include "AudioCapture/AudioImport.h"

#include "AudioCapture/RecordingStore.h"
#include "AudioTools.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace audiocapture;

namespace {

const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

class AudioImportTest : public ::testing::Test {
protected:
    // A test skipped here never reaches its body, so the bodies may call the tools without
    // checking for them.
    void SetUp() override {
        if (const QString tool = audiotest::missing({"ffmpeg", "ffprobe", "sox"}); !tool.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed (./dev test installs it)";
    }

    // A fixture file made by ffmpeg from its built-in signal sources.
    QString make(const QString& name, const QStringList& arguments) {
        const QString path = dir.file(name);
        // The path goes last as ffmpeg's output, and its ending picks the container; -y replaces
        // an existing file without asking.
        testsupport::run("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
        return path;
    }

    // Declared before the store, whose initialiser already needs the folder.
    testsupport::TempDir dir;
    RecordingStore store{dir.file("Recordings")};
};

} // namespace

// Each case gives the length and tone it expects. The film has a 440 Hz and a 1500 Hz track, so
// finding 440 Hz shows that the first was taken; the resampling shows in the probed rate, the
// frame count and the tone's unchanged pitch.
TEST_F(AudioImportTest, DecodesTheFirstAudioTrackOfEachFormatInto16kMono) {
    struct Case {
        const char* name;
        QString path;
        double seconds;
        double frequency;
    };
    const QString wav = dir.file("ton.wav");
    testsupport::run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1.0", "sine", "440"});
    // Two Ogg files one after the other: the second part has another rate and channel count.
    const QString first =
        make("teil1.ogg", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100", "-ac", "2",
                           "-c:a", "libvorbis"});
    const QString second =
        make("teil2.ogg",
             {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=8000", "-c:a", "libvorbis"});
    const QString chained = dir.file("kette.ogg");
    {
        // The end of the block closes the file, so all bytes are written out before the import
        // opens it.
        QFile out(chained);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (const QString& part : {first, second}) {
            QFile in(part);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            out.write(in.readAll());
        }
    }
    const std::vector<Case> cases{
        {"WAV 44.1 kHz stereo (sox)", wav, 1.0, 440},
        {"chained Ogg changing rate and channels", chained, 2.0, 440},
        {"M4A (AAC)",
         make("ton.m4a", {"-f", "lavfi", "-i", "sine=frequency=1000:duration=1.5", "-c:a", "aac"}), 1.5,
         1000},
        {"Ogg Vorbis 48 kHz",
         make("ton.ogg", {"-f", "lavfi", "-i", "sine=frequency=600:duration=0.8:sample_rate=48000", "-c:a",
                          "libvorbis"}),
         0.8, 600},
        {"video with two audio tracks",
         make("film.mkv", {"-f",   "lavfi",    "-i",   "testsrc=duration=1:size=64x48:rate=5",
                           "-f",   "lavfi",    "-i",   "sine=frequency=440:duration=1",
                           "-f",   "lavfi",    "-i",   "sine=frequency=1500:duration=1",
                           "-map", "0:v",      "-map", "1:a",
                           "-map", "2:a",      "-c:v", "mpeg4",
                           "-c:a", "pcm_s16le"}),
         1.0, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid id = QUuid::createUuid();
        std::vector<double> fractions;
        const RecordingManifest manifest =
            AudioImport::importFile(c.path, store, id, start, [&](double f) { fractions.push_back(f); });

        ASSERT_EQ(manifest.tracks.size(), 1);
        EXPECT_EQ(manifest.id, id);
        EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
        EXPECT_EQ(manifest.tracks[0].kind, TrackKind::system);
        // A manifest without a frame count gives -1 and fails the checks that follow.
        const std::int64_t frames = manifest.tracks[0].frames.value_or(-1);
        // Lossy codecs pad or delay the sound, hence 0.06 s, or 960 frames, of play.
        EXPECT_NEAR(frames / 16000.0, c.seconds, 0.06);
        // The end is the start plus the track's length in whole milliseconds: 12800 frames give
        // 12800 * 1000 / 16000 = 800 ms.
        EXPECT_EQ(manifest.endedAt, start.addMSecs(frames * 1000 / 16000));
        EXPECT_EQ(store.load(id), manifest);

        const QString track = store.fileURL(id, TrackKind::system);
        const auto probe = audiotest::probe(track);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->sampleRate, 16000);
        EXPECT_EQ(probe->channels, 1);
        const auto samples = audiotest::decode(track);
        EXPECT_EQ(static_cast<std::int64_t>(samples.size()), frames);
        // Each half on its own: a chained file's parts join with a jump in phase.
        const auto half = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
        EXPECT_GT(audiotest::toneShare({samples.begin(), half}, c.frequency), 0.8);
        EXPECT_GT(audiotest::toneShare({half, samples.end()}, c.frequency), 0.8);

        ASSERT_FALSE(fractions.empty());
        // Progress begins at exactly 0, ends at exactly 1 and may repeat a value but not fall
        // back.
        EXPECT_EQ(fractions.front(), 0.0);
        EXPECT_EQ(fractions.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        struct stat info {};
        ::stat(QFile::encodeName(track).constData(), &info);
        // Only the owner may read or write the recorded sound; the mask drops the file type bits.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(AudioImportTest, FilesWithoutUsableAudioFailWithGermanTextsAndLeaveNoFolder) {
    const QString silentFilm =
        make("stumm.mp4", {"-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=5", "-c:v", "mpeg4"});
    const QString garbage = dir.file("kaputt.mp3");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    // From 256 KiB on, random bytes hold what FFmpeg takes for an MP3 stream, which decodes to nothing.
    const QString noise = dir.file("rauschen.mp3");
    QByteArray bytes(256 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes in each run; they are filled as 65536 numbers of 4
    // bytes, which takes up the 262144 exactly.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    testsupport::writeFile(noise, bytes);

    struct Case {
        const char* name;
        QString path;
        AudioCaptureError::Kind kind;
        QString text;
    };
    const std::vector<Case> cases{
        {"video without audio", silentFilm, AudioCaptureError::Kind::noAudio,
         "Die Datei enthält keine Tonspur."},
        {"random bytes named .mp3", noise, AudioCaptureError::Kind::noAudio, "Die Datei enthält keine Tonspur."},
        {"not a media file", garbage, AudioCaptureError::Kind::unreadable,
         "Die Datei lässt sich nicht lesen: Das Format wird nicht erkannt, oder die Datei ist beschädigt."},
        {"missing file", dir.file("fehlt.wav"), AudioCaptureError::Kind::unreadable,
         "Die Datei lässt sich nicht lesen: Die Datei wurde nicht gefunden."},
    };
    for (const Case& c : cases) {
        const QUuid id = QUuid::createUuid();
        try {
            AudioImport::importFile(c.path, store, id, start, {});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AudioImport::Failure& failure) {
            EXPECT_EQ(failure.kind, c.kind) << c.name;
            // Our German text only: FFmpeg's English detail ("Invalid data found when processing
            // input") goes to the log.
            EXPECT_EQ(failure.description(), c.text) << c.name;
        }
        EXPECT_FALSE(QFileInfo::exists(store.folder(id))) << c.name;
    }
}

TEST_F(AudioImportTest, RecordingDateComesFromTheMediaElseTheFile) {
    const QString tagged = make("datiert.m4a", {"-f", "lavfi", "-i", "sine=duration=0.2", "-c:a", "aac",
                                                "-metadata", "creation_time=2024-05-06T07:08:09.000000Z"});
    // The creation time in the container wins over the file's own date, which here would be the
    // time of the test run.
    EXPECT_EQ(AudioImport::recordingDate(tagged), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));

    const QString plain = make("ohne.wav", {"-f", "lavfi", "-i", "sine=duration=0.2"});
    // Some file systems record no birth time. Without one the date only has to lie within 5 s of
    // now, as the file has just been made.
    const QDateTime born = QFileInfo(plain).birthTime();
    const QDateTime date = AudioImport::recordingDate(plain);
    if (born.isValid())
        EXPECT_EQ(date, born.toUTC());
    else
        EXPECT_LE(std::abs(date.secsTo(QDateTime::currentDateTimeUtc())), 5);
}

TEST(AudioImportTypes, AcceptsAudioVideoAndAudiovisualContainers) {
    EXPECT_EQ(AudioImport::contentTypes(), (QStringList{"audio/*", "video/*", "application/ogg"}));
    const QMimeDatabase types;
    // MatchExtension goes by the name alone, so these files need not exist.
    for (const char* name : {"ton.wav", "ton.mp3", "ton.m4a", "film.mp4", "film.mkv", "ton.ogg", "ton.flac"})
        EXPECT_TRUE(AudioImport::conforms(types.mimeTypeForFile(name, QMimeDatabase::MatchExtension)))
            << name;
    for (const char* name : {"notiz.txt", "bild.png", "dokument.pdf"})
        EXPECT_FALSE(AudioImport::conforms(types.mimeTypeForFile(name, QMimeDatabase::MatchExtension)))
            << name;
}

TEST_F(AudioImportTest, AFailureAfterDecodingStartedRemovesTheSessionFolder) {
    const QString wav = make("ton.wav", {"-f", "lavfi", "-i", "sine=duration=0.5"});
    const QUuid id = QUuid::createUuid();
    // While decoding, something takes the manifest's name: the import cannot finish.
    const auto block = [&](double) { QDir().mkpath(store.folder(id) + "/session.json"); };
    try {
        AudioImport::importFile(wav, store, id, start, block);
        FAIL() << "no error";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.kind, AudioCaptureError::Kind::storeFailed);
    }
    EXPECT_FALSE(QFileInfo::exists(store.folder(id)));
    // Only the session's folder goes; the root, which holds the other sessions, stays.
    EXPECT_TRUE(QFileInfo(store.root).isDir());
}

namespace {

// A WAV file written by Python's `wave` module: `frames` silent 16-bit mono frames at `rate` Hz.
QString pythonWav(const QString& path, int rate, int frames) {
    // The file is a 44-byte header and 2 bytes a frame: 10000 frames make 20044 bytes, whatever
    // rate is declared.
    testsupport::run(testsupport::python(),
                     {"-c",
                      "import sys, wave\n"
                      "w = wave.open(sys.argv[1], 'wb')\n"
                      "w.setnchannels(1); w.setsampwidth(2); w.setframerate(int(sys.argv[2]))\n"
                      "w.writeframes(bytes(2 * int(sys.argv[3])))\n"
                      "w.close()\n",
                      path, QString::number(rate), QString::number(frames)});
    return path;
}

// Runs the import on a thread of its own, so that a test of a file that would hold it forever
// fails instead of hanging; `release` is called when it has not ended in time.
struct Outcome {
    // Whether the import ended within the limit by itself, before any release.
    bool ended = false;
    // The error's kind; empty when the import succeeded.
    std::optional<AudioCaptureError::Kind> kind;
};
Outcome importWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                     const std::function<void()>& release = {}) {
    auto result = std::make_shared<std::promise<std::optional<AudioCaptureError::Kind>>>();
    std::future<std::optional<AudioCaptureError::Kind>> future = result->get_future();
    // The thread holds its own copies of the call and of the shared promise. It must set either an
    // empty value or an error kind, as future.get() below needs one.
    std::thread worker([call, result] {
        try {
            call();
            result->set_value(std::nullopt);
        } catch (const AudioCaptureError& error) {
            result->set_value(error.kind);
        }
    });
    Outcome outcome;
    outcome.ended = future.wait_for(limit) == std::future_status::ready;
    // join() waits without a limit, so an import that is still held has to be let go by release;
    // without one the function returns only when the import ends by itself.
    if (!outcome.ended && release) release();
    worker.join();
    outcome.kind = future.get();
    return outcome;
}

} // namespace

// What no import reads: a pipe (opening it would wait for a writer), a device behind a link with an
// audio name (it never ends), a folder, and a file that is neither audio nor video.
TEST_F(AudioImportTest, OneCheckRefusesWhatIsNoRegularAudioFile) {
    const QString pipe = dir.file("rohr.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.file("null.gsm");
    // Read through the link, the device would give zeros without end, and the name alone would
    // pass for audio.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = dir.file("ordner.mp3");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString text = dir.file("notiz.txt");
    testsupport::writeFile(text, "Nur eine Notiz, kein Ton.\n");
    const QString wav = make("echt.wav", {"-f", "lavfi", "-i", "sine=duration=0.2"});
    // The link's name says nothing of the type, so it has to come from the target's name or
    // content.
    const QString link = dir.file("verweis");
    ASSERT_TRUE(QFile::link(wav, link));

    const struct {
        const char* name;
        QString path;
        std::optional<AudioCaptureError::Kind> kind;
    } cases[] = {
        {"a pipe", pipe, AudioCaptureError::Kind::notRegularFile},
        {"a link to /dev/zero named *.gsm", zero, AudioCaptureError::Kind::notRegularFile},
        {"a folder", folder, AudioCaptureError::Kind::notRegularFile},
        {"a text file", text, AudioCaptureError::Kind::notMedia},
        {"a WAV file", wav, std::nullopt},
        {"a link to a WAV file, without an ending", link, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // check() and importFile() must agree: an accepted file gives no refusal and imports, a
        // refused one gives the same kind from both.
        const auto refusal = AudioImport::check(c.path);
        EXPECT_EQ(refusal ? std::optional(refusal->kind) : std::nullopt, c.kind);
        if (refusal) {
            EXPECT_FALSE(refusal->description().isEmpty());
        }
        const QUuid id = QUuid::createUuid();
        // The pipe is given a writer if the import waits for one; /dev/zero ends only with the limit.
        const Outcome outcome = importWithin(
            std::chrono::seconds(5), [&] { AudioImport::importFile(c.path, store, id, start, {}); },
            [&] {
                // A writing end opened with O_NONBLOCK fails at once if nobody reads the pipe, so
                // this cannot hang itself. If the import waits there, the open lets it go on and
                // the close gives it the end of the file.
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            });
        EXPECT_TRUE(outcome.ended) << "the import was held";
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(QFileInfo::exists(store.folder(id)), !c.kind);
        // The recording date of a refused file comes from the file itself, without waiting.
        QElapsedTimer timer;
        timer.start();
        // The date itself does not matter here, only that a pipe or an endless device does not
        // hold the call.
        AudioImport::recordingDate(c.path);
        EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(2000));
    }
}

// A 20 KB WAV declaring 1 Hz would become five and a half hours of track; a track may not outgrow
// what its file can hold, nor the longest meeting.
TEST_F(AudioImportTest, TheTrackIsLimitedByTheFilesSizeAndTheLongestMeeting) {
    // 10000 frames at 1 Hz last 10000 s, under three hours and so within the longest meeting, but
    // at 16 kHz they would become 160 million frames. The refusal thus has to come from the file's
    // size.
    const QString slow = pythonWav(dir.file("langsam.wav"), 1, 10000);
    ASSERT_LT(QFileInfo(slow).size(), 21000);
    // One byte a sample at 8 kHz: 480000 bytes for the minute. As 16-bit sound at 16 kHz it is
    // 1920000 bytes, four times as much, which the default limits allow and a factor of 2 does
    // not.
    const QString minute = make("minute.wav", {"-f", "lavfi", "-i", "sine=duration=60:sample_rate=8000", "-c:a",
                                               "pcm_mulaw"});
    const struct {
        const char* name;
        QString path;
        AudioImport::Limits limits;
        std::optional<AudioCaptureError::Kind> kind;
    } cases[] = {
        {"1 Hz, 20 KB", slow, {}, AudioCaptureError::Kind::implausible},
        {"a minute of telephone sound", minute, {}, std::nullopt},
        {"a minute, but 30 s allowed", minute, {std::chrono::seconds(30)}, AudioCaptureError::Kind::tooLong},
        {"a minute, but only twice the file's size", minute, {AudioImport::maxDuration, 2, 0},
         AudioCaptureError::Kind::implausible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid id = QUuid::createUuid();
        // No release is given, so an import that overruns the 20 s is still waited for and then
        // shows as not ended.
        const Outcome outcome = importWithin(
            std::chrono::seconds(20), [&] { AudioImport::importFile(c.path, store, id, start, {}, {}, c.limits); });
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(QFileInfo::exists(store.folder(id)), !c.kind) << "nothing is left of a refused import";
    }
    EXPECT_EQ(AudioImport::Failure::tooLong(AudioImport::maxDuration).description(),
              "Die Aufnahme ist l\u00E4nger als 12 Stunden.");
}

TEST_F(AudioImportTest, AStopRequestEndsTheImportAndLeavesNothing) {
    const QString wav = make("lang.wav", {"-f", "lavfi", "-i", "sine=duration=30"});
    const QUuid id = QUuid::createUuid();
    std::stop_source stop;
    double last = 0.0;
    try {
        AudioImport::importFile(
            wav, store, id, start,
            [&](double fraction) {
                last = fraction;
                // The first report is 0, before any progress; waiting for more than 0 puts the
                // stop in the middle of the import.
                if (fraction > 0.0) stop.request_stop();
            },
            stop.get_token());
        FAIL() << "not stopped";
    } catch (const AudioImport::Failure& failure) {
        EXPECT_EQ(failure.kind, AudioCaptureError::Kind::cancelled);
        EXPECT_EQ(failure.description(), "Der Import wurde abgebrochen.");
    }
    // Of 30 s less than 3 s may have been reported, so the stop took effect soon after the
    // request.
    EXPECT_LT(last, 0.1);
    EXPECT_FALSE(QFileInfo::exists(store.folder(id)));
}

// FFmpeg is not loaded with the program: the first import opens its module, and the import then
// decodes as it always did. Each test runs in a process of its own, so nothing opened it before.
TEST_F(AudioImportTest, TheFirstImportOpensFFmpegsModuleAndDecodes) {
    const QString wav = dir.file("ton.wav");
    testsupport::run("sox", {"-n", "-r", "48000", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"});
    // check() has to judge the file without FFmpeg, since the libraries must still be absent right
    // after it.
    ASSERT_EQ(AudioImport::check(wav), std::nullopt);
    const QStringList before = testsupport::mappedLibraries();
    for (const char* library : {"libavformat", "libavcodec", "libveskara-media"})
        EXPECT_FALSE(testsupport::mapped(before, QLatin1String(library))) << library << " is loaded before any import";

    const QUuid id = QUuid::createUuid();
    const RecordingManifest manifest = AudioImport::importFile(wav, store, id, start, {});
    // Half a second at 16 kHz is 8000 frames; the 32 frames of play are 2 ms.
    EXPECT_NEAR(double(manifest.tracks.value(0).frames.value_or(0)), 8000.0, 32.0);
    const QStringList after = testsupport::mappedLibraries();
    for (const char* library : {"libavformat", "libavcodec", "libveskara-media.so"})
        EXPECT_TRUE(testsupport::mapped(after, QLatin1String(library))) << library;
}

// An installed program whose module went missing: the import fails with the module's German text
// naming the file, the program goes on. The test program runs a copy of itself from a folder
// outside the build, where no module lies beside it.
TEST_F(AudioImportTest, WithoutItsModuleAnImportFailsInGermanAndNothingCrashes) {
    const QString wav = dir.file("ton.wav");
    testsupport::run("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "0.2", "sine", "440"});
    // This body runs twice: first in the normal test program, which skips the block and starts the
    // copy, then in the copy, which takes the block and returns before it could start another.
    if (testsupport::withoutModules()) {
        try {
            // The copy gets the path of the file to import through the environment; its own wav
            // serves for the date below.
            AudioImport::importFile(qEnvironmentVariable("VESKARA_TEST_WITHOUT_MODULES"), store, QUuid::createUuid(),
                                    start, {});
            ADD_FAILURE() << "imported without FFmpeg's module";
        } catch (const AudioImport::Failure& failure) {
            EXPECT_EQ(failure.kind, AudioCaptureError::Kind::decoderMissing);
            // The copy's output is the way back to the parent, which looks for this line.
            std::printf("ANSWER %s\n", failure.description().toUtf8().constData());
        }
        EXPECT_TRUE(AudioImport::recordingDate(wav).isValid()) << "the date still comes from the file";
        EXPECT_TRUE(testsupport::entries(dir.file("Recordings")).isEmpty());
        return;
    }
    const testsupport::ProcessResult copy =
        testsupport::runWithoutModules("AudioImportTest.WithoutItsModuleAnImportFailsInGermanAndNothingCrashes", wav);
    // The text is compared up to the folder searched, which depends on where the copy runs.
    EXPECT_TRUE(QString::fromUtf8(copy.out).contains(QStringLiteral("ANSWER Audio- und Videodateien lassen sich nicht importieren: "
                                                                   "Der Programmteil „libveskara-media.so“ fehlt (gesucht in ")))
        << copy.out.toStdString();
}

// A file cut short still declares its whole length; the manifest notes it beside the frames read.
// A whole file, and one whose length the header does not tell exactly, note nothing.
TEST_F(AudioImportTest, AFileCutShortNotesTheLengthItDeclares) {
    // The faststart flag puts the index at the head of the file. Without it the index would lie at
    // the end and be cut off, and the half could not be opened at all.
    const QString whole =
        make("ganz.mp4", {"-f", "lavfi", "-i", "sine=frequency=300:duration=60", "-ac", "1", "-c:a", "aac",
                          "-movflags", "+faststart"});
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString half = dir.file("halb.mp4");
    QFile cut(half);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    const QString mp3 = make("ganz.mp3", {"-f", "lavfi", "-i", "sine=frequency=300:duration=5", "-ac", "1"});
    const struct {
        QString path;
        bool noted;
    } cases[] = {{whole, false}, {half, true}, {mp3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const RecordingManifest manifest = AudioImport::importFile(c.path, store, QUuid::createUuid(), start, {});
        // The length actually read, in milliseconds: 480000 frames would be 30000.
        const std::int64_t readMs = manifest.tracks.value(0).frames.value_or(0) * 1000 / 16000;
        ASSERT_EQ(manifest.declaredMs.has_value(), c.noted) << readMs;
        if (!c.noted) continue;
        // The declared length is that of the whole file, while only about half was read; the bound
        // of 40 s leaves room for the index and for sound packed unevenly.
        EXPECT_NEAR(double(*manifest.declaredMs), 60000.0, 100.0);
        EXPECT_LT(readMs, 40000);
    }
}
