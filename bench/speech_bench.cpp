// Real-time factor of the on-device recogniser: CPU time of one track's recogniser (one thread,
// so one core) divided by the audio's duration, on about five minutes of espeak-ng speech at
// 16 kHz mono (resampled by sox, over a faint noise floor as a microphone gives). Also the wall
// time of the whole engine on the same audio, sent at once as a backlog.
//
// Needs espeak-ng and sox. Prints the figures; the aim is a factor under 0.3.

#include "SpeechFramework/AppleSpeechTranscriber.h"
#include "SpeechFramework/PocketSphinxAnalyzer.h"
#include "SpeechFramework/PocketSphinxPlatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace speechframework;

namespace {

// Each entry is spoken on its own and becomes one said/part pair of files. Their number is read
// with std::size and the length of a round is measured from the finished file, so a sentence can
// be added without changing anything else.
const char* const sentences[] = {
    "the weather is nice today and we will go for a walk after lunch",
    "please call me back tomorrow morning when you have read the report",
    "we need more time for the project because the tests are not finished",
    "thank you very much for your help with the budget last week",
    "the meeting starts at ten o'clock in the small room on the second floor",
    "let us talk about the plan for the next quarter and the new customers",
    "she said that the office will be closed on friday afternoon",
    "can you send me the numbers before the end of the day",
};

// Blocks until the program ends, for at most 600000 ms, which is ten minutes. A program that is
// not installed takes the failure path too, because waitForFinished returns false for a process
// that never started.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// About `seconds` of speech: the sentences in turn, each followed by 0.7 s of pause.
std::vector<std::int16_t> speech(const QString& folder, double seconds) {
    QStringList parts;
    const QString pause = folder + "/pause.wav";
    // With no input file sox yields silence, here 0.7 s or 11200 samples. Rate and channels must
    // match those of the spoken parts, since sox refuses to join files that differ in them.
    if (!run("sox",
             {"-n", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", pause, "trim", "0", "0.7"}))
        return {};
    for (std::size_t i = 0; i < std::size(sentences); ++i) {
        const QString said = folder + QStringLiteral("/said%1.wav").arg(i);
        const QString part = folder + QStringLiteral("/part%1.wav").arg(i);
        // The resampling runs only when the speech was written, as the || stops at the first
        // failure.
        if (!run("espeak-ng", {"-v", "en-us+f2", "-s", "140", "-w", said, sentences[i]}) ||
            !run("sox", {said, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", part}))
            return {};
        parts << part << pause;
    }
    const QString round = folder + "/round.wav";
    const QString all = folder + "/all.wav";
    const QString noise = folder + "/noise.wav";
    const QString mixed = folder + "/mixed.raw";
    if (!run("sox", parts + QStringList{round})) return {};
    // Enough rounds for the wanted length.
    QStringList rounds;
    QFile roundFile(round);
    // A plain WAV header takes 44 bytes, and one second is 16000 samples of two bytes, so 32000
    // bytes.
    const double roundSeconds = static_cast<double>(roundFile.size() - 44) / 32000.0;
    // The extra round makes up for the truncated division. If a round lasted 37 s, 300 s would
    // give 8 + 1 = 9 rounds, 333 s in all, which the trim below cuts to 300 s.
    for (int i = 0; i < static_cast<int>(seconds / roundSeconds) + 1; ++i)
        rounds << round;
    // The noise takes its length from all.wav, and -R seeds it alike on each run so that figures
    // stay comparable. The explicit volumes of 1 keep sox from halving both inputs as it mixes.
    // The raw output has no header, so its bytes are samples from the first one on.
    if (!run("sox", rounds + QStringList{all, "trim", "0", QString::number(seconds)}) ||
        !run("sox", {"-R", all, noise, "synth", "whitenoise", "vol", "0.003"}) ||
        !run("sox", {"-m", "-v", "1", all, "-v", "1", noise, "-t", "raw", "-e", "signed-integer", "-b", "16",
                     mixed}))
        return {};
    QFile file(mixed);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// Counts only the calling thread's processor time, so a difference of two readings leaves out
// waiting and work done on other threads.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct CountingSink : SpeechResultSink {
    void result(const SpeechResult& result) override { result.isFinal ? ++finals : ++previews; }
    void ended(const std::optional<QString>&) override {}
    int finals = 0;
    int previews = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const std::vector<std::int16_t> samples = speech(folder.path(), 300);
    // Empty stands for a failed preparation step; stopping here also keeps the divisions by
    // audioSeconds below from dividing by zero.
    if (samples.empty()) return 1;
    const double audioSeconds = static_cast<double>(samples.size()) / 16000.0;

    // The recogniser alone, on this thread, in capture-sized blocks.
    const PocketSphinxPlatform platform(PocketSphinxPlatform::defaultFolders());
    const std::vector<PocketSphinxModel> models = platform.models();
    if (models.empty()) {
        std::fprintf(stderr, "no PocketSphinx model installed\n");
        return 1;
    }
    PocketSphinxAnalyzer analyzer(models.back(), {"en-US", true, true, true});
    const AudioFormat format = *analyzer.bestAvailableAudioFormat();
    // Preparation is timed by itself, which keeps its cost out of the real-time factor.
    const double loadStart = threadSeconds();
    analyzer.prepareToAnalyze(format);
    const double loadSeconds = threadSeconds() - loadStart;
    CountingSink sink;
    analyzer.start(sink);
    const double cpuStart = threadSeconds();
    // 1600 samples are 100 ms at 16 kHz, so 300 s make 3000 blocks. The last block may be shorter:
    // 4000 samples would give 1600, 1600 and 800.
    for (std::size_t at = 0; at < samples.size(); at += 1600) {
        const auto count = static_cast<std::int64_t>(std::min<std::size_t>(1600, samples.size() - at));
        auto buffer = AudioPCMBuffer::make(format, count);
        buffer->setFrameLength(count);
        std::copy_n(samples.data() + at, count, buffer->int16Data());
        analyzer.analyze(*buffer);
    }
    analyzer.endInput();
    // Finishing lies inside the timed span, so work left over from the last blocks counts towards
    // the factor.
    analyzer.finalizeAndFinishThroughEndOfInput();
    const double cpuSeconds = threadSeconds() - cpuStart;

    // The whole engine, the audio queued at once.
    auto engine = AppleSpeechTranscriber::onDevice(audiocapture::TrackKind::mic, "en-US", {});
    int engineFinals = 0;
    bool ended = false;
    // Both handlers are connected before start(), so no early event is missed.
    QObject::connect(engine.get(), &livetranscription::LiveTranscriber::event,
                     [&](const livetranscription::LiveTranscriptionEvent& e) {
                         if (std::holds_alternative<livetranscription::FinalSegment>(e)) ++engineFinals;
                     });
    QObject::connect(engine.get(), &livetranscription::LiveTranscriber::ended, [&] { ended = true; });
    QElapsedTimer wall;
    wall.start();
    engine->start();
    // The blocks go out without pacing. They are views into samples, which is declared before the
    // engine and so outlives it.
    for (std::size_t at = 0; at < samples.size(); at += 1600)
        engine->send(std::span(samples).subspan(at, std::min<std::size_t>(1600, samples.size() - at)));
    engine->finish(std::chrono::minutes(10));
    // The handler above sets the flag; the loop waits for events instead of spinning.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const double wallSeconds = static_cast<double>(wall.elapsed()) / 1000.0;

    std::printf("audio                 %.1f s\n", audioSeconds);
    std::printf("model load            %.2f s CPU\n", loadSeconds);
    std::printf("recogniser            %.1f s CPU on one thread, %d finals, %d previews\n", cpuSeconds,
                sink.finals, sink.previews);
    // The aim means less than 90 s of processor time for 300 s of audio; 60 s would print 0.200.
    std::printf("real-time factor      %.3f (aim: under 0.3)\n", cpuSeconds / audioSeconds);
    std::printf("engine, whole backlog %.1f s wall (%.3f of real time, model load included), %d finals\n",
                wallSeconds, wallSeconds / audioSeconds, engineFinals);
    return 0;
}
