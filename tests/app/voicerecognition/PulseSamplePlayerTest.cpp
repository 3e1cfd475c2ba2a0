// Voice samples on a real sound server of our own: what reaches the output is recorded from its
// monitor with parec and measured independently of the player.

#include "App/Sources/VoiceRecognition/PulseSamplePlayer.h"

#include "AudioTools.h"
#include "BatchTranscription/BatchFailure.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// 16 kHz mono samples of a sine at `frequency`.
QByteArray tone(double frequency, double seconds) {
    QByteArray bytes;
    const int count = static_cast<int>(seconds * 16000);
    for (int i = 0; i < count; ++i) {
        const auto sample = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * frequency * i / 16000.0));
        bytes.append(static_cast<char>(sample & 0xff));
        bytes.append(static_cast<char>((sample >> 8) & 0xff));
    }
    return bytes;
}

class PulseSamplePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString tool = audiotest::missing({"pulseaudio", "pactl", "parec"}); !tool.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed";
        QString error;
        ASSERT_TRUE(server.start({QStringLiteral("module-null-sink sink_name=speakers rate=48000")}, &error))
            << error.toStdString();
        // Two seconds at 440 Hz, then four at 1 kHz, behind an (unread) 68-byte header.
        testsupport::writeFile(file, QByteArray(68, '\0') + tone(440, 2) + tone(1000, 4));
    }

    // What the output plays during `ms`, as 16 kHz mono samples.
    std::vector<std::int16_t> listen(int ms, const std::function<void()>& during) {
        const QString raw = dir.file(QStringLiteral("heard.raw"));
        QFile::remove(raw);
        QProcess parec;
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"), raw});
        EXPECT_TRUE(parec.waitForStarted(60'000));
        // The recording stream is up before the sound starts.
        EXPECT_TRUE(testsupport::processEventsUntil(
            [&] {
                return !server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
                            .trimmed()
                            .isEmpty();
            },
            120000));
        during();
        // `ms` of what the output played, as the server delivers it, however late.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return QFileInfo(raw).size() >= qint64(ms) * 32; }, 120000));
        parec.terminate();
        parec.waitForFinished(5000);
        QFile file(raw);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size() / 2));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }
    bool streamGone() {
        QDeadlineTimer deadline(3000);
        while (!server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                    .isEmpty())
            if (deadline.hasExpired()) return false;
        return true;
    }

    audiotest::PulseServer server;
    testsupport::TempDir dir;
    QString file = dir.file(QStringLiteral("system.caf"));
};

TEST_F(PulseSamplePlayerTest, PlaysTheTrackFromThePosition) {
    app::PulseSamplePlayer player(file);
    const auto heard = listen(3000, [&] { player.play(2.0); });
    ASSERT_GT(heard.size(), 8000u);
    EXPECT_GT(audiotest::toneShare(heard, 1000), 0.5);
    EXPECT_LT(audiotest::toneShare(heard, 440), 0.05);
    player.stop();
    EXPECT_TRUE(streamGone());
}

TEST_F(PulseSamplePlayerTest, StopSilencesTheOutputAtOnce) {
    app::PulseSamplePlayer player(file);
    player.play(0.0);
    QTest::qWait(300);
    player.stop();
    EXPECT_TRUE(streamGone());
    const auto after = listen(2500, [] {});
    ASSERT_GT(after.size(), 8000u);
    EXPECT_LT(audiotest::rmsDB(after), -60.0);
}

TEST_F(PulseSamplePlayerTest, AMissingFileCannotBeOpened) {
    EXPECT_THROW(app::PulseSamplePlayer(dir.file(QStringLiteral("fehlt.caf"))),
                 batchtranscription::AudioFileError);
}

} // namespace
