#pragma once

#include "Support/Error.h"

#include <QString>
#include <array>
#include <optional>

namespace localtranscription {

// The two downloadable on-device speech models. Raw values "live" and "final".
enum class LocalSpeechModel { live, final };
inline constexpr std::array<LocalSpeechModel, 2> allLocalSpeechModels{LocalSpeechModel::live,
                                                                      LocalSpeechModel::final};

QString rawValue(LocalSpeechModel model);
// Nothing for an unknown raw value.
std::optional<LocalSpeechModel> localSpeechModel(const QString& raw);
// "Nemotron Unified ASR 0.6B" or "Parakeet Ultra 0.6B".
QString modelName(LocalSpeechModel model);
// The size shown before a download.
qint64 downloadBytes(LocalSpeechModel model);
QString licence(LocalSpeechModel model);

// The variants of the batch model; every use of the batch model takes `ultra`.
enum class LocalFinalVariant { ultra, redux };
inline constexpr std::array<LocalFinalVariant, 2> allLocalFinalVariants{LocalFinalVariant::ultra,
                                                                        LocalFinalVariant::redux};
QString rawValue(LocalFinalVariant variant);
qint64 downloadBytes(LocalFinalVariant variant);
inline bool isAvailable(LocalFinalVariant) {
    return true;
}

// The error of the whole on-device side for a model whose files are missing.
class LocalSpeechError : public support::Error {
public:
    static LocalSpeechError notInstalled(LocalSpeechModel model) { return LocalSpeechError(model); }

    LocalSpeechModel model() const { return model_; }
    // The model's name followed by " is not installed".
    QString description() const override;
    bool operator==(const LocalSpeechError& other) const { return model_ == other.model_; }

private:
    explicit LocalSpeechError(LocalSpeechModel model) : model_(model) {}
    LocalSpeechModel model_;
};

// A failure of the speech toolkit (loading, recognising, diarizing), passed on unchanged.
class SpeechToolkitError : public support::Error {
public:
    explicit SpeechToolkitError(QString text) : text_(std::move(text)) {}
    QString description() const override { return text_; }

private:
    QString text_;
};

} // namespace localtranscription
