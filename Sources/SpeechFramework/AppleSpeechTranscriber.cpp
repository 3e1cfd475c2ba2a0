#include "AppleSpeechTranscriber.h"

#include "SpeechFramework/PocketSphinxPlatform.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUuid>
#include <cmath>

namespace speechframework {

using livetranscription::FinalSegment;
using livetranscription::LiveConnectionStatus;
using livetranscription::LiveTranscriptionEvent;
using livetranscription::StatusChange;
using livetranscription::TranscriptGap;
using livetranscription::TranscriptSegment;
using livetranscription::VolatileSegment;

namespace {

constexpr qint64 samplesPerMs = 16;

// Seconds on the analyzer's time line to milliseconds, halves away from zero; 0 when not numeric.
qint64 milliseconds(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return static_cast<qint64>(std::llround(seconds * 1000.0));
}

// Blanks and tabs go; line breaks stay.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> languageCode(const QString& locale) {
    const QString language = locale.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (language.isEmpty()) return std::nullopt;
    return language;
}

} // namespace

QString AppleSpeechError::description() const {
    switch (kind_) {
    case Kind::unsupportedLocale:
        return QCoreApplication::translate("AppleSpeechError", "Sprache %1 wird nicht unterstützt")
            .arg(identifier_);
    case Kind::unavailable:
        return QCoreApplication::translate("AppleSpeechError", "auf diesem Rechner nicht verfügbar");
    case Kind::noAudioFormat:
        return QCoreApplication::translate("AppleSpeechError", "kein passendes Audioformat");
    }
    return {};
}

// The results task: maps the analyzer's results to events and tells the shut-down when they end.
class AppleSpeechTranscriber::ResultsReader : public SpeechResultSink {
public:
    explicit ResultsReader(AppleSpeechTranscriber& engine) : engine_(engine) {}

    // Before the analyzer starts.
    void setLanguage(std::optional<QString> language) { language_ = std::move(language); }

    void result(const SpeechResult& result) override {
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
        }
        TranscriptSegment segment{QUuid::createUuid(),
                                  engine_.track_,
                                  milliseconds(result.startSeconds),
                                  milliseconds(result.endSeconds),
                                  trimBlanks(result.text),
                                  std::nullopt,
                                  language_};
        if (result.isFinal)
            engine_.post(FinalSegment{std::move(segment)});
        else
            engine_.post(VolatileSegment{std::move(segment)});
    }

    void ended(const std::optional<QString>& error) override {
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            ended_ = true;
            // Posted under the lock: nothing the reader sends can overtake it.
            if (error)
                engine_.postFailure(*error);
            else
                engine_.post(VolatileSegment{std::nullopt});
        }
        changed_.notify_all();
    }

    // Stops listening without a further event (finalisation failed or the engine goes away).
    void abandon() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }

    void waitUntilEnded() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ended_; });
    }

private:
    AppleSpeechTranscriber& engine_;
    std::optional<QString> language_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
};

AppleSpeechTranscriber::AppleSpeechTranscriber(TrackKind track, QString locale, QStringList terms,
                                               std::shared_ptr<SpeechPlatform> platform,
                                               support::Clock& clock, QObject* parent)
    : LiveTranscriber(parent), track_(track), locale_(std::move(locale)), terms_(std::move(terms)),
      platform_(std::move(platform)), clock_(clock), results_(std::make_unique<ResultsReader>(*this)) {}

AppleSpeechTranscriber::~AppleSpeechTranscriber() {
    {
        std::lock_guard lock(audioMutex_);
        audioEnded_ = true;
        discardAudio_ = true;
    }
    audioReady_.notify_all();
    // A shut-down waiting for results that will not come any more is let go.
    results_->abandon();
    if (worker_.joinable()) worker_.join();
}

std::unique_ptr<AppleSpeechTranscriber>
AppleSpeechTranscriber::onDevice(TrackKind track, const QString& locale, const QStringList& terms) {
    return std::make_unique<AppleSpeechTranscriber>(track, locale, terms, PocketSphinxPlatform::shared());
}

QString AppleSpeechTranscriber::localeForLanguage(const QString& appleLanguage) {
    return appleLanguage == QLatin1String("en") ? QStringLiteral("en-US") : QStringLiteral("de-DE");
}

QString AppleSpeechTranscriber::failurePrefix() {
    return QCoreApplication::translate("AppleSpeechTranscriber", "PocketSphinx-Spracherkennung: ");
}

void AppleSpeechTranscriber::start() {
    if (started_ || finishing_) return;
    started_ = true;
    worker_ = std::thread([this] { run(); });
}

void AppleSpeechTranscriber::send(std::span<const std::int16_t> samples) {
    if (samples.empty()) return;
    {
        std::lock_guard lock(audioMutex_);
        if (audioEnded_) return;
        audio_.emplace_back(samples.begin(), samples.end());
        sentSamples_ += static_cast<qint64>(samples.size());
    }
    audioReady_.notify_one();
}

void AppleSpeechTranscriber::finish(std::chrono::milliseconds maxWait) {
    if (finishing_ || ended_) return;
    finishing_ = true;
    {
        std::lock_guard lock(audioMutex_);
        audioEnded_ = true;
    }
    audioReady_.notify_all();
    if (!started_) {
        // Never started: nothing was analysed and nothing is pending.
        QMetaObject::invokeMethod(
            this, [this] { complete(); }, Qt::QueuedConnection);
        return;
    }
    deadline_ = clock_.schedule(maxWait, this, [this] { deadlinePassed(); });
}

void AppleSpeechTranscriber::run() {
    if (!prepare()) failed_ = true;
    pump();
    shutDown();
    QMetaObject::invokeMethod(
        this, [this] { complete(); }, Qt::QueuedConnection);
}

bool AppleSpeechTranscriber::prepare() {
    try {
        if (!platform_->isAvailable()) throw AppleSpeechError::unavailable();
        const std::optional<QString> supported = platform_->supportedLocale(locale_);
        if (!supported) throw AppleSpeechError::unsupportedLocale(locale_);
        const TranscriptionModule module{*supported, true, true, true};
        if (const std::function<void()> installation = platform_->assetInstallationRequest(module)) {
            post(StatusChange{LiveConnectionStatus::preparing(
                QCoreApplication::translate("AppleSpeechTranscriber", "Sprachmodell wird geladen …"))});
            installation();
        }
        std::unique_ptr<SpeechAnalyzer> analyzer = platform_->makeAnalyzer(module);
        const std::optional<AudioFormat> format = analyzer->bestAvailableAudioFormat();
        if (!format) throw AppleSpeechError::noAudioFormat();
        analyzerFormat_ = *format;
        if (*format != sourceFormat) {
            QString problem;
            converter_ = AudioConverter::make(sourceFormat, *format, &problem);
            if (!converter_ && !problem.isEmpty()) throw SpeechPlatformError(problem);
            if (!converter_) throw AppleSpeechError::noAudioFormat();
        }
        if (!terms_.isEmpty()) analyzer->setContext(terms_);
        analyzer->prepareToAnalyze(*format);
        results_->setLanguage(languageCode(*supported));
        inputOpen_ = true;
        analyzer_ = std::move(analyzer);
        analyzer_->start(*results_);
        post(StatusChange{LiveConnectionStatus::connected()});
        return true;
    } catch (const support::Error& error) {
        postFailure(error.description());
    } catch (const std::exception& error) {
        postFailure(QString::fromLocal8Bit(error.what()));
    }
    // A start that failed half-way takes its analyzer down with it.
    results_->abandon();
    analyzer_.reset();
    inputOpen_ = false;
    return false;
}

void AppleSpeechTranscriber::pump() {
    for (;;) {
        std::vector<std::int16_t> block;
        {
            std::unique_lock lock(audioMutex_);
            audioReady_.wait(lock, [this] { return !audio_.empty() || audioEnded_; });
            if (discardAudio_) {
                audio_.clear();
                return;
            }
            if (audio_.empty()) return; // ended and drained
            block = std::move(audio_.front());
            audio_.pop_front();
        }
        if (!failed_ && inputOpen_) {
            if (std::unique_ptr<AudioPCMBuffer> buffer = makeBuffer(block)) analyzer_->analyze(*buffer);
        }
        handledSamples_ += static_cast<qint64>(block.size());
    }
}

void AppleSpeechTranscriber::shutDown() {
    if (inputOpen_) {
        analyzer_->endInput();
        inputOpen_ = false;
    }
    if (!analyzer_ || failed_) return;
    try {
        analyzer_->finalizeAndFinishThroughEndOfInput();
    } catch (const support::Error& error) {
        postFailure(error.description());
        results_->abandon();
    }
    results_->waitUntilEnded();
}

std::unique_ptr<AudioPCMBuffer> AppleSpeechTranscriber::makeBuffer(const std::vector<std::int16_t>& samples) {
    if (samples.empty()) return nullptr;
    const auto count = static_cast<std::int64_t>(samples.size());
    std::unique_ptr<AudioPCMBuffer> source = AudioPCMBuffer::make(sourceFormat, count);
    if (!source) return nullptr;
    source->setFrameLength(count);
    std::copy(samples.begin(), samples.end(), source->int16Data());
    if (!converter_ || !analyzerFormat_) return source;

    const auto capacity =
        static_cast<std::int64_t>(
            std::floor(analyzerFormat_->sampleRate * static_cast<double>(count) / sourceFormat.sampleRate)) +
        64;
    std::unique_ptr<AudioPCMBuffer> output = AudioPCMBuffer::make(*analyzerFormat_, capacity);
    if (!output) return nullptr;
    bool offered = false;
    QString error;
    const AudioConverter::OutputStatus status =
        converter_->convert(*output, error, [&](AudioConverter::InputStatus& given) -> const AudioPCMBuffer* {
            if (offered) {
                given = AudioConverter::InputStatus::noDataNow;
                return nullptr;
            }
            offered = true;
            given = AudioConverter::InputStatus::haveData;
            return source.get();
        });
    if (status == AudioConverter::OutputStatus::error) return nullptr;
    return output;
}

void AppleSpeechTranscriber::post(LiveTranscriptionEvent event) {
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(event)] {
            if (!ended_) emit this->event(event);
        },
        Qt::QueuedConnection);
}

void AppleSpeechTranscriber::postFailure(const QString& description) {
    post(StatusChange{LiveConnectionStatus::failed(failurePrefix() + description)});
}

void AppleSpeechTranscriber::complete() {
    if (ended_) return;
    ended_ = true;
    deadline_.reset();
    emit event(StatusChange{LiveConnectionStatus::finished()});
    emit ended();
}

void AppleSpeechTranscriber::deadlinePassed() {
    if (ended_) return;
    {
        std::lock_guard lock(audioMutex_);
        discardAudio_ = true;
    }
    audioReady_.notify_all();
    const qint64 handled = handledSamples_;
    const qint64 sent = sentSamples_;
    if (!failed_ && handled < sent) emit event(TranscriptGap{handled / samplesPerMs, sent / samplesPerMs});
    emit event(VolatileSegment{std::nullopt});
    complete();
}

} // namespace speechframework
