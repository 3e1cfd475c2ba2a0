#include "LocalTranscription/LocalModelFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>

namespace localtranscription::LocalModelFiles {

namespace {

std::mutex catalogueMutex;
std::optional<ModelCatalogue> chosenCatalogue;

// A checksum belongs to one state of a file: same device, inode, size and change time.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 changedNs = 0;
    bool operator==(const FileState&) const = default;
};
std::mutex checksumMutex;
QHash<QString, std::pair<FileState, QByteArray>> checksums;

std::optional<FileState> stateOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileState{info.st_dev, info.st_ino, info.st_size,
                     static_cast<qint64>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

std::optional<QByteArray> sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (sodium_init() < 0) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                  static_cast<unsigned long long>(n));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(digest.data()));
    return digest.toHex();
}

} // namespace

QString directory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kelto/Models");
}

QString liveFolderName() {
    return QStringLiteral("nemotron-live");
}
QString finalFolderName() {
    return QStringLiteral("parakeet-ultra");
}
QString diarizerFolderName() {
    return QStringLiteral("diarizer");
}

QString folder(LocalSpeechModel model) {
    return directory() + QLatin1Char('/') +
           (model == LocalSpeechModel::live ? liveFolderName() : finalFolderName());
}

QStringList liveFiles() {
    return {QStringLiteral("encoder.onnx"), QStringLiteral("decoder.onnx"), QStringLiteral("joiner.onnx"),
            QStringLiteral("tokens.txt")};
}

const LiveStreamingConfig& liveConfig() {
    static const LiveStreamingConfig config;
    return config;
}

ModelCatalogue releaseCatalogue() {
    // The toolkit's published model files. Sizes and checksums are pinned on a machine that can
    // fetch them; an entry without them is refused by the installer rather than taken unchecked.
    const auto file = [](const QString& path, const QString& url) {
        return ModelFile{path, QUrl(url), 0, {}};
    };
    const QString live =
        QStringLiteral("https://huggingface.co/csukuangfj/"
                       "sherpa-onnx-nemo-streaming-fast-conformer-transducer-en-80ms/resolve/main/");
    const QString parakeet = QStringLiteral(
        "https://huggingface.co/csukuangfj/sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8/resolve/main/");
    ModelCatalogue c;
    c.live = {file(liveFolderName() + QStringLiteral("/encoder.onnx"), live + QStringLiteral("encoder.onnx")),
              file(liveFolderName() + QStringLiteral("/decoder.onnx"), live + QStringLiteral("decoder.onnx")),
              file(liveFolderName() + QStringLiteral("/joiner.onnx"), live + QStringLiteral("joiner.onnx")),
              file(liveFolderName() + QStringLiteral("/tokens.txt"), live + QStringLiteral("tokens.txt"))};
    c.final = {
        file(finalFolderName() + QStringLiteral("/encoder.int8.onnx"),
             parakeet + QStringLiteral("encoder.int8.onnx")),
        file(finalFolderName() + QStringLiteral("/decoder.int8.onnx"),
             parakeet + QStringLiteral("decoder.int8.onnx")),
        file(finalFolderName() + QStringLiteral("/joiner.int8.onnx"),
             parakeet + QStringLiteral("joiner.int8.onnx")),
        file(finalFolderName() + QStringLiteral("/tokens.txt"), parakeet + QStringLiteral("tokens.txt")),
        file(diarizerFolderName() + QStringLiteral("/segmentation.onnx"),
             QStringLiteral(
                 "https://huggingface.co/csukuangfj/sherpa-onnx-pyannote-segmentation-3-0/resolve/main/"
                 "model.onnx")),
        file(diarizerFolderName() + QStringLiteral("/embedding.onnx"),
             QStringLiteral(
                 "https://github.com/k2-fsa/sherpa-onnx/releases/download/speaker-recongition-models/"
                 "wespeaker_en_voxceleb_resnet34.onnx")),
    };
    return c;
}

ModelCatalogue catalogue() {
    std::lock_guard lock(catalogueMutex);
    return chosenCatalogue ? *chosenCatalogue : releaseCatalogue();
}

void useCatalogue(const ModelCatalogue& catalogue) {
    std::lock_guard lock(catalogueMutex);
    chosenCatalogue = catalogue;
}

bool isVerified(const ModelFile& file) {
    if (file.size <= 0 || file.sha256.isEmpty()) return false;
    const QString path = directory() + QLatin1Char('/') + file.path;
    const std::optional<FileState> state = stateOf(path);
    if (!state || state->size != file.size) return false;
    {
        std::lock_guard lock(checksumMutex);
        const auto known = checksums.constFind(path);
        if (known != checksums.constEnd() && known->first == *state) return known->second == file.sha256;
    }
    const std::optional<QByteArray> digest = sha256Of(path);
    if (!digest) return false;
    // Remember it only when the file did not change while it was read.
    if (stateOf(path) == state) {
        std::lock_guard lock(checksumMutex);
        checksums.insert(path, {*state, *digest});
    }
    return *digest == file.sha256;
}

bool isComplete(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return false;
    if (!info.isDir()) return true;
    if (!info.isReadable() || !info.isExecutable()) return false;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        it.next();
        any = true;
        if (it.fileInfo().suffix() == QLatin1String("partial")) return false;
    }
    return any;
}

bool isInstalled(LocalSpeechModel model) {
    if (model == LocalSpeechModel::live) {
        const QString base = folder(model) + QLatin1Char('/');
        for (const QString& name : liveFiles())
            if (!isComplete(base + name)) return false;
    }
    const QList<ModelFile> files = catalogue().files(model);
    if (files.isEmpty()) return false;
    for (const ModelFile& file : files)
        if (!isVerified(file)) return false;
    return true;
}

void prepareDirectory() {
    const QString path = directory();
    if (QFileInfo(path).isDir()) return;
    if (!QDir().mkpath(path))
        throw SpeechToolkitError(
            QCoreApplication::translate("LocalModelFiles", "Der Modellordner kann nicht angelegt werden."));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void remove(LocalSpeechModel model) {
    const QString path = folder(model);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    bool removed = false;
    if (info.isDir() && !info.isSymLink())
        removed = QDir(path).removeRecursively();
    else
        removed = QFile::remove(path);
    if (!removed)
        throw SpeechToolkitError(
            QCoreApplication::translate("LocalModelFiles", "Das Modell kann nicht gelöscht werden."));
}

} // namespace localtranscription::LocalModelFiles
