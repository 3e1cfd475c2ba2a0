/*
 * Drives an AppleSpeechTranscriber against a scripted platform, so that start-up, audio hand-over,
 * results, failures and the finish deadline can be provoked on demand. Apart from the locale
 * mapping, the tests build an Engine from a Script, call start(), send() and finish(), and wait on
 * the event log. They then compare the reported events with the calls and buffers the platform
 * recorded. Events come in through the event loop, so a test has to wait before it looks at them.
 * The manual clock stands still until a test advances it.
 */
#include "EngineFixture.h"
#include "ScriptedSpeechPlatform.h"

#include <QCoreApplication>
#include <QUuid>
#include <cmath>
#include <numbers>

// Scripts name only the answers that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace speechtest;
using Kind = LiveConnectionStatus::Kind;
using Script = ScriptedSpeechPlatform::Script;

namespace {

// The expected failure texts are built on this, so it has to match the engine's wording letter for
// letter.
const QString prefix = QStringLiteral("PocketSphinx-Spracherkennung: ");

// Consecutive values make a block recognisable: a lost, repeated or swapped sample shows when
// buffers are compared. ramp(2000, 800) runs from 2000 to 2799. The sum is narrowed to 16 bits, so
// from + count - 1 should stay within 32767.
std::vector<std::int16_t> ramp(std::int16_t from, int count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(from + i);
    return samples;
}

struct Engine {
    explicit Engine(Script script, QString locale = QStringLiteral("de-DE"), QStringList terms = {})
        : platform(std::make_shared<ScriptedSpeechPlatform>(std::move(script))),
          engine(TrackKind::system, std::move(locale), std::move(terms), platform, clock), log(engine) {}

    bool connected() {
        return log.waitFor([](const auto& e) { return isStatus(e, Kind::connected); });
    }

    // The order of these members matters: they are initialised from top to bottom, so the clock
    // and the platform exist before the engine that takes them, and the log is connected before a
    // test can call start().
    support::ManualClock clock;
    std::shared_ptr<ScriptedSpeechPlatform> platform;
    AppleSpeechTranscriber engine;
    EventLog log;
};

} // namespace

TEST(AppleSpeechTranscriber, LocaleFollowsTheLanguageSetting) {
    EXPECT_EQ(AppleSpeechTranscriber::localeForLanguage(QStringLiteral("en")), QStringLiteral("en-US"));
    // The match on "en" is exact. Another case, a full locale, another language and the empty
    // string all fall back to German.
    for (const char* other : {"de", "", "EN", "en-US", "fr"})
        EXPECT_EQ(AppleSpeechTranscriber::localeForLanguage(QString::fromLatin1(other)),
                  QStringLiteral("de-DE"))
            << other;
}

TEST(AppleSpeechTranscriber, ReadyModelConnectsWithoutPreparingAndAsksForVolatileTimedResults) {
    Engine e({}, QStringLiteral("en-US"));
    e.engine.start();
    ASSERT_TRUE(e.connected());
    e.engine.finish(std::chrono::seconds(8));
    ASSERT_TRUE(e.log.waitForEnd());
    // The default script needs no installation, so no preparing status appears. The preview is
    // cleared before the finish even though none was shown.
    EXPECT_EQ(e.log.described(), (QStringList{"status(connected)", "volatile(nil)", "status(finished)"}));
    EXPECT_EQ(e.platform->module(), (TranscriptionModule{QStringLiteral("en-US"), true, true, true}));
    // No terms, no context.
    EXPECT_FALSE(e.platform->context());
    // The order is part of the check: assets are asked for before the analyzer is made, the
    // analyzer is prepared before it starts, and the input is ended before finalize.
    EXPECT_EQ(
        e.platform->calls(),
        (QStringList{"isAvailable", "supportedLocale en-US", "assetInstallationRequest", "makeAnalyzer en-US",
                     "bestAvailableAudioFormat", "prepareToAnalyze", "start", "endInput", "finalize"}));
}

TEST(AppleSpeechTranscriber, TermsBecomeTheContextInTheirOrder) {
    Engine e({}, QStringLiteral("de-DE"),
             {QStringLiteral("Kelto"), QStringLiteral("Zenth"), QStringLiteral("Ärger")});
    e.engine.start();
    ASSERT_TRUE(e.connected());
    EXPECT_EQ(e.platform->context(), (QStringList{"Kelto", "Zenth", "Ärger"}));
    const QStringList calls = e.platform->calls();
    // The context has to be there before the analyzer is prepared. indexOf gives -1 for a call
    // that never came, so this comparison relies on the check of context() above.
    EXPECT_LT(calls.indexOf("setContext"), calls.indexOf("prepareToAnalyze"));
}

TEST(AppleSpeechTranscriber, ModelInstallationIsAnnouncedAndSamplesSentMeanwhileArriveInOrder) {
    // The installation stays pending until release(), which keeps the engine in its preparing
    // state while the test sends more audio.
    Engine e(Script{.needsInstallation = true, .holdInstallation = true});
    // Before start() and while the model is being installed.
    const auto first = ramp(0, 1600);
    e.engine.send(first);
    e.engine.start();
    ASSERT_TRUE(e.log.waitFor([](const auto& ev) { return isStatus(ev, Kind::preparing); }));
    const auto second = ramp(2000, 800);
    const auto third = ramp(-3000, 320);
    e.engine.send(second);
    // An empty block leaves no buffer behind: the four sends give three buffers below.
    e.engine.send({});
    e.engine.send(third);
    e.platform->release();
    ASSERT_TRUE(e.connected());
    e.engine.finish(std::chrono::seconds(8));
    ASSERT_TRUE(e.log.waitForEnd());

    EXPECT_EQ(e.log.statuses(),
              (std::vector<LiveConnectionStatus>{
                  LiveConnectionStatus::preparing(QStringLiteral("Sprachmodell wird geladen …")),
                  LiveConnectionStatus::connected(), LiveConnectionStatus::finished()}));
    // Same format as the source: no conversion, every block as sent, in order.
    const auto buffers = e.platform->buffers();
    ASSERT_EQ(buffers.size(), 3u);
    EXPECT_EQ(buffers[0].int16, first);
    EXPECT_EQ(buffers[1].int16, second);
    EXPECT_EQ(buffers[2].int16, third);
    for (const auto& b : buffers) {
        EXPECT_EQ(b.format, AppleSpeechTranscriber::sourceFormat);
        // Without a conversion a buffer is exactly as large as its block; the spare frames of the
        // converted buffers are absent here.
        EXPECT_EQ(b.frameCapacity, b.frameLength);
    }
    // Every block went in before the input was ended.
    const QStringList calls = e.platform->calls();
    // The two calls must be neighbours: if the last analyze is entry 8, endInput has to be entry
    // 9.
    EXPECT_EQ(calls.lastIndexOf("analyze") + 1, calls.indexOf("endInput"));
}

TEST(AppleSpeechTranscriber, AnotherAnalyzerFormatGetsConvertedBuffers) {
    const AudioFormat float48k{CommonFormat::float32, 48000, 1, false};
    Engine e(Script{.format = float48k});
    e.engine.start();
    ASSERT_TRUE(e.connected());
    // 100 ms of a 440 Hz sine, twice.
    std::vector<std::int16_t> sine(1600);
    // 0.1 s of 440 Hz is 44 whole periods, so the second block continues the first without a jump
    // in the wave. A jump would disturb the crossings and the peak measured below.
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<std::int16_t>(
            std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * i / 16000.0)));
    e.engine.send(sine);
    e.engine.send(sine);
    e.engine.finish(std::chrono::seconds(8));
    ASSERT_TRUE(e.log.waitForEnd());

    const auto buffers = e.platform->buffers();
    ASSERT_EQ(buffers.size(), 2u);
    for (const auto& b : buffers) {
        EXPECT_EQ(b.format, float48k);
        EXPECT_EQ(b.frameCapacity, 4864); // 48 000 × 1 600 ÷ 16 000 + 64
    }
    // The resampler holds back a few frames of filter delay, nothing more.
    EXPECT_GT(buffers[0].frameLength, 4700);
    // Two blocks of 1600 samples become at most 2 × 4800 = 9600 frames. With more than 9500
    // delivered, fewer than 100 are still held back after the second block.
    EXPECT_LE(buffers[0].frameLength + buffers[1].frameLength, 9600);
    EXPECT_GT(buffers[0].frameLength + buffers[1].frameLength, 9500);
    // Still 440 Hz at the new rate: 88 sign changes in the second block's 0.1 s (±2 at the edges),
    // and the level is kept.
    const auto& second = buffers[1].float32;
    int crossings = 0;
    float peak = 0;
    for (std::size_t i = 1; i < second.size(); ++i) {
        // Zero counts as not negative, so a sample that lands exactly on zero while the wave
        // passes through adds one crossing, not two.
        if ((second[i - 1] < 0) != (second[i] < 0)) ++crossings;
        peak = std::max(peak, std::abs(second[i]));
    }
    // A sine changes its sign twice per period: 440 × 0.1 × 2 = 88.
    EXPECT_NEAR(crossings, 88, 2);
    // Full scale of 16 bits maps to 1.0, so the amplitude 12000 becomes about 0.366.
    EXPECT_NEAR(peak, 12000.0 / 32768.0, 0.02);
}

TEST(AppleSpeechTranscriber, ResultsBecomeSegments) {
    struct Case {
        double start, end;
        QString text;
        bool isFinal;
        qint64 startMs, endMs;
        QString expectedText;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.0005 s is 0.5 ms and becomes 1, where rounding halves to even would give 0. Times that are
    // not finite become 0 and the text is still delivered. The newline in the fourth case survives
    // the trimming, and the blank text of the last one arrives as an empty final.
    const std::vector<Case> cases{
        {1.5, 2.25, "guten Morgen", true, 1500, 2250, "guten Morgen"},
        {0.0005, 0.0015, "a", false, 1, 2, "a"}, // halves away from zero
        {nan, std::numeric_limits<double>::infinity(), "ohne Zeit", true, 0, 0, "ohne Zeit"},
        {3, 4, " \t zwei Zeilen\n \t", true, 3000, 4000, "zwei Zeilen\n"}, // blanks and tabs only
        {5, 5, "   ", true, 5000, 5000, ""},                               // not skipped here
    };
    Engine e({}, QStringLiteral("de-DE"));
    e.engine.start();
    ASSERT_TRUE(e.connected());
    for (const Case& c : cases)
        e.platform->deliver({c.start, c.end, c.text, c.isFinal});
    e.engine.finish(std::chrono::seconds(8));
    ASSERT_TRUE(e.log.waitForEnd());

    std::vector<TranscriptSegment> segments;
    // Runs parallel to segments: entry i tells whether segment i came as a final.
    std::vector<bool> finals;
    for (const auto& ev : e.log.events) {
        if (const auto* f = std::get_if<FinalSegment>(&ev))
            segments.push_back(f->segment), finals.push_back(true);
        // A volatile event without a segment only clears the preview. Counting the one at the end
        // would give six entries for five cases.
        if (const auto* v = std::get_if<VolatileSegment>(&ev); v && v->segment)
            segments.push_back(*v->segment), finals.push_back(false);
    }
    ASSERT_EQ(segments.size(), cases.size());
    QSet<QUuid> ids;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(finals[i], cases[i].isFinal);
        EXPECT_EQ(segments[i].startMs, cases[i].startMs);
        EXPECT_EQ(segments[i].endMs, cases[i].endMs);
        EXPECT_EQ(segments[i].text, cases[i].expectedText);
        EXPECT_EQ(segments[i].track, TrackKind::system);
        // Just the language part of the locale de-DE is stored.
        EXPECT_EQ(segments[i].language, QStringLiteral("de"));
        EXPECT_FALSE(segments[i].speaker);
        EXPECT_FALSE(segments[i].id.isNull());
        ids.insert(segments[i].id);
    }
    // A set drops duplicates, so equal sizes prove that each segment has its own id, the volatile
    // one included.
    EXPECT_EQ(ids.size(), static_cast<qsizetype>(cases.size()));
    // Only the tail is compared, since the segments before it were checked one by one. The preview
    // is cleared even though the last segment was a final.
    EXPECT_EQ(e.log.described().mid(e.log.described().size() - 2),
              (QStringList{"volatile(nil)", "status(finished)"}));
}

TEST(AppleSpeechTranscriber, FinalisationDeliversTheLastResultsBeforeTheEnd) {
    // This result does not exist until finalize is called. An engine that stopped listening for
    // results when the input ended would lose the last words.
    Engine e(Script{.resultsAtFinalize = {{7.0, 8.0, "letzte Worte", true}}}, QStringLiteral("en-US"));
    e.engine.start();
    ASSERT_TRUE(e.connected());
    e.engine.send(ramp(0, 160));
    e.engine.finish(std::chrono::seconds(8));
    ASSERT_TRUE(e.log.waitForEnd());
    EXPECT_EQ(e.log.described(), (QStringList{"status(connected)", "final(system 7000-8000)", "volatile(nil)",
                                              "status(finished)"}));
    EXPECT_EQ(e.log.finals().at(0).language, QStringLiteral("en"));
    // The end is signalled exactly once, and hasEnded() agrees with the signal.
    EXPECT_EQ(e.log.endedCount, 1);
    EXPECT_TRUE(e.engine.hasEnded());
}

TEST(AppleSpeechTranscriber, FailedStartUpReportsOnceIgnoresAudioAndStillFinishes) {
    struct Case {
        const char* name;
        Script script;
        QString locale;
        QString text;
    };
    // Each case breaks one step of the start-up. A missing format and one with a sample rate of 0
    // give the same text, because in neither case can the audio be converted. Error texts from the
    // platform appear unchanged behind the prefix.
    const std::vector<Case> cases{
        {"unavailable", Script{.available = false}, "de-DE", prefix + "auf diesem Rechner nicht verfügbar"},
        {"unsupported locale", Script{.supported = {"en-US"}}, "de-DE",
         prefix + "Sprache de-DE wird nicht unterstützt"},
        {"no format", Script{.format = std::nullopt}, "de-DE", prefix + "kein passendes Audioformat"},
        {"unconvertible format", Script{.format = AudioFormat{CommonFormat::float32, 0, 1, true}}, "de-DE",
         prefix + "kein passendes Audioformat"},
        {"installation", Script{.needsInstallation = true, .installationError = "Download abgebrochen"},
         "de-DE", prefix + "Download abgebrochen"},
        {"context", Script{.contextError = "Kontext abgelehnt"}, "de-DE", prefix + "Kontext abgelehnt"},
        {"preparation", Script{.prepareError = "Modell defekt"}, "de-DE", prefix + "Modell defekt"},
        {"analyzer start", Script{.startError = "Analyse startet nicht"}, "de-DE",
         prefix + "Analyse startet nicht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The term is needed for the context case: without terms no context is set, and its error
        // could not occur.
        Engine e(c.script, c.locale, {QStringLiteral("Begriff")});
        e.engine.start();
        ASSERT_TRUE(e.log.waitFor([](const auto& ev) { return isStatus(ev, Kind::failed); }));
        e.engine.send(ramp(0, 1600));
        e.engine.finish(std::chrono::seconds(8));
        ASSERT_TRUE(e.log.waitForEnd());
        std::vector<LiveConnectionStatus> expected{LiveConnectionStatus::failed(c.text),
                                                   LiveConnectionStatus::finished()};
        // The installation is announced before it fails, so the preparing status precedes the
        // failure.
        if (c.script.needsInstallation)
            expected.insert(expected.begin(),
                            LiveConnectionStatus::preparing(QStringLiteral("Sprachmodell wird geladen …")));
        EXPECT_EQ(e.log.statuses(), expected);
        EXPECT_EQ(e.log.events.size(), expected.size()); // no segments, no preview clearing
        EXPECT_TRUE(e.platform->buffers().empty());
        // An analyzer that never got going is not finalized, although finish() is called.
        EXPECT_FALSE(e.platform->calls().contains("finalize"));
    }
}

TEST(AppleSpeechTranscriber, ResultsThatBreakFailTheEngineButAudioKeepsGoingIn) {
    Engine e({});
    e.engine.start();
    ASSERT_TRUE(e.connected());
    e.platform->deliver({0.5, 1.0, "vorher", true});
    // Ends the stream of results with an error. The result delivered after it must not show up in
    // the log.
    e.platform->endResults(QStringLiteral("Analyse abgebrochen"));
    e.platform->deliver({1.0, 2.0, "danach", true});
    e.engine.send(ramp(0, 1600));
    e.engine.finish(std::chrono::seconds(8));
    ASSERT_TRUE(e.log.waitForEnd());
    // After the failure no volatile(nil) follows, unlike at a regular end.
    EXPECT_EQ(e.log.described(),
              (QStringList{"status(connected)", "final(system 500-1000)",
                           "status(failed(" + prefix + "Analyse abgebrochen))", "status(finished)"}));
    // The input side outlives the results: the block sent after the failure is still analysed and
    // finalize still runs. A failed start-up does neither.
    EXPECT_EQ(e.platform->buffers().size(), 1u);
    EXPECT_TRUE(e.platform->calls().contains("finalize"));
}

TEST(AppleSpeechTranscriber, FailedFinalisationIsReportedAndFinishedFollows) {
    Engine e(Script{.finalizeError = "Abschluss gescheitert"});
    e.engine.start();
    ASSERT_TRUE(e.connected());
    e.engine.finish(std::chrono::seconds(8));
    ASSERT_TRUE(e.log.waitForEnd());
    // The failure stands where the clearing of the preview would be, and the stream still closes
    // with finished.
    EXPECT_EQ(e.log.described(),
              (QStringList{"status(connected)", "status(failed(" + prefix + "Abschluss gescheitert))",
                           "status(finished)"}));
}

TEST(AppleSpeechTranscriber, FinishDeadlineEndsTheStreamAndReportsUnanalysedAudioAsGap) {
    // With the installation held, the start-up cannot get past this point, so only the deadline
    // can end the stream.
    Engine e(Script{.needsInstallation = true, .holdInstallation = true});
    e.engine.start();
    ASSERT_TRUE(e.log.waitFor([](const auto& ev) { return isStatus(ev, Kind::preparing); }));
    // At 16 samples per millisecond the two blocks last 1000 ms and 500 ms, which gives the gap
    // from 0 to 1500 below.
    e.engine.send(ramp(0, 16000));
    e.engine.send(ramp(0, 8000));
    e.engine.finish(std::chrono::milliseconds(2000));
    // Delivers whatever is queued, so that nothing posted by finish() is still waiting when the
    // clock moves.
    QCoreApplication::sendPostedEvents();
    // One millisecond short of the deadline nothing has ended yet; the next one reaches 2000 ms
    // and ends the stream inside advance().
    e.clock.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(e.log.endedCount, 0);
    e.clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(e.log.endedCount, 1);
    EXPECT_EQ(e.log.described(), (QStringList{"status(preparing(Sprachmodell wird geladen …))",
                                              "gap(0, 1500)", "volatile(nil)", "status(finished)"}));
    // The start-up ends later and the worker shuts down; nothing more is reported and the discarded
    // audio never reaches the analyzer.
    e.platform->release();
    // The finalize call shows that the worker has got through its shutdown. Checking for late
    // events before that would prove nothing.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return e.platform->calls().contains("finalize"); }));
    QCoreApplication::sendPostedEvents();
    // These are the four events listed above, so the late start-up added no connected status.
    EXPECT_EQ(e.log.events.size(), 4u);
    EXPECT_EQ(e.log.endedCount, 1);
    EXPECT_TRUE(e.platform->buffers().empty());
}

TEST(AppleSpeechTranscriber, FinishWithoutStartOnlyFinishes) {
    Engine e({});
    e.engine.send(ramp(0, 160));
    e.engine.finish(std::chrono::seconds(1));
    // A second finish() adds nothing. Audio sent to an engine that was never started is not
    // reported as a gap either, and the platform is not touched at all.
    e.engine.finish(std::chrono::seconds(1));
    ASSERT_TRUE(e.log.waitForEnd());
    EXPECT_EQ(e.log.described(), (QStringList{"status(finished)"}));
    EXPECT_TRUE(e.platform->calls().isEmpty());
}
