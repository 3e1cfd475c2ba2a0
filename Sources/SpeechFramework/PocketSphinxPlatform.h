#pragma once

#include "SpeechFramework/SpeechPlatform.h"

#include <optional>
#include <vector>

namespace speechframework {

// The files of one PocketSphinx model.
struct PocketSphinxModel {
    QString locale;        // for example "en-US"
    QString acousticModel; // folder with mdef, means, variances, transition_matrices and weights
    QString languageModel; // n-gram model (ARPA, DMP or binary)
    QString dictionary;    // pronunciation dictionary
};

// The speech platform on PocketSphinx. en-US comes from the Debian package pocketsphinx-en-us;
// any locale can be added (or en-US replaced) by a folder named after it in the installed-models
// folder, for example "de-DE", holding an acoustic model (mdef, means, variances,
// transition_matrices, mixture_weights or sendump), one language model (*.lm.bin, *.lm or
// *.lm.DMP) and one dictionary (*.dict or *.dic). Models come with the system or are placed by the
// user; nothing is installed, so no installation is ever requested. Finding models reads only the
// folders; the analyzer comes from the module "veskara-speech" (SpeechLibraries), opened by the
// first makeAnalyzer, and a missing module is a SpeechPlatformError naming its file.
class PocketSphinxPlatform : public SpeechPlatform {
public:
    struct Folders {
        QString systemModels;    // the package's model folder (holds "en-us")
        QString installedModels; // one folder per locale
    };

    explicit PocketSphinxPlatform(Folders folders);

    // The Debian model folder and "kelto/Models/pocketsphinx" in the application data folder.
    static Folders defaultFolders();
    static std::shared_ptr<PocketSphinxPlatform> shared();

    // The models found now, installed ones first.
    std::vector<PocketSphinxModel> models() const;

    bool isAvailable() const override;
    // Same language, and the same region when `locale` names one ("en", "en-US" and "en_US" all
    // find "en-US"; "en-GB" does not).
    std::optional<QString> supportedLocale(const QString& locale) const override;
    std::function<void()> assetInstallationRequest(const TranscriptionModule& module) override;
    std::unique_ptr<SpeechAnalyzer> makeAnalyzer(const TranscriptionModule& module) override;

private:
    std::optional<PocketSphinxModel> model(const QString& locale) const;

    const Folders folders_;
};

} // namespace speechframework
