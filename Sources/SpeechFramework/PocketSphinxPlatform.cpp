#include "PocketSphinxPlatform.h"

#include "SpeechFramework/SpeechLibraries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace speechframework {

namespace {

bool isAcousticModel(const QDir& folder) {
    const auto has = [&](const char* name) {
        return QFileInfo(folder.filePath(QLatin1String(name))).isFile();
    };
    return has("mdef") && has("means") && has("variances") && has("transition_matrices") &&
           (has("mixture_weights") || has("sendump"));
}

// The first file (by name) that ends in one of `suffixes`.
QString firstFile(const QDir& folder, const QStringList& suffixes) {
    QStringList names;
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name)) {
        for (const QString& suffix : suffixes) {
            if (entry.fileName().endsWith(suffix) && entry.fileName().size() > suffix.size()) {
                names.append(entry.filePath());
                break;
            }
        }
    }
    return names.isEmpty() ? QString() : names.front();
}

struct LocaleParts {
    QString language;
    QString region;
};

LocaleParts parts(const QString& identifier) {
    QString normal = identifier.trimmed();
    normal.replace(QLatin1Char('_'), QLatin1Char('-'));
    return {normal.section(QLatin1Char('-'), 0, 0).toLower(),
            normal.section(QLatin1Char('-'), 1, 1).toUpper()};
}

} // namespace

PocketSphinxPlatform::PocketSphinxPlatform(Folders folders) : folders_(std::move(folders)) {}

PocketSphinxPlatform::Folders PocketSphinxPlatform::defaultFolders() {
    return {QStringLiteral(VESKARA_POCKETSPHINX_MODELDIR),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/kelto/Models/pocketsphinx")};
}

std::shared_ptr<PocketSphinxPlatform> PocketSphinxPlatform::shared() {
    static const auto platform = std::make_shared<PocketSphinxPlatform>(defaultFolders());
    return platform;
}

std::vector<PocketSphinxModel> PocketSphinxPlatform::models() const {
    std::vector<PocketSphinxModel> found;
    if (!folders_.installedModels.isEmpty()) {
        const QDir installed(folders_.installedModels);
        for (const QFileInfo& entry :
             installed.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir folder(entry.filePath());
            const LocaleParts locale = parts(entry.fileName());
            if (locale.language.isEmpty() || !isAcousticModel(folder)) continue;
            const QString languageModel = firstFile(
                folder, {QStringLiteral(".lm.bin"), QStringLiteral(".lm"), QStringLiteral(".lm.DMP")});
            const QString dictionary = firstFile(folder, {QStringLiteral(".dict"), QStringLiteral(".dic")});
            if (languageModel.isEmpty() || dictionary.isEmpty()) continue;
            found.push_back({entry.fileName(), folder.path(), languageModel, dictionary});
        }
    }
    const QDir debian(folders_.systemModels + QStringLiteral("/en-us"));
    const PocketSphinxModel english{QStringLiteral("en-US"), debian.filePath(QStringLiteral("en-us")),
                                    debian.filePath(QStringLiteral("en-us.lm.bin")),
                                    debian.filePath(QStringLiteral("cmudict-en-us.dict"))};
    if (!folders_.systemModels.isEmpty() && isAcousticModel(QDir(english.acousticModel)) &&
        QFileInfo(english.languageModel).isFile() && QFileInfo(english.dictionary).isFile())
        found.push_back(english);
    return found;
}

bool PocketSphinxPlatform::isAvailable() const {
    return !models().empty();
}

std::optional<QString> PocketSphinxPlatform::supportedLocale(const QString& locale) const {
    if (const std::optional<PocketSphinxModel> found = model(locale)) return found->locale;
    return std::nullopt;
}

std::optional<PocketSphinxModel> PocketSphinxPlatform::model(const QString& locale) const {
    const LocaleParts wanted = parts(locale);
    if (wanted.language.isEmpty()) return std::nullopt;
    for (const PocketSphinxModel& candidate : models()) {
        const LocaleParts offered = parts(candidate.locale);
        if (offered.language == wanted.language &&
            (wanted.region.isEmpty() || offered.region == wanted.region))
            return candidate;
    }
    return std::nullopt;
}

std::function<void()> PocketSphinxPlatform::assetInstallationRequest(const TranscriptionModule&) {
    return {};
}

std::unique_ptr<SpeechAnalyzer> PocketSphinxPlatform::makeAnalyzer(const TranscriptionModule& module) {
    const std::optional<PocketSphinxModel> found = model(module.locale);
    if (!found)
        throw SpeechPlatformError(
            QCoreApplication::translate("PocketSphinxPlatform", "kein Sprachmodell für %1")
                .arg(module.locale));
    QString problem;
    SpeechLibraries* libraries = openSpeechLibraries(problem);
    if (!libraries) throw SpeechPlatformError(problem);
    return libraries->makeAnalyzer(*found, module);
}

} // namespace speechframework
