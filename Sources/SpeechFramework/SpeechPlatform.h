#pragma once

#include "SpeechFramework/AudioFormat.h"
#include "Support/Error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace speechframework {

// A failure of the speech platform; the description is the platform's own, shown after the
// engine's name.
class SpeechPlatformError : public support::Error {
public:
    explicit SpeechPlatformError(QString description) : description_(std::move(description)) {}
    QString description() const override { return description_; }

private:
    QString description_;
};

// What a transcription module is asked for: the locale and which results to report.
struct TranscriptionModule {
    QString locale;               // a supported locale's identifier, for example "en-US"
    bool volatileResults = false; // report changing previews besides finals
    bool fastResults = false;     // prefer early results over waiting for more context
    bool audioTimeRange = false;  // attach each result's place on the audio time line

    bool operator==(const TranscriptionModule&) const = default;
};

// One result of the transcription module. Times are seconds on the analyzer's time line, which
// starts at the first input buffer; a time that is not a finite number is "not numeric".
struct SpeechResult {
    double startSeconds = 0;
    double endSeconds = 0;
    QString text;
    bool isFinal = false;
};

// Where an analyzer delivers its results, in order. After `ended` nothing more is delivered.
class SpeechResultSink {
public:
    virtual ~SpeechResultSink() = default;
    virtual void result(const SpeechResult& result) = 0;
    // The results are over: normally (no error) after finalisation, or with the platform's error.
    virtual void ended(const std::optional<QString>& error) = 0;
};

// The analyzer of one audio stream with one transcription module. Its operations are called one at
// a time from the engine's own thread, in the order: bestAvailableAudioFormat, setContext (only
// with terms), prepareToAnalyze, start, analyze … , endInput, finalizeAndFinishThroughEndOfInput.
// Results may be delivered from inside those calls or from a thread of the analyzer's own.
class SpeechAnalyzer {
public:
    virtual ~SpeechAnalyzer() = default;
    // The input format the module wants; nothing when no format is usable.
    virtual std::optional<AudioFormat> bestAvailableAudioFormat() = 0;
    // Biases recognition towards these terms. Throws SpeechPlatformError.
    virtual void setContext(const QStringList& contextualStrings) = 0;
    // Loads the model for this input format. Throws SpeechPlatformError.
    virtual void prepareToAnalyze(const AudioFormat& format) = 0;
    // Begins analysing; results go to `results`, which outlives the analyzer's use of it.
    // Throws SpeechPlatformError.
    virtual void start(SpeechResultSink& results) = 0;
    // One buffer of input in the prepared format. Buffers lie on one continuous time line.
    virtual void analyze(const AudioPCMBuffer& buffer) = 0;
    // No more input follows.
    virtual void endInput() = 0;
    // Delivers every pending result, then ends the results. Throws SpeechPlatformError.
    virtual void finalizeAndFinishThroughEndOfInput() = 0;
};

// The on-device speech recogniser of the system: the operations the live engine uses.
// Thread-safe; the engine calls it from its own thread.
class SpeechPlatform {
public:
    virtual ~SpeechPlatform() = default;
    // False when this machine has no on-device transcription.
    virtual bool isAvailable() const = 0;
    // The identifier of a supported locale equivalent to `locale`; nothing when unsupported.
    virtual std::optional<QString> supportedLocale(const QString& locale) const = 0;
    // An installation to run when the module's model must first be installed (it may take long
    // and throws SpeechPlatformError); nothing when the model is ready.
    virtual std::function<void()> assetInstallationRequest(const TranscriptionModule& module) = 0;
    // The analyzer for the module. Throws SpeechPlatformError.
    virtual std::unique_ptr<SpeechAnalyzer> makeAnalyzer(const TranscriptionModule& module) = 0;
};

} // namespace speechframework
