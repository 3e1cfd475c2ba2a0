#pragma once

#include "LocalTranscription/LocalModelFiles.h"
#include "LocalTranscription/SerialWorker.h"
#include "LocalTranscription/SpeechToolkit.h"

#include <QFuture>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace localtranscription {

// The one place where the on-device models are loaded, kept and run. Its state (one idle
// streaming recogniser, the loaded batch recogniser) lives on its own worker thread; every
// operation returns at once with a future. Long recognitions and diarizations run on threads of
// their own with what they took from the engine, so the engine is never held while they work.
class LocalSpeechEngine {
public:
    struct Window {
        QString cluster;
        double start = 0.0;
        double end = 0.0;
        std::vector<float> embedding;
    };
    struct Segment {
        QString cluster;
        double start = 0.0;
        double end = 0.0;
    };
    struct Turn {
        QString speaker;
        double start = 0.0;
        double end = 0.0;
        bool operator==(const Turn&) const = default;
    };
    using Prints = std::map<QString, std::vector<float>>;
    using Recognizer = std::shared_ptr<StreamingRecognizer>;

    explicit LocalSpeechEngine(std::shared_ptr<SpeechToolkit> toolkit);
    ~LocalSpeechEngine();

    // The process's engine on the sherpa-onnx toolkit, made on first use. The toolkit's module
    // opens with the first load, streaming recogniser or diarization (ToolkitModule).
    static std::shared_ptr<LocalSpeechEngine> shared();

    // Whether the model is installed, from the remembered file states only (any thread, the GUI
    // thread too). Files that are there but not verified yet answer false and are verified on
    // the worker; a later call then knows them.
    bool isInstalled(LocalSpeechModel model);
    // Reads the model's files whose states are not remembered and checks them (on the worker).
    QFuture<bool> verify(LocalSpeechModel model);
    // Loads what is installed: one idle streaming recogniser, then the batch recogniser.
    QFuture<void> prepare();
    // Releases the idle recognisers (cleanup) and the batch recogniser; lent ones are not touched.
    QFuture<void> unload();
    // Lets go of everything and deletes the model's folder in one step, so that no load can
    // start on a half-deleted folder; a recognition still running keeps what it loaded.
    QFuture<void> removeModel(LocalSpeechModel model);
    // A recogniser ready for a new stream; LocalSpeechError for `live` when none can be built.
    QFuture<Recognizer> checkoutLive();
    // Takes a lent recogniser back; kept when none is idle, else dropped.
    void checkinLive(Recognizer recognizer);
    // Words of the file in time order; LocalSpeechError for `final` without the batch model.
    QFuture<std::vector<WordTiming>> transcribeWords(const QString& file);
    // The trimmed text of the samples, or none without the batch model or without samples.
    QFuture<std::optional<QString>> transcribeFinal(std::vector<std::int16_t> samples);
    // Speaker turns of the file; `exactSpeakers` wins over `minSpeakers`.
    QFuture<std::vector<Turn>> diarize(const QString& file, std::optional<int> exactSpeakers,
                                       std::optional<int> minSpeakers);
    // One unit-length print per caller's speaker with at least `minimumSeconds` of speech.
    QFuture<Prints> voicePrints(const QString& file, std::vector<Turn> turns, double minimumSeconds);

    static Prints prints(const std::vector<Window>& windows, const std::vector<Segment>& segments,
                         const std::vector<Turn>& turns, double minimumSeconds);
    static DiarizationSettings diarizeSettings(std::optional<int> exactSpeakers,
                                               std::optional<int> minSpeakers);
    static DiarizationSettings voicePrintSettings();

    // For tests: the number of idle recognisers and whether the batch recogniser is loaded.
    QFuture<std::pair<int, bool>> loaded();

private:
    Recognizer checkoutOnWorker();
    std::shared_ptr<BatchRecognizer> loadFinalOnWorker();
    void unloadOnWorker();
    template <typename T, typename F> QFuture<T> onWorker(F&& work) {
        return promised<T>([this](std::function<void()> job) { worker_->post(std::move(job)); },
                           std::forward<F>(work));
    }

    const std::shared_ptr<SpeechToolkit> toolkit_;
    // Worker thread only.
    std::vector<Recognizer> idleLive_;
    std::shared_ptr<BatchRecognizer> finalManager_;
    std::array<std::atomic<bool>, 2> verifying_{};
    std::unique_ptr<SerialWorker> worker_;
};

} // namespace localtranscription
