#include "LocalTranscription/LocalSpeechEngine.h"

#include "LocalTranscription/ToolkitModule.h"

#include <algorithm>
#include <cmath>

namespace localtranscription {

LocalSpeechEngine::LocalSpeechEngine(std::shared_ptr<SpeechToolkit> toolkit)
    : toolkit_(std::move(toolkit)), worker_(std::make_unique<SerialWorker>()) {}

std::shared_ptr<LocalSpeechEngine> LocalSpeechEngine::shared() {
    static const std::shared_ptr<LocalSpeechEngine> engine =
        std::make_shared<LocalSpeechEngine>(std::make_shared<ToolkitModule>());
    return engine;
}

LocalSpeechEngine::~LocalSpeechEngine() {
    // Runs what is queued first; the state is then released on this thread.
    worker_.reset();
}

QFuture<void> LocalSpeechEngine::prepare() {
    return onWorker<void>([this] {
        if (LocalModelFiles::verifyInstalled(LocalSpeechModel::live)) {
            Recognizer recognizer = checkoutOnWorker();
            if (idleLive_.empty()) idleLive_.push_back(std::move(recognizer));
        }
        if (LocalModelFiles::verifyInstalled(LocalSpeechModel::final)) loadFinalOnWorker();
    });
}

bool LocalSpeechEngine::isInstalled(LocalSpeechModel model) {
    if (LocalModelFiles::isInstalled(model)) return true;
    std::atomic<bool>& verifying = verifying_[static_cast<std::size_t>(model)];
    if (LocalModelFiles::awaitsVerification(model) && !verifying.exchange(true))
        worker_->post([model, &verifying] {
            LocalModelFiles::verifyInstalled(model);
            verifying = false;
        });
    return false;
}

QFuture<bool> LocalSpeechEngine::verify(LocalSpeechModel model) {
    return onWorker<bool>([model] { return LocalModelFiles::verifyInstalled(model); });
}

QFuture<void> LocalSpeechEngine::unload() {
    return onWorker<void>([this] { unloadOnWorker(); });
}

QFuture<void> LocalSpeechEngine::removeModel(LocalSpeechModel model) {
    return onWorker<void>([this, model] {
        unloadOnWorker();
        LocalModelFiles::remove(model);
    });
}

void LocalSpeechEngine::unloadOnWorker() {
    for (const Recognizer& recognizer : idleLive_)
        recognizer->cleanup();
    idleLive_.clear();
    finalManager_.reset();
}

QFuture<LocalSpeechEngine::Recognizer> LocalSpeechEngine::checkoutLive() {
    return onWorker<Recognizer>([this] { return checkoutOnWorker(); });
}

LocalSpeechEngine::Recognizer LocalSpeechEngine::checkoutOnWorker() {
    if (!idleLive_.empty()) {
        // Out of the pool before the reset, so it is never lent twice; a failed reset drops it.
        Recognizer recognizer = std::move(idleLive_.back());
        idleLive_.pop_back();
        recognizer->reset();
        return recognizer;
    }
    if (!LocalModelFiles::verifyInstalled(LocalSpeechModel::live))
        throw LocalSpeechError::notInstalled(LocalSpeechModel::live);
    Recognizer recognizer(toolkit_->makeStreaming());
    recognizer->load(LocalModelFiles::folder(LocalSpeechModel::live));
    return recognizer;
}

void LocalSpeechEngine::checkinLive(Recognizer recognizer) {
    if (!recognizer) return;
    worker_->post([this, recognizer = std::move(recognizer)]() mutable {
        if (idleLive_.empty()) idleLive_.push_back(std::move(recognizer));
    });
}

std::shared_ptr<BatchRecognizer> LocalSpeechEngine::loadFinalOnWorker() {
    if (finalManager_) return finalManager_;
    if (!LocalModelFiles::verifyInstalled(LocalSpeechModel::final))
        throw LocalSpeechError::notInstalled(LocalSpeechModel::final);
    std::shared_ptr<BatchRecognizer> loaded =
        toolkit_->loadBatch(LocalModelFiles::folder(LocalSpeechModel::final));
    finalManager_ = loaded;
    return loaded;
}

QFuture<std::vector<WordTiming>> LocalSpeechEngine::transcribeWords(const QString& file) {
    QFuture<std::shared_ptr<BatchRecognizer>> recognizer =
        onWorker<std::shared_ptr<BatchRecognizer>>([this] { return loadFinalOnWorker(); });
    return onOwnThread<std::vector<WordTiming>>([recognizer, file]() mutable {
        const Recognition result = recognizer.result()->recognize(file);
        return groupWords(result.tokens);
    });
}

QFuture<std::optional<QString>> LocalSpeechEngine::transcribeFinal(std::vector<std::int16_t> samples) {
    QFuture<std::shared_ptr<BatchRecognizer>> recognizer = onWorker<std::shared_ptr<BatchRecognizer>>(
        [this, empty = samples.empty()]() -> std::shared_ptr<BatchRecognizer> {
            if (empty || !LocalModelFiles::verifyInstalled(LocalSpeechModel::final)) return nullptr;
            return loadFinalOnWorker();
        });
    return onOwnThread<std::optional<QString>>(
        [recognizer, samples = std::move(samples)]() mutable -> std::optional<QString> {
            const std::shared_ptr<BatchRecognizer> loaded = recognizer.result();
            if (!loaded) return std::nullopt;
            std::vector<float> floats(samples.size());
            std::transform(samples.begin(), samples.end(), floats.begin(),
                           [](std::int16_t s) { return static_cast<float>(s) * (1.0f / 32768.0f); });
            return loaded->recognize(floats).text.trimmed();
        });
}

DiarizationSettings LocalSpeechEngine::diarizeSettings(std::optional<int> exactSpeakers,
                                                       std::optional<int> minSpeakers) {
    DiarizationSettings settings;
    settings.exactSpeakers = exactSpeakers;
    settings.minSpeakers = exactSpeakers ? std::nullopt : minSpeakers;
    return settings;
}

DiarizationSettings LocalSpeechEngine::voicePrintSettings() {
    DiarizationSettings settings;
    settings.zeroVoteReembedding = false;
    settings.chunkEmbeddings = true;
    return settings;
}

QFuture<std::vector<LocalSpeechEngine::Turn>> LocalSpeechEngine::diarize(const QString& file,
                                                                         std::optional<int> exactSpeakers,
                                                                         std::optional<int> minSpeakers) {
    return onOwnThread<std::vector<Turn>>([toolkit = toolkit_, file, exactSpeakers, minSpeakers] {
        const QString folder =
            LocalModelFiles::directory() + QLatin1Char('/') + LocalModelFiles::diarizerFolderName();
        const Diarization result =
            toolkit->diarize(diarizeSettings(exactSpeakers, minSpeakers), folder, file);
        std::vector<Turn> turns;
        turns.reserve(result.segments.size());
        for (const SpeakerSegment& s : result.segments)
            turns.push_back({s.speaker, static_cast<double>(s.start), static_cast<double>(s.end)});
        return turns;
    });
}

QFuture<LocalSpeechEngine::Prints>
LocalSpeechEngine::voicePrints(const QString& file, std::vector<Turn> turns, double minimumSeconds) {
    return onOwnThread<Prints>([toolkit = toolkit_, file, turns = std::move(turns), minimumSeconds] {
        const QString folder =
            LocalModelFiles::directory() + QLatin1Char('/') + LocalModelFiles::diarizerFolderName();
        const Diarization result = toolkit->diarize(voicePrintSettings(), folder, file);
        std::vector<Segment> segments;
        for (const SpeakerSegment& s : result.segments)
            segments.push_back({s.speaker, static_cast<double>(s.start), static_cast<double>(s.end)});
        std::vector<Window> windows;
        for (const ChunkEmbedding& c : result.chunks)
            windows.push_back({c.speaker, c.start, c.end, c.embedding});
        return prints(windows, segments, turns, minimumSeconds);
    });
}

LocalSpeechEngine::Prints LocalSpeechEngine::prints(const std::vector<Window>& windows,
                                                    const std::vector<Segment>& segments,
                                                    const std::vector<Turn>& turns, double minimumSeconds) {
    Prints sums;
    std::map<QString, double> seconds;
    for (const Window& window : windows) {
        if (window.embedding.empty()) continue;
        std::map<QString, double> overlap;
        for (const Segment& segment : segments) {
            if (segment.cluster != window.cluster) continue;
            const double start = std::max(segment.start, window.start);
            const double end = std::min(segment.end, window.end);
            if (end <= start) continue;
            for (const Turn& turn : turns)
                overlap[turn.speaker] += std::max(0.0, std::min(turn.end, end) - std::max(turn.start, start));
        }
        double total = 0.0;
        for (const auto& [speaker, value] : overlap)
            total += value;
        if (total <= 0.0) continue;
        const QString* best = nullptr;
        double bestOverlap = 0.0;
        for (const auto& [speaker, value] : overlap)
            if (!best || value > bestOverlap) {
                best = &speaker;
                bestOverlap = value;
            }
        if (bestOverlap / total < 0.7) continue;
        std::vector<float> sum =
            sums.count(*best) ? sums[*best] : std::vector<float>(window.embedding.size(), 0.0f);
        if (sum.size() != window.embedding.size()) continue;
        const auto weight = static_cast<float>(bestOverlap);
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += window.embedding[i] * weight;
        sums[*best] = std::move(sum);
        seconds[*best] += bestOverlap;
    }
    Prints result;
    for (auto& [speaker, sum] : sums) {
        if (seconds[speaker] < minimumSeconds) continue;
        float squares = 0.0f;
        for (float v : sum)
            squares += v * v;
        if (squares > 0.0f) {
            const float norm = std::sqrt(squares);
            for (float& v : sum)
                v /= norm;
        }
        result.emplace(speaker, std::move(sum));
    }
    return result;
}

QFuture<std::pair<int, bool>> LocalSpeechEngine::loaded() {
    return onWorker<std::pair<int, bool>>([this] {
        return std::pair<int, bool>(static_cast<int>(idleLive_.size()), finalManager_ != nullptr);
    });
}

} // namespace localtranscription
