#include "LocalTranscription/LocalSpeechModel.h"

namespace localtranscription {

QString rawValue(LocalSpeechModel model) {
    return model == LocalSpeechModel::live ? QStringLiteral("live") : QStringLiteral("final");
}

std::optional<LocalSpeechModel> localSpeechModel(const QString& raw) {
    if (raw == QLatin1String("live")) return LocalSpeechModel::live;
    if (raw == QLatin1String("final")) return LocalSpeechModel::final;
    return std::nullopt;
}

QString modelName(LocalSpeechModel model) {
    return model == LocalSpeechModel::live ? QStringLiteral("Nemotron Unified ASR 0.6B")
                                           : QStringLiteral("Parakeet Ultra 0.6B");
}

qint64 downloadBytes(LocalSpeechModel model) {
    return model == LocalSpeechModel::live ? 1'150'000'000 : 620'000'000;
}

QString licence(LocalSpeechModel model) {
    return model == LocalSpeechModel::live ? QStringLiteral("NVIDIA, OpenMDW-1.1")
                                           : QStringLiteral("NVIDIA, moondream, CC BY 4.0");
}

QString rawValue(LocalFinalVariant variant) {
    return variant == LocalFinalVariant::ultra ? QStringLiteral("ultra") : QStringLiteral("redux");
}

qint64 downloadBytes(LocalFinalVariant variant) {
    return variant == LocalFinalVariant::ultra ? 620'000'000 : 220'000'000;
}

QString LocalSpeechError::description() const {
    return modelName(model_) + QStringLiteral(" is not installed");
}

} // namespace localtranscription
