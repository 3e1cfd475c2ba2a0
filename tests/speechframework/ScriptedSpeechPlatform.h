/*
 * Lets a test drive a speech engine without real recognition. The platform hands out analyzers
 * that hold only a reference back to it, so the calls, buffers, context and result sink of a
 * session collect in one object behind one mutex. A successful start() publishes the sink and
 * wakes deliver() and endResults(), which block until then. From there results reach the engine
 * either from the test's thread or from the finalisation. The platform must outlive its analyzers
 * and the installation function it returns.
 */
#pragma once

#include "SpeechFramework/SpeechPlatform.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace speechtest {

using namespace speechframework;

// A buffer as the analyzer received it.
struct ReceivedBuffer {
    AudioFormat format;
    std::int64_t frameCapacity = 0;
    std::int64_t frameLength = 0;
    // Only the vector that matches format.commonFormat is filled, the other stays empty.
    std::vector<std::int16_t> int16;
    std::vector<float> float32;
};

// A speech platform played by the test: every answer and failure is set beforehand, every call is
// recorded, and results are handed to the engine when the test says so. Thread-safe: the engine
// calls it from its worker thread.
class ScriptedSpeechPlatform : public SpeechPlatform {
public:
    struct Script {
        bool available = true;
        QStringList supported{QStringLiteral("de-DE"), QStringLiteral("en-US")};
        bool needsInstallation = false;
        bool holdInstallation = false; // the installation waits for release()
        // Here and in the errors below, a set text is thrown as a SpeechPlatformError by that
        // step; an empty optional lets the step succeed.
        std::optional<QString> installationError;
        std::optional<AudioFormat> format = AudioFormat{};
        std::optional<QString> contextError;
        std::optional<QString> prepareError;
        std::optional<QString> startError;
        std::optional<QString> finalizeError;
        std::vector<SpeechResult> resultsAtFinalize; // delivered by the finalisation
        // Set to false to keep the results open after the finalisation, so that the test ends them
        // itself through endResults().
        bool endResultsAtFinalize = true;
    };

    explicit ScriptedSpeechPlatform(Script script) : script_(std::move(script)) {}

    bool isAvailable() const override {
        record(QStringLiteral("isAvailable"));
        return script_.available;
    }
    std::optional<QString> supportedLocale(const QString& locale) const override {
        record(QStringLiteral("supportedLocale ") + locale);
        // The match is exact and case-sensitive: "de-DE" is found, while "de" or "de-de" gives
        // nullopt.
        if (script_.supported.contains(locale)) return locale;
        return std::nullopt;
    }
    // An empty function says that nothing needs installing. The request is recorded here and
    // "install" only when the returned function runs, so calls() tells asking from installing.
    std::function<void()> assetInstallationRequest(const TranscriptionModule& module) override {
        std::lock_guard lock(mutex_);
        module_ = module;
        calls_.append(QStringLiteral("assetInstallationRequest"));
        if (!script_.needsInstallation) return {};
        return [this] {
            // Must come before the lock below: record() takes the same non-recursive mutex. It
            // also shows the installation as begun while it is still held.
            record(QStringLiteral("install"));
            std::unique_lock lock(mutex_);
            // Waiting gives up the mutex, so release() can change the flag meanwhile. A release()
            // that came earlier is not lost, because the flag is checked first.
            changed_.wait(lock, [this] { return !script_.holdInstallation; });
            if (script_.installationError) throw SpeechPlatformError(*script_.installationError);
        };
    }
    std::unique_ptr<SpeechAnalyzer> makeAnalyzer(const TranscriptionModule& module) override;

    void release() {
        {
            std::lock_guard lock(mutex_);
            script_.holdInstallation = false;
        }
        changed_.notify_all();
    }

    // Hands a result to the engine, as the analyzer's own thread would.
    void deliver(const SpeechResult& result) {
        // The mutex is free again when the sink is called, so the engine may call back into the
        // platform from its result handler.
        SpeechResultSink* sink = waitForSink();
        sink->result(result);
    }
    void endResults(const std::optional<QString>& error) { waitForSink()->ended(error); }

    QStringList calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<ReceivedBuffer> buffers() const {
        std::lock_guard lock(mutex_);
        return buffers_;
    }
    std::optional<TranscriptionModule> module() const {
        std::lock_guard lock(mutex_);
        return module_;
    }
    std::optional<QStringList> context() const {
        std::lock_guard lock(mutex_);
        return context_;
    }

private:
    class Analyzer;
    friend class Analyzer;

    void record(const QString& call) const {
        std::lock_guard lock(mutex_);
        calls_.append(call);
    }
    // Waits without a time limit: if start() is scripted to fail and no sink was set before, the
    // caller blocks for good. The sink is not cleared later, so after one successful start this
    // returns at once.
    SpeechResultSink* waitForSink() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return sink_ != nullptr; });
        return sink_;
    }

    Script script_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Mutable, like the mutex, because the const queries are recorded too.
    mutable QStringList calls_;
    std::vector<ReceivedBuffer> buffers_;
    std::optional<TranscriptionModule> module_;
    std::optional<QStringList> context_;
    SpeechResultSink* sink_ = nullptr;
};

class ScriptedSpeechPlatform::Analyzer : public SpeechAnalyzer {
public:
    explicit Analyzer(ScriptedSpeechPlatform& platform) : platform_(platform) {}

    std::optional<AudioFormat> bestAvailableAudioFormat() override {
        platform_.record(QStringLiteral("bestAvailableAudioFormat"));
        return platform_.script_.format;
    }
    void setContext(const QStringList& contextualStrings) override {
        platform_.record(QStringLiteral("setContext"));
        {
            // Stored before the scripted error is thrown, so context() shows the strings even for
            // a call that fails.
            std::lock_guard lock(platform_.mutex_);
            platform_.context_ = contextualStrings;
        }
        if (platform_.script_.contextError) throw SpeechPlatformError(*platform_.script_.contextError);
    }
    void prepareToAnalyze(const AudioFormat&) override {
        platform_.record(QStringLiteral("prepareToAnalyze"));
        if (platform_.script_.prepareError) throw SpeechPlatformError(*platform_.script_.prepareError);
    }
    void start(SpeechResultSink& results) override {
        platform_.record(QStringLiteral("start"));
        // Thrown before the sink is published: a failed start leaves sink_ as it was and wakes
        // nobody.
        if (platform_.script_.startError) throw SpeechPlatformError(*platform_.script_.startError);
        {
            std::lock_guard lock(platform_.mutex_);
            platform_.sink_ = &results;
        }
        // Installations wait on the same condition variable, so waking a single thread could pick
        // one whose condition has not changed.
        platform_.changed_.notify_all();
    }
    void analyze(const AudioPCMBuffer& buffer) override {
        ReceivedBuffer received{buffer.format(), buffer.frameCapacity(), buffer.frameLength(), {}, {}};
        // A frame holds one sample per channel: 160 frames of two channels are 320 samples.
        const auto samples = static_cast<std::size_t>(buffer.frameLength() * buffer.format().channels);
        if (buffer.format().commonFormat == CommonFormat::int16)
            received.int16.assign(buffer.int16Data(), buffer.int16Data() + samples);
        else
            received.float32.assign(buffer.float32Data(), buffer.float32Data() + samples);
        // Taken only after the samples are copied. Call and buffer go in under one lock, so the
        // nth "analyze" in calls() belongs to the nth entry of buffers().
        std::lock_guard lock(platform_.mutex_);
        platform_.calls_.append(QStringLiteral("analyze"));
        platform_.buffers_.push_back(std::move(received));
    }
    void endInput() override { platform_.record(QStringLiteral("endInput")); }
    void finalizeAndFinishThroughEndOfInput() override {
        platform_.record(QStringLiteral("finalize"));
        // A scripted failure delivers neither the results nor their end. Without one, both reach
        // the sink on the calling thread before this returns, which needs an earlier successful
        // start().
        if (platform_.script_.finalizeError) throw SpeechPlatformError(*platform_.script_.finalizeError);
        for (const SpeechResult& result : platform_.script_.resultsAtFinalize)
            platform_.sink_->result(result);
        if (platform_.script_.endResultsAtFinalize) platform_.sink_->ended(std::nullopt);
    }

private:
    ScriptedSpeechPlatform& platform_;
};

// Defined down here because make_unique needs the complete Analyzer; inline lets several sources
// include the header.
inline std::unique_ptr<SpeechAnalyzer>
ScriptedSpeechPlatform::makeAnalyzer(const TranscriptionModule& module) {
    record(QStringLiteral("makeAnalyzer ") + module.locale);
    return std::make_unique<Analyzer>(*this);
}

} // namespace speechtest
