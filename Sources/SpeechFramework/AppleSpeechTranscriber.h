#pragma once

#include "LiveTranscription/LiveTranscriber.h"
#include "SpeechFramework/AudioConverter.h"
#include "SpeechFramework/SpeechPlatform.h"
#include "Support/Clock.h"

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace speechframework {

using audiocapture::TrackKind;

// Why the on-device recogniser could not start.
class AppleSpeechError : public support::Error {
public:
    enum class Kind { unsupportedLocale, unavailable, noAudioFormat };

    static AppleSpeechError unsupportedLocale(const QString& identifier) {
        return AppleSpeechError(Kind::unsupportedLocale, identifier);
    }
    static AppleSpeechError unavailable() { return AppleSpeechError(Kind::unavailable, {}); }
    static AppleSpeechError noAudioFormat() { return AppleSpeechError(Kind::noAudioFormat, {}); }

    Kind kind() const { return kind_; }
    QString description() const override;

private:
    AppleSpeechError(Kind kind, QString identifier) : kind_(kind), identifier_(std::move(identifier)) {}

    Kind kind_;
    QString identifier_;
};

// The live engine behind the provider "apple": transcribes one track on this machine with the
// on-device recogniser of the speech platform (PocketSphinx here), without network or account.
//
// send() only queues the block. One worker thread of the engine runs the start-up, then the pump
// that hands every queued block, in order, to the analyzer (converted when the analyzer wants
// another format than the 16 kHz mono int16 source), and at finish() the shut-down: it waits for
// the pump to drain, ends the analyzer's input, finalises, waits for the last results and reports
// `finished`. Results become `volatile` and `final` segments with times from the first block.
// Every failure is a `failed` status with the engine's name first; a failed engine still accepts
// (and discards) audio and always ends with `finished`.
//
// Lives on one thread with an event loop; every signal comes from there. The finish deadline is
// measured on the clock; audio still queued when it passes is not transcribed and is reported as
// a gap.
class AppleSpeechTranscriber : public livetranscription::LiveTranscriber {
    Q_OBJECT

public:
    // The format the capture side delivers.
    static constexpr AudioFormat sourceFormat{CommonFormat::int16, 16000, 1, true};

    AppleSpeechTranscriber(TrackKind track, QString locale, QStringList terms,
                           std::shared_ptr<SpeechPlatform> platform,
                           support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~AppleSpeechTranscriber() override; // stops the worker; an unfinished start-up is waited for

    // On this machine's recogniser (PocketSphinx with the installed models).
    static std::unique_ptr<AppleSpeechTranscriber> onDevice(TrackKind track, const QString& locale,
                                                            const QStringList& terms);
    // The recognition locale for the language setting: "en-US" for "en", otherwise "de-DE".
    static QString localeForLanguage(const QString& appleLanguage);
    // What every failure text starts with.
    static QString failurePrefix();

    void start() override;
    void send(std::span<const std::int16_t> samples) override;
    void finish(std::chrono::milliseconds maxWait) override;
    bool hasEnded() const override { return ended_; }

    const QString& locale() const { return locale_; }

private:
    class ResultsReader;

    void run();
    bool prepare();
    void pump();
    void shutDown();
    std::unique_ptr<AudioPCMBuffer> makeBuffer(const std::vector<std::int16_t>& samples);
    void post(livetranscription::LiveTranscriptionEvent event);
    void postFailure(const QString& description);
    void complete();
    void deadlinePassed();

    const TrackKind track_;
    const QString locale_;
    const QStringList terms_;
    const std::shared_ptr<SpeechPlatform> platform_;
    support::Clock& clock_;
    const std::unique_ptr<ResultsReader> results_;

    // The queue between send() and the pump.
    std::mutex audioMutex_;
    std::condition_variable audioReady_;
    std::deque<std::vector<std::int16_t>> audio_;
    bool audioEnded_ = false;
    bool discardAudio_ = false; // the finish deadline passed or the engine is going away
    std::atomic<qint64> sentSamples_{0};
    std::atomic<qint64> handledSamples_{0};

    // Worker state (the worker thread only, once started).
    std::thread worker_;
    std::unique_ptr<SpeechAnalyzer> analyzer_;
    std::unique_ptr<AudioConverter> converter_;
    std::optional<AudioFormat> analyzerFormat_;
    bool inputOpen_ = false;
    std::atomic<bool> failed_{false};

    // The object's own thread.
    bool started_ = false;
    bool finishing_ = false;
    bool ended_ = false;
    std::unique_ptr<support::TimerHandle> deadline_;
};

} // namespace speechframework
