#include "LocalTranscription/LocalModelFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <atomic>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>

namespace localtranscription::LocalModelFiles {

namespace {

std::mutex catalogueMutex;
std::optional<ModelCatalogue> chosenCatalogue;

struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 changedNs = 0;
    bool operator==(const FileState&) const = default;
};
struct Remembered {
    FileState state;
    QByteArray sha256;
};

// What is known about file states, by absolute path; loaded from the record of the models folder
// in use on first need.
std::mutex checksumMutex;
QHash<QString, Remembered> checksums;
QString recordLoadedFrom;
std::atomic<int> computed{0};
thread_local int computedOnThisThread = 0;

const QString recordName = QStringLiteral(".checksums.json");

std::optional<FileState> stateOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileState{info.st_dev, info.st_ino, info.st_size,
                     static_cast<qint64>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

// With checksumMutex held.
void loadRecordLocked() {
    const QString folder = directory();
    if (recordLoadedFrom == folder) return;
    recordLoadedFrom = folder;
    checksums.clear();
    QFile file(folder + QLatin1Char('/') + recordName);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = record.begin(); it != record.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        const QByteArray sha = o.value(QLatin1String("sha256")).toString().toLatin1();
        if (sha.size() != 64) continue;
        const FileState state{static_cast<dev_t>(o.value(QLatin1String("device")).toString().toULongLong()),
                              static_cast<ino_t>(o.value(QLatin1String("inode")).toString().toULongLong()),
                              static_cast<off_t>(o.value(QLatin1String("size")).toString().toLongLong()),
                              o.value(QLatin1String("changed")).toString().toLongLong()};
        checksums.insert(folder + QLatin1Char('/') + it.key(), {state, sha});
    }
}

// With checksumMutex held: the record lists the remembered files below the folder, by relative
// path. Written whole into a 0600 file and moved into place.
void saveRecordLocked() {
    const QString folder = directory();
    if (!QFileInfo(folder).isDir()) return;
    QJsonObject record;
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = checksums.constBegin(); it != checksums.constEnd(); ++it) {
        if (!it.key().startsWith(prefix)) continue;
        const FileState& s = it->state;
        record.insert(it.key().mid(prefix.size()),
                      QJsonObject{{QStringLiteral("device"), QString::number(s.device)},
                                  {QStringLiteral("inode"), QString::number(s.inode)},
                                  {QStringLiteral("size"), QString::number(s.size)},
                                  {QStringLiteral("changed"), QString::number(s.changedNs)},
                                  {QStringLiteral("sha256"), QString::fromLatin1(it->sha256)}});
    }
    QSaveFile file(prefix + recordName);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
    file.commit();
}

void rememberState(const QString& path, const FileState& state, const QByteArray& sha256) {
    std::lock_guard lock(checksumMutex);
    loadRecordLocked();
    const auto known = checksums.constFind(path);
    if (known != checksums.constEnd() && known->state == state && known->sha256 == sha256) return;
    checksums.insert(path, {state, sha256});
    saveRecordLocked();
}

std::optional<QByteArray> rememberedChecksum(const QString& path, const FileState& state) {
    std::lock_guard lock(checksumMutex);
    loadRecordLocked();
    const auto known = checksums.constFind(path);
    if (known != checksums.constEnd() && known->state == state) return known->sha256;
    return std::nullopt;
}

QString absolute(const ModelFile& file) {
    return directory() + QLatin1Char('/') + file.path;
}

bool pinned(const ModelFile& file) {
    return file.size > 0 && !file.sha256.isEmpty();
}

bool liveItemsComplete() {
    const QString base = folder(LocalSpeechModel::live) + QLatin1Char('/');
    for (const QString& name : liveFiles())
        if (!isComplete(base + name)) return false;
    return true;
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
    return {QStringLiteral("encoder.int8.onnx"), QStringLiteral("decoder.int8.onnx"),
            QStringLiteral("joiner.int8.onnx"), QStringLiteral("tokens.txt")};
}

ModelCatalogue releaseCatalogue() {
    // Each file of the model repositories at a fixed commit, with the size and SHA-256 it must
    // have; the release archives are not used, one of them was replaced under the same name.
    const QString parakeet = QStringLiteral(
        "https://huggingface.co/csukuangfj/sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8/resolve/"
        "2bda32ec70b097a55adaa07d9a7173915b43cc78/");
    const QString segmentation = QStringLiteral(
        "https://huggingface.co/csukuangfj/sherpa-onnx-pyannote-segmentation-3-0/resolve/"
        "9403a6902bb58e3d5ae8c7e77c3422de279db2e0/");
    const QString nemotron = QStringLiteral(
        "https://huggingface.co/csukuangfj2/"
        "sherpa-onnx-nemotron-3.5-asr-streaming-0.6b-560ms-int8-2026-06-11/resolve/"
        "ab43d895f5985b1bbab8b6eac8607fcdc05343f3/");
    const QString releases = QStringLiteral("https://github.com/k2-fsa/sherpa-onnx/releases/download/");
    const auto file = [](const QString& folderName, const QString& name, const QString& url, qint64 size,
                         const char* sha256) {
        return ModelFile{folderName + QLatin1Char('/') + name, QUrl(url), size, QByteArray(sha256)};
    };
    const QString live = liveFolderName();
    const QString final = finalFolderName();
    const QString diarizer = diarizerFolderName();
    ModelCatalogue c;
    c.live = {
        file(live, QStringLiteral("encoder.int8.onnx"), nemotron + QStringLiteral("encoder.int8.onnx"),
             657601403, "012e9321373af99021415e0b0eb3ec827b4be3153be6f30d9b448fe65e896e68"),
        file(live, QStringLiteral("decoder.int8.onnx"), nemotron + QStringLiteral("decoder.int8.onnx"), 14978075,
             "19f9c98fc6d0a2c33a65a43b36fdb2e914c26c0aa9764be3aebc502a1e982fb0"),
        file(live, QStringLiteral("joiner.int8.onnx"), nemotron + QStringLiteral("joiner.int8.onnx"), 9504438,
             "4101c7c679a0bc30483794b27a059e34e79232aa2068d78d51231a22c8b0d7ce"),
        file(live, QStringLiteral("tokens.txt"), nemotron + QStringLiteral("tokens.txt"), 131440,
             "729cc103155bafa785f9cd45746cd41cabe97eab7182fc04d594129587958f8a"),
    };
    c.final = {
        file(final, QStringLiteral("encoder.int8.onnx"), parakeet + QStringLiteral("encoder.int8.onnx"),
             652184281, "acfc2b4456377e15d04f0243af540b7fe7c992f8d898d751cf134c3a55fd2247"),
        file(final, QStringLiteral("decoder.int8.onnx"), parakeet + QStringLiteral("decoder.int8.onnx"), 11845275,
             "179e50c43d1a9de79c8a24149a2f9bac6eb5981823f2a2ed88d655b24248db4e"),
        file(final, QStringLiteral("joiner.int8.onnx"), parakeet + QStringLiteral("joiner.int8.onnx"), 6355277,
             "3164c13fc2821009440d20fcb5fdc78bff28b4db2f8d0f0b329101719c0948b3"),
        file(final, QStringLiteral("tokens.txt"), parakeet + QStringLiteral("tokens.txt"), 93939,
             "d58544679ea4bc6ac563d1f545eb7d474bd6cfa467f0a6e2c1dc1c7d37e3c35d"),
        file(diarizer, QStringLiteral("segmentation.onnx"), segmentation + QStringLiteral("model.onnx"), 5992913,
             "220ad67ca923bef2fa91f2390c786097bf305bceb5e261d4af67b38e938e1079"),
        file(diarizer, QStringLiteral("embedding.onnx"),
             releases + QStringLiteral("speaker-recongition-models/wespeaker_en_voxceleb_resnet34.onnx"), 26534365,
             "5ef208a9da1453335308a6b6f4e6dfbd7e183a38b604de0a57664f45d257fe94"),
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

qint64 downloadSize(LocalSpeechModel model) {
    qint64 total = 0;
    // A copy: the catalogue is a temporary, and its list would go with it.
    const QList<ModelFile> files = catalogue().files(model);
    for (const ModelFile& f : files)
        total += f.size;
    return total;
}

std::optional<QByteArray> checksum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (sodium_init() < 0) return std::nullopt;
    ++computed;
    ++computedOnThisThread;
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

void remember(const QString& path, const QByteArray& sha256) {
    if (const std::optional<FileState> state = stateOf(path)) rememberState(path, *state, sha256);
}

bool isVerified(const ModelFile& file) {
    if (!pinned(file)) return false;
    const QString path = absolute(file);
    const std::optional<FileState> state = stateOf(path);
    if (!state || state->size != file.size) return false;
    return rememberedChecksum(path, *state) == file.sha256;
}

bool verify(const ModelFile& file) {
    if (!pinned(file)) return false;
    const QString path = absolute(file);
    const std::optional<FileState> state = stateOf(path);
    if (!state || state->size != file.size) return false;
    if (const std::optional<QByteArray> known = rememberedChecksum(path, *state)) return *known == file.sha256;
    const std::optional<QByteArray> digest = checksum(path);
    if (!digest) return false;
    // Remembered only when the file did not change while it was read.
    if (stateOf(path) == state) rememberState(path, *state, *digest);
    return *digest == file.sha256;
}

int checksumsComputed() {
    return computed;
}

int checksumsComputedOnThisThread() {
    return computedOnThisThread;
}

void forgetInMemory() {
    std::lock_guard lock(checksumMutex);
    checksums.clear();
    recordLoadedFrom.clear();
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
    if (model == LocalSpeechModel::live && !liveItemsComplete()) return false;
    const QList<ModelFile> files = catalogue().files(model);
    if (files.isEmpty()) return false;
    for (const ModelFile& file : files)
        if (!isVerified(file)) return false;
    return true;
}

bool verifyInstalled(LocalSpeechModel model) {
    if (model == LocalSpeechModel::live && !liveItemsComplete()) return false;
    const QList<ModelFile> files = catalogue().files(model);
    if (files.isEmpty()) return false;
    for (const ModelFile& file : files)
        if (!verify(file)) return false;
    return true;
}

bool awaitsVerification(LocalSpeechModel model) {
    const QList<ModelFile> files = catalogue().files(model);
    bool unknown = false;
    for (const ModelFile& file : files) {
        if (!pinned(file)) return false;
        const QString path = absolute(file);
        const std::optional<FileState> state = stateOf(path);
        if (!state || state->size != file.size) return false;
        if (!rememberedChecksum(path, *state)) unknown = true;
    }
    return unknown;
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
    const auto failed = [] {
        return SpeechToolkitError(
            QCoreApplication::translate("LocalModelFiles", "Das Modell kann nicht gelöscht werden."));
    };
    const QString path = folder(model);
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        const bool removed =
            info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!removed) throw failed();
    }
    // The diarization models stay (the voice prints use them as well), but no unfinished download
    // of any file of the model is left behind.
    const QString prefix = directory() + QLatin1Char('/');
    const QList<ModelFile> files = catalogue().files(model);
    for (const ModelFile& file : files) {
        const QString partial = prefix + file.path + QStringLiteral(".partial");
        const QFileInfo item(partial);
        if ((item.exists() || item.isSymLink()) && !QFile::remove(partial)) throw failed();
    }
}

} // namespace localtranscription::LocalModelFiles
