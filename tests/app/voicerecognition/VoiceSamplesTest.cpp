/*
 * Checks how a speaker's voice sample is chosen, played and ended, using a fake player and a
 * hand-driven clock. Each test inserts turns into the database, asks VoiceRecognition to play a
 * speaker and then compares the shared log, the opened files and the reported speaker. The turns
 * have to be inserted before the play call that reads them. No sound is produced: a sample's end
 * shows only as a stop entry once the clock has been advanced.
 */
#include "VoiceFixture.h"

namespace voicetest {
namespace {

using audiocapture::TrackKind;
using namespace std::chrono_literals;

// A player that writes down what it was told.
class LoggingPlayer : public app::VoiceSamplePlayer {
public:
    LoggingPlayer(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}
    void play(double seconds) override { log_.append(QStringLiteral("%1 from %2").arg(name_).arg(seconds)); }
    void stop() override { log_.append(QStringLiteral("%1 stop").arg(name_)); }

private:
    // A reference, so successive players write into one list and the order of their calls can be
    // compared; the list must outlive them.
    QStringList& log_;
    QString name_;
};

class VoiceSamplesTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        samplePlayer = [this](const QString& file) -> std::unique_ptr<app::VoiceSamplePlayer> {
            opened.append(file);
            // The file is appended before the name is built, so the first player is p1 and the
            // second p2.
            return std::make_unique<LoggingPlayer>(log, QStringLiteral("p%1").arg(opened.size()));
        };
        script(R"(
            INSERT INTO speaker (id, meetingId, trackKind, label) VALUES
                (#500, #100, 'system', '1'), (#501, #100, 'system', '2'), (#502, #100, 'mic', '');
        )");
    }
    // Spans are start and end in milliseconds. The track is not derived from the speaker, so a
    // caller using speaker 502 must pass "mic" itself.
    void turns(int speaker, const std::vector<std::pair<qint64, qint64>>& spans,
               const char* track = "system") {
        for (const auto& [start, end] : spans)
            script(qPrintable(
                QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, "
                               "text, source, isEcho) VALUES (#%1, #100, '%2', #%3, %4, %5, 'x', "
                               "'batch', 0)")
                    .arg(++segment)
                    .arg(QLatin1String(track))
                    .arg(speaker)
                    .arg(start)
                    .arg(end)));
    }
    // Incremented before use, so the first turn gets id 701, and later calls in the same test
    // continue without repeating an id.
    int segment = 700;
    QStringList log;
    QStringList opened;
};

TEST_F(VoiceSamplesTest, TheLongestTurnPlaysForAtMostSixSeconds) {
    struct Case {
        const char* name;
        std::vector<std::pair<qint64, qint64>> spans;
        QString start;
        std::chrono::milliseconds length;
    } cases[] = {
        {"a 3.2 s turn plays whole", {{0, 2000}, {5000, 8200}, {9000, 10000}}, "5", 3200ms},
        {"a 20 s turn is cut after 6 s", {{1000, 2000}, {30000, 50000}}, "30", 6000ms},
        {"of two equally long turns the earlier", {{1500, 3500}, {4000, 6000}}, "1.5", 2000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns left from the previous case would otherwise compete for the longest.
        script("DELETE FROM segment");
        turns(500, c.spans);
        log.clear();
        VoiceRecognition& voices = make();
        voices.play(id(100), id(500));
        EXPECT_EQ(opened.last(), store.fileURL(id(100), TrackKind::system));
        EXPECT_EQ(voices.playing(), id(500));
        // One millisecond short of the end, then exactly on it: the 3.2 s turn still plays at 3199
        // ms and is over at 3200 ms.
        clock.advance(c.length - 1ms);
        EXPECT_EQ(voices.playing(), id(500));
        clock.advance(1ms);
        EXPECT_FALSE(voices.playing());
        EXPECT_EQ(log.size(), 2);
        // Drops the player's name and "from", so "p1 from 5" leaves "5": 5000 ms reached the
        // player as seconds.
        EXPECT_EQ(log.value(0).section(QLatin1Char(' '), 2), c.start);
        EXPECT_TRUE(log.value(1).endsWith(QLatin1String("stop")));
    }
}

TEST_F(VoiceSamplesTest, ANewSampleEndsTheOldOneAndRunsItsFullLength) {
    turns(500, {{0, 5000}});
    turns(501, {{10000, 14000}});
    VoiceRecognition& voices = make();
    voices.play(id(100), id(500));
    clock.advance(1000ms);
    voices.play(id(100), id(501));
    EXPECT_EQ(log, (QStringList{"p1 from 0", "p1 stop", "p2 from 10"}));
    EXPECT_EQ(voices.playing(), id(501));
    clock.advance(3999ms); // past the first sample's end
    EXPECT_EQ(voices.playing(), id(501));
    clock.advance(1ms);
    EXPECT_FALSE(voices.playing());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(VoiceSamplesTest, ASpeakerWithoutMeetingAppTurnsPlaysNothingButStopsTheSample) {
    turns(500, {{0, 5000}});
    turns(502, {{0, 9000}}, "mic");
    VoiceRecognition& voices = make();
    voices.play(id(100), id(500));
    voices.play(id(100), id(502));
    EXPECT_EQ(log, (QStringList{"p1 from 0", "p1 stop"}));
    EXPECT_FALSE(voices.playing());
    // The 9 s microphone turn opened no second file, though it is longer than the one that played.
    EXPECT_EQ(opened.size(), 1);

    voices.stop(); // idle: nothing to do
    EXPECT_EQ(log.size(), 2);
    EXPECT_FALSE(voices.playing());
}

TEST_F(VoiceSamplesTest, AMissingTrackFilePlaysNothing) {
    turns(500, {{0, 5000}});
    samplePlayer = nullptr; // the application's PulseAudio player, which opens the file first
    VoiceRecognition& voices = make();
    QSignalSpy playing(&voices, &VoiceRecognition::playingChanged);
    voices.play(id(100), id(500));
    EXPECT_FALSE(voices.playing());
    // Zero signals also rules out a sample that was briefly reported as playing and then
    // withdrawn.
    EXPECT_EQ(playing.count(), 0);
    EXPECT_EQ(clock.pendingCount(), 0);
}

} // namespace
} // namespace voicetest
