#pragma once

// A scripted speech toolkit for the engine and the transcribers, and a models folder of small
// files in a private data location.

#include "LocalTranscription/LocalModelFiles.h"
#include "LocalTranscription/SpeechToolkit.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace scripted {

using namespace localtranscription;

// What every scripted recogniser reports, shared with the test.
struct Counters {
    std::atomic<int> streamingMade{0};
    std::atomic<int> loads{0};
    std::atomic<int> resets{0};
    std::atomic<int> cleanups{0};
    std::atomic<int> batchLoads{0};
};

// A gate a scripted call waits at until the test opens it.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitReached() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return reached_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool reached_ = false;
};

struct Script {
    Counters counters;
    // Streaming: tokens handed out after each process() call, in order; the rest after finish.
    std::deque<std::vector<TokenTiming>> tokensPerProcess;
    std::vector<TokenTiming> tokensAtFinish;
    std::deque<QString> transcripts; // transcript() after each process()
    QString finishText;
    bool failReset = false;
    int failAppendAt = -1; // the n-th append (from 0) throws
    bool failFinish = false;
    Gate* loadGate = nullptr;
    std::vector<std::vector<float>> appended;
    QStringList languages; // every setLanguage, in order
    // Batch.
    Recognition batchResult;
    std::vector<float> batchSamples;
    // Diarization.
    Diarization diarization;
    std::vector<DiarizationSettings> diarizeCalls;
    std::mutex mutex;
};

class Streaming : public StreamingRecognizer {
public:
    explicit Streaming(Script& script) : script_(script) {}
    void load(const QString&) override {
        if (script_.loadGate) script_.loadGate->pass();
        ++script_.counters.loads;
    }
    void reset() override {
        ++script_.counters.resets;
        if (script_.failReset) throw SpeechToolkitError(QStringLiteral("reset failed"));
    }
    void setLanguage(const QString& locale) override {
        std::lock_guard lock(script_.mutex);
        script_.languages.append(locale);
    }
    void cleanup() override { ++script_.counters.cleanups; }
    void append(std::span<const float> samples) override {
        std::lock_guard lock(script_.mutex);
        if (static_cast<int>(script_.appended.size()) == script_.failAppendAt)
            throw SpeechToolkitError(QStringLiteral("append failed"));
        script_.appended.emplace_back(samples.begin(), samples.end());
    }
    void process() override {
        std::lock_guard lock(script_.mutex);
        if (!script_.tokensPerProcess.empty()) {
            pending_ = script_.tokensPerProcess.front();
            script_.tokensPerProcess.pop_front();
        }
        if (!script_.transcripts.empty()) {
            transcript_ = script_.transcripts.front();
            script_.transcripts.pop_front();
        }
    }
    QString transcript() override { return transcript_; }
    std::vector<TokenTiming> takeTokens() override { return std::exchange(pending_, {}); }
    QString finishStream() override {
        if (script_.failFinish) throw SpeechToolkitError(QStringLiteral("finish failed"));
        pending_ = script_.tokensAtFinish;
        return script_.finishText;
    }

private:
    Script& script_;
    std::vector<TokenTiming> pending_;
    QString transcript_;
};

class Batch : public BatchRecognizer {
public:
    explicit Batch(Script& script) : script_(script) {}
    Recognition recognize(const QString&) override { return script_.batchResult; }
    Recognition recognize(std::span<const float> samples) override {
        script_.batchSamples.assign(samples.begin(), samples.end());
        return script_.batchResult;
    }

private:
    Script& script_;
};

class Toolkit : public SpeechToolkit {
public:
    explicit Toolkit(Script& script) : script_(script) {}
    std::unique_ptr<BatchRecognizer> loadBatch(const QString&) override {
        ++script_.counters.batchLoads;
        return std::make_unique<Batch>(script_);
    }
    std::unique_ptr<StreamingRecognizer> makeStreaming() override {
        ++script_.counters.streamingMade;
        return std::make_unique<Streaming>(script_);
    }
    Diarization diarize(const DiarizationSettings& settings, const QString&, const QString&) override {
        std::lock_guard lock(script_.mutex);
        script_.diarizeCalls.push_back(settings);
        return script_.diarization;
    }

private:
    Script& script_;
};

// Token helper: a word-start token "▁text".
inline TokenTiming word(const QString& text, double start, double end) {
    return {QChar(0x2581) + text, 0, start, end, 1.0f};
}

// A private data location with the models folder and a catalogue of small files.
class ModelsFolder {
public:
    ModelsFolder() {
        saved_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
        for (const QString& name : LocalModelFiles::liveFiles())
            add(catalogue_.live, LocalModelFiles::liveFolderName() + QLatin1Char('/') + name);
        for (const char* name : {"encoder.int8.onnx", "decoder.int8.onnx", "joiner.int8.onnx", "tokens.txt"})
            add(catalogue_.final,
                LocalModelFiles::finalFolderName() + QLatin1Char('/') + QLatin1String(name));
        for (const char* name : {"segmentation.onnx", "embedding.onnx"})
            add(catalogue_.final,
                LocalModelFiles::diarizerFolderName() + QLatin1Char('/') + QLatin1String(name));
        LocalModelFiles::useCatalogue(catalogue_);
    }
    ~ModelsFolder() {
        LocalModelFiles::useCatalogue(LocalModelFiles::releaseCatalogue());
        qputenv("XDG_DATA_HOME", saved_);
    }
    void install(LocalSpeechModel model) {
        for (const ModelFile& f : catalogue_.files(model))
            write(f.path, content_.value(f.path));
    }
    void write(const QString& relative, const QByteArray& bytes) {
        const QString path = LocalModelFiles::directory() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        testsupport::writeFile(path, bytes);
    }
    QString path(const QString& relative) const {
        return LocalModelFiles::directory() + QLatin1Char('/') + relative;
    }
    const ModelCatalogue& catalogue() const { return catalogue_; }
    QByteArray content(const QString& relative) const { return content_.value(relative); }
    QString root() const { return dir_.path(); }

private:
    void add(QList<ModelFile>& files, const QString& path) {
        const QByteArray bytes = "model bytes of " + path.toUtf8();
        content_.insert(path, bytes);
        files.append({path, QUrl(QStringLiteral("http://127.0.0.1/") + path), bytes.size(),
                      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()});
    }

    testsupport::TempDir dir_;
    QByteArray saved_;
    ModelCatalogue catalogue_;
    QHash<QString, QByteArray> content_;
};

} // namespace scripted
