#include "LocalTranscription/SherpaToolkit.h"

#include "LocalTranscription/LocalModelFiles.h"
#include "LocalTranscription/LocalSpeechModel.h"
#include "LocalTranscription/SherpaOnnxApi.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstring>

namespace localtranscription {

namespace {

constexpr int sampleRate = 16000;
// Tokens of a streaming transducer carry only a start; one encoder frame stands for their length.
constexpr double tokenSeconds = 0.08;

QByteArray path(const QString& folder, const char* name) {
    return QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(name));
}

void requireFiles(const QString& folder, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (!QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile())
            throw SpeechToolkitError(QStringLiteral("Modelldatei fehlt: %1").arg(QLatin1String(name)));
}

// The library lets ONNX Runtime's exceptions (a corrupt model file) pass through its C functions.
template <typename F> auto guarded(F&& call) {
    try {
        return call();
    } catch (const std::exception& error) {
        throw SpeechToolkitError(QString::fromLocal8Bit(error.what()));
    }
}

// Creates a library object from model files: a corrupt file (ONNX Runtime's exception) or a
// refusal (none) is `failure`, our German text; the library's own English text is not shown.
template <typename F> auto loaded(const char* failure, F&& create) {
    decltype(create()) made = nullptr;
    try {
        made = create();
    } catch (const std::exception&) {
        made = nullptr;
    }
    if (!made) throw SpeechToolkitError(QString::fromUtf8(failure));
    return made;
}

int threads() {
    return std::max(1, std::min(4, QThread::idealThreadCount() / 2));
}

std::vector<TokenTiming> tokensOf(const char* const* texts, const float* starts, const float* durations,
                                  int32_t count) {
    std::vector<TokenTiming> tokens;
    if (!texts || !starts || count <= 0) return tokens;
    tokens.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const double start = starts[i];
        const double end = durations ? start + durations[i] : start + tokenSeconds;
        tokens.push_back({QString::fromUtf8(texts[i]), i, start, end, 0.0f});
    }
    return tokens;
}

class SherpaBatchRecognizer : public BatchRecognizer {
public:
    explicit SherpaBatchRecognizer(const SherpaOnnxOfflineRecognizer* recognizer) : recognizer_(recognizer) {}
    ~SherpaBatchRecognizer() override { SherpaOnnxDestroyOfflineRecognizer(recognizer_); }

    Recognition recognize(const QString& file) override { return recognize(SherpaToolkit::readWave(file)); }

    Recognition recognize(std::span<const float> samples) override {
        const SherpaOnnxOfflineStream* stream = SherpaOnnxCreateOfflineStream(recognizer_);
        if (!stream) throw SpeechToolkitError(QStringLiteral("Die Erkennung konnte nicht starten."));
        SherpaOnnxAcceptWaveformOffline(stream, sampleRate, samples.data(),
                                        static_cast<int32_t>(samples.size()));
        try {
            SherpaOnnxDecodeOfflineStream(recognizer_, stream);
        } catch (const std::exception& error) {
            SherpaOnnxDestroyOfflineStream(stream);
            throw SpeechToolkitError(QString::fromLocal8Bit(error.what()));
        }
        const SherpaOnnxOfflineRecognizerResult* result = SherpaOnnxGetOfflineStreamResult(stream);
        Recognition recognition;
        if (result) {
            recognition.text = QString::fromUtf8(result->text);
            recognition.tokens =
                tokensOf(result->tokens_arr, result->timestamps, result->durations, result->count);
            SherpaOnnxDestroyOfflineRecognizerResult(result);
        }
        SherpaOnnxDestroyOfflineStream(stream);
        return recognition;
    }

private:
    const SherpaOnnxOfflineRecognizer* recognizer_;
};

class SherpaStreamingRecognizer : public StreamingRecognizer {
public:
    ~SherpaStreamingRecognizer() override { cleanup(); }

    void load(const QString& folder) override {
        cleanup();
        requireFiles(folder, {"encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx", "tokens.txt"});
        const QByteArray encoder = path(folder, "encoder.int8.onnx");
        const QByteArray decoder = path(folder, "decoder.int8.onnx");
        const QByteArray joiner = path(folder, "joiner.int8.onnx");
        const QByteArray tokens = path(folder, "tokens.txt");
        // A cache-aware NeMo streaming transducer: the library recognises the kind, the chunk and
        // the language prompts from the encoder's own metadata.
        SherpaOnnxOnlineRecognizerConfig config;
        std::memset(&config, 0, sizeof config);
        config.feat_config = {sampleRate, LocalModelFiles::liveConfig().melFeatures};
        config.model_config.transducer = {encoder.constData(), decoder.constData(), joiner.constData()};
        config.model_config.tokens = tokens.constData();
        config.model_config.num_threads = threads();
        config.model_config.provider = "cpu";
        config.decoding_method = "greedy_search";
        config.max_active_paths = 4;
        recognizer_ = loaded("Das Live-Modell konnte nicht geladen werden.",
                             [&] { return SherpaOnnxCreateOnlineRecognizer(&config); });
        reset();
    }
    void reset() override {
        if (!recognizer_) throw SpeechToolkitError(QStringLiteral("Das Live-Modell ist nicht geladen."));
        if (stream_) SherpaOnnxDestroyOnlineStream(stream_);
        stream_ = SherpaOnnxCreateOnlineStream(recognizer_);
        if (!stream_) throw SpeechToolkitError(QStringLiteral("Die Erkennung konnte nicht starten."));
        handed_ = 0;
        applyLanguage();
    }
    void setLanguage(const QString& locale) override {
        language_ = locale.toUtf8();
        applyLanguage();
    }
    void cleanup() override {
        if (stream_) SherpaOnnxDestroyOnlineStream(stream_);
        if (recognizer_) SherpaOnnxDestroyOnlineRecognizer(recognizer_);
        stream_ = nullptr;
        recognizer_ = nullptr;
    }
    void append(std::span<const float> samples) override {
        if (!stream_) throw SpeechToolkitError(QStringLiteral("Das Live-Modell ist nicht geladen."));
        SherpaOnnxOnlineStreamAcceptWaveform(stream_, sampleRate, samples.data(),
                                             static_cast<int32_t>(samples.size()));
    }
    void process() override {
        if (!stream_) throw SpeechToolkitError(QStringLiteral("Das Live-Modell ist nicht geladen."));
        guarded([&] {
            while (SherpaOnnxIsOnlineStreamReady(recognizer_, stream_))
                SherpaOnnxDecodeOnlineStream(recognizer_, stream_);
            return 0;
        });
    }
    QString transcript() override { return current().text; }
    std::vector<TokenTiming> takeTokens() override {
        Recognition now = current();
        std::vector<TokenTiming> fresh;
        for (std::size_t i = handed_; i < now.tokens.size(); ++i)
            fresh.push_back(now.tokens[i]);
        handed_ = std::max(handed_, now.tokens.size());
        return fresh;
    }
    QString finishStream() override {
        if (!stream_) throw SpeechToolkitError(QStringLiteral("Das Live-Modell ist nicht geladen."));
        SherpaOnnxOnlineStreamInputFinished(stream_);
        process();
        return current().text;
    }

private:
    void applyLanguage() {
        if (stream_) SherpaOnnxOnlineStreamSetOption(stream_, "language", language_.constData());
    }

    Recognition current() {
        Recognition recognition;
        if (!stream_) return recognition;
        const SherpaOnnxOnlineRecognizerResult* result =
            SherpaOnnxGetOnlineStreamResult(recognizer_, stream_);
        if (!result) return recognition;
        recognition.text = QString::fromUtf8(result->text);
        recognition.tokens = tokensOf(result->tokens_arr, result->timestamps, nullptr, result->count);
        SherpaOnnxDestroyOnlineRecognizerResult(result);
        return recognition;
    }

    const SherpaOnnxOnlineRecognizer* recognizer_ = nullptr;
    const SherpaOnnxOnlineStream* stream_ = nullptr;
    std::size_t handed_ = 0;
    QByteArray language_;
};

std::vector<float> embeddingOf(const SherpaOnnxSpeakerEmbeddingExtractor* extractor,
                               std::span<const float> samples) {
    std::vector<float> embedding;
    const SherpaOnnxOnlineStream* stream = SherpaOnnxSpeakerEmbeddingExtractorCreateStream(extractor);
    if (!stream) return embedding;
    SherpaOnnxOnlineStreamAcceptWaveform(stream, sampleRate, samples.data(),
                                         static_cast<int32_t>(samples.size()));
    SherpaOnnxOnlineStreamInputFinished(stream);
    if (SherpaOnnxSpeakerEmbeddingExtractorIsReady(extractor, stream)) {
        const float* values = SherpaOnnxSpeakerEmbeddingExtractorComputeEmbedding(extractor, stream);
        if (values) {
            embedding.assign(values, values + SherpaOnnxSpeakerEmbeddingExtractorDim(extractor));
            SherpaOnnxSpeakerEmbeddingExtractorDestroyEmbedding(values);
        }
    }
    SherpaOnnxDestroyOnlineStream(stream);
    return embedding;
}

} // namespace

QString SherpaToolkit::version() {
    return QString::fromUtf8(SherpaOnnxGetVersionStr());
}

std::vector<float> SherpaToolkit::readWave(const QString& file) {
    if (!QFileInfo(file).isFile()) throw SpeechToolkitError(QStringLiteral("Die Audiodatei fehlt."));
    const SherpaOnnxWave* wave = SherpaOnnxReadWave(QFile::encodeName(file).constData());
    if (!wave) throw SpeechToolkitError(QStringLiteral("Die Audiodatei ist keine lesbare WAV-Datei."));
    std::vector<float> samples(wave->samples, wave->samples + std::max(0, wave->num_samples));
    const int rate = wave->sample_rate;
    SherpaOnnxFreeWave(wave);
    if (rate != sampleRate) throw SpeechToolkitError(QStringLiteral("Die Audiodatei hat nicht 16 kHz."));
    return samples;
}

std::vector<std::pair<double, double>> SherpaToolkit::speechRanges(const QString& sileroModel,
                                                                   const std::vector<float>& samples) {
    if (!QFileInfo(sileroModel).isFile()) throw SpeechToolkitError(QStringLiteral("Modelldatei fehlt: VAD"));
    const QByteArray model = QFile::encodeName(sileroModel);
    SherpaOnnxVadModelConfig config;
    std::memset(&config, 0, sizeof config);
    config.silero_vad = {model.constData(), 0.5f, 0.25f, 0.25f, 512, 20.0f};
    config.sample_rate = sampleRate;
    config.num_threads = 1;
    config.provider = "cpu";
    const SherpaOnnxVoiceActivityDetector* vad =
        loaded("Das Sprachpausenmodell konnte nicht geladen werden.",
               [&] { return SherpaOnnxCreateVoiceActivityDetector(&config, 60.0f); });
    std::vector<std::pair<double, double>> ranges;
    const auto collect = [&] {
        while (!SherpaOnnxVoiceActivityDetectorEmpty(vad)) {
            const SherpaOnnxSpeechSegment* segment = SherpaOnnxVoiceActivityDetectorFront(vad);
            ranges.emplace_back(static_cast<double>(segment->start) / sampleRate,
                                static_cast<double>(segment->start + segment->n) / sampleRate);
            SherpaOnnxDestroySpeechSegment(segment);
            SherpaOnnxVoiceActivityDetectorPop(vad);
        }
    };
    for (std::size_t at = 0; at < samples.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, samples.size() - at);
        SherpaOnnxVoiceActivityDetectorAcceptWaveform(vad, samples.data() + at, static_cast<int32_t>(n));
        collect();
    }
    SherpaOnnxVoiceActivityDetectorFlush(vad);
    collect();
    SherpaOnnxDestroyVoiceActivityDetector(vad);
    return ranges;
}

std::unique_ptr<BatchRecognizer> SherpaToolkit::loadBatch(const QString& folder) {
    requireFiles(folder, {"encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx", "tokens.txt"});
    const QByteArray encoder = path(folder, "encoder.int8.onnx");
    const QByteArray decoder = path(folder, "decoder.int8.onnx");
    const QByteArray joiner = path(folder, "joiner.int8.onnx");
    const QByteArray tokens = path(folder, "tokens.txt");
    SherpaOnnxOfflineRecognizerConfig config;
    std::memset(&config, 0, sizeof config);
    config.feat_config = {sampleRate, 80};
    config.model_config.transducer = {encoder.constData(), decoder.constData(), joiner.constData()};
    config.model_config.tokens = tokens.constData();
    config.model_config.num_threads = threads();
    config.model_config.provider = "cpu";
    config.model_config.model_type = "nemo_transducer";
    config.decoding_method = "greedy_search";
    config.max_active_paths = 4;
    const SherpaOnnxOfflineRecognizer* recognizer = loaded(
        "Das Modell konnte nicht geladen werden.", [&] { return SherpaOnnxCreateOfflineRecognizer(&config); });
    return std::make_unique<SherpaBatchRecognizer>(recognizer);
}

std::unique_ptr<StreamingRecognizer> SherpaToolkit::makeStreaming() {
    return std::make_unique<SherpaStreamingRecognizer>();
}

Diarization SherpaToolkit::diarize(const DiarizationSettings& settings, const QString& modelFolder,
                                   const QString& file) {
    requireFiles(modelFolder, {"segmentation.onnx", "embedding.onnx"});
    const std::vector<float> samples = readWave(file);
    const QByteArray segmentation = path(modelFolder, "segmentation.onnx");
    const QByteArray embedding = path(modelFolder, "embedding.onnx");
    SherpaOnnxOfflineSpeakerDiarizationConfig config;
    std::memset(&config, 0, sizeof config);
    config.segmentation.pyannote.model = segmentation.constData();
    config.segmentation.pyannote.window_shift_ratio = static_cast<float>(settings.stepRatio);
    config.segmentation.num_threads = threads();
    config.segmentation.provider = "cpu";
    config.embedding = {embedding.constData(), threads(), 0, "cpu"};
    // The toolkit clusters by distance; a fixed count replaces the threshold. It has no minimum
    // count, so `minSpeakers` leaves the clustering to decide alone.
    config.clustering.num_clusters = settings.exactSpeakers.value_or(-1);
    config.clustering.threshold = static_cast<float>(1.0 - settings.clusteringThreshold);
    config.min_duration_on = static_cast<float>(settings.minSpeechSeconds);
    config.min_duration_off = static_cast<float>(settings.minSilenceSeconds);
    const SherpaOnnxOfflineSpeakerDiarization* diarizer =
        loaded("Die Sprechermodelle konnten nicht geladen werden.",
               [&] { return SherpaOnnxCreateOfflineSpeakerDiarization(&config); });
    Diarization out;
    const SherpaOnnxOfflineSpeakerDiarizationResult* result = nullptr;
    try {
        result = SherpaOnnxOfflineSpeakerDiarizationProcess(diarizer, samples.data(),
                                                            static_cast<int32_t>(samples.size()));
    } catch (const std::exception&) {
        result = nullptr;
    }
    if (result) {
        const int32_t count = SherpaOnnxOfflineSpeakerDiarizationResultGetNumSegments(result);
        const SherpaOnnxOfflineSpeakerDiarizationSegment* segments =
            SherpaOnnxOfflineSpeakerDiarizationResultSortByStartTime(result);
        for (int32_t i = 0; segments && i < count; ++i)
            out.segments.push_back(
                {QString::number(segments[i].speaker), segments[i].start, segments[i].end});
        if (segments) SherpaOnnxOfflineSpeakerDiarizationDestroySegment(segments);
        SherpaOnnxOfflineSpeakerDiarizationDestroyResult(result);
    }
    SherpaOnnxDestroyOfflineSpeakerDiarization(diarizer);
    if (!result) throw SpeechToolkitError(QStringLiteral("Die Sprechertrennung ist fehlgeschlagen."));
    if (settings.chunkEmbeddings) {
        // The toolkit hands out no chunk embeddings: one embedding per segment long enough for one.
        const SherpaOnnxSpeakerEmbeddingExtractorConfig extractorConfig{embedding.constData(), threads(), 0,
                                                                        "cpu"};
        const SherpaOnnxSpeakerEmbeddingExtractor* extractor =
            loaded("Die Sprechermodelle konnten nicht geladen werden.",
                   [&] { return SherpaOnnxCreateSpeakerEmbeddingExtractor(&extractorConfig); });
        int chunk = 0;
        for (const SpeakerSegment& s : out.segments) {
            if (s.end - s.start < settings.minEmbeddingSeconds) continue;
            const auto from = static_cast<std::size_t>(std::max(0.0f, s.start) * sampleRate);
            const auto to = std::min(samples.size(), static_cast<std::size_t>(s.end * sampleRate));
            if (to <= from) continue;
            std::vector<float> values = embeddingOf(extractor, std::span(samples).subspan(from, to - from));
            if (!values.empty())
                out.chunks.push_back({s.speaker, chunk++, 0, s.start, s.end, std::move(values)});
        }
        SherpaOnnxDestroySpeakerEmbeddingExtractor(extractor);
    }
    return out;
}

} // namespace localtranscription
