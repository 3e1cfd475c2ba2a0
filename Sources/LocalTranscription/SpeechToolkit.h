#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace localtranscription {

// One recognised token as the recogniser hands it out; times in seconds from the start of the
// file or stream.
struct TokenTiming {
    QString text;
    int id = 0;
    double start = 0.0;
    double end = 0.0;
    float confidence = 0.0f;
    bool operator==(const TokenTiming&) const = default;
};

struct WordTiming {
    QString text;
    double start = 0.0;
    double end = 0.0;
    bool operator==(const WordTiming&) const = default;
};

// The toolkit's grouping of sub-word tokens into words: a token that begins with the word marker
// "▁" (U+2581) or a space starts a new word, other tokens continue the current one; the markers
// are dropped, and a word that is empty after that is left out.
std::vector<WordTiming> groupWords(std::span<const TokenTiming> tokens);

struct Recognition {
    QString text;
    std::vector<TokenTiming> tokens;
};

// The loaded batch model. Each call decodes with fresh state and no language given.
class BatchRecognizer {
public:
    virtual ~BatchRecognizer() = default;
    // A 16 kHz mono WAV file; throws SpeechToolkitError.
    virtual Recognition recognize(const QString& file) = 0;
    // Samples in -1...1 at 16 kHz; throws SpeechToolkitError.
    virtual Recognition recognize(std::span<const float> samples) = 0;
};

// A streaming recogniser of the live model. Used by one owner at a time, from one thread at a time.
class StreamingRecognizer {
public:
    virtual ~StreamingRecognizer() = default;
    // Loads the model files from the folder; throws.
    virtual void load(const QString& folder) = 0;
    // Ready for a new stream; throws.
    virtual void reset() = 0;
    // The language of this stream and of every later one, as a locale of the live model
    // ("de-DE", "en-US"); empty: the model detects it.
    virtual void setLanguage(const QString& locale) = 0;
    // Releases the loaded model; never fails.
    virtual void cleanup() = 0;
    // 16 kHz samples in -1...1; throws.
    virtual void append(std::span<const float> samples) = 0;
    // Decodes what was appended; throws.
    virtual void process() = 0;
    // The running transcript of the stream.
    virtual QString transcript() = 0;
    // The tokens recognised since the previous call, each once, times from the stream's start.
    virtual std::vector<TokenTiming> takeTokens() = 0;
    // Decodes the rest and returns the whole transcript; throws.
    virtual QString finishStream() = 0;
};

struct DiarizationSettings {
    double windowSeconds = 10.0;
    double stepRatio = 0.2;
    double onset = 0.5;
    double offset = 0.5;
    double minSpeechSeconds = 0.0;
    double minSilenceSeconds = 0.0;
    int windowsPerBatch = 32;
    int embeddingsPerBatch = 32;
    bool excludeOverlap = true;
    double minEmbeddingSeconds = 0.5;
    double clusteringThreshold = 0.6;
    double warmStartFa = 0.07;
    double warmStartFb = 0.8;
    bool constrainedAssignment = true;
    std::optional<int> exactSpeakers;
    std::optional<int> minSpeakers;
    int vbxMaxIterations = 20;
    double vbxTolerance = 0.0001;
    double minGapSeconds = 0.1;
    bool forceExclusive = false;
    bool zeroVoteReembedding = true;
    double zeroVoteMinSeconds = 0.2;
    bool chunkEmbeddings = false;
    bool operator==(const DiarizationSettings&) const = default;
};

struct SpeakerSegment {
    QString speaker;
    float start = 0.0f;
    float end = 0.0f;
};

struct ChunkEmbedding {
    QString speaker;
    int chunk = 0;
    int speakerIndex = 0;
    double start = 0.0;
    double end = 0.0;
    std::vector<float> embedding;
};

struct Diarization {
    std::vector<SpeakerSegment> segments;
    std::vector<ChunkEmbedding> chunks; // only when asked for
};

// Everything the engine asks of the on-device speech toolkit. The sherpa-onnx backend is one
// implementation; the engine's own logic is tested with a scripted one.
class SpeechToolkit {
public:
    virtual ~SpeechToolkit() = default;
    // Reads the batch model from its folder; throws SpeechToolkitError.
    virtual std::unique_ptr<BatchRecognizer> loadBatch(const QString& folder) = 0;
    // A new streaming recogniser of the live configuration, not loaded yet.
    virtual std::unique_ptr<StreamingRecognizer> makeStreaming() = 0;
    // Loads the diarization models from `modelFolder` and processes the file; throws.
    virtual Diarization diarize(const DiarizationSettings& settings, const QString& modelFolder,
                                const QString& file) = 0;
};

} // namespace localtranscription
