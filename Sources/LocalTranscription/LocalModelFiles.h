#pragma once

#include "LocalTranscription/LocalSpeechModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace localtranscription {

// One file of a model download: where it lies below the models folder, where it comes from, and
// the size and SHA-256 it must have. A file counts only with exactly these.
struct ModelFile {
    QString path; // relative to the models folder, e.g. "parakeet-ultra/tokens.txt"
    QUrl url;
    qint64 size = 0;
    QByteArray sha256; // lower-case hex
    bool operator==(const ModelFile&) const = default;
};

// The files of each model; the batch model's list includes the diarization models (pyannote
// segmentation and WeSpeaker embeddings), which its transcriber and the voice prints need as well.
struct ModelCatalogue {
    QList<ModelFile> live;
    QList<ModelFile> final;
    const QList<ModelFile>& files(LocalSpeechModel model) const {
        return model == LocalSpeechModel::live ? live : final;
    }
};

// The streaming configuration of the live model.
struct LiveStreamingConfig {
    int leftContextFrames = 70;
    int chunkFrames = 2;
    int rightContextFrames = 5;
    int sampleRate = 16000;
    int samplesPerFrame = 1280;
    int melFeatures = 128;
    int decoderLayers = 2;
    int decoderWidth = 640;
    int maxSymbolsPerFrame = 10;
    bool seamRealignment = true;
};

// Where the on-device models lie and when a model counts as installed. Touches only the file
// system; any thread.
namespace LocalModelFiles {

// "<data location>/kelto/Models" (~/.local/share/kelto/Models); computed on every use, not created.
QString directory();
// The folder names inside `directory()`.
QString liveFolderName();     // "nemotron-live"
QString finalFolderName();    // "parakeet-ultra"
QString diarizerFolderName(); // "diarizer"
QString folder(LocalSpeechModel model);

// The live model's four required items inside its folder: the multilingual Nemotron 3.5
// streaming transducer (encoder, decoder, joiner in 8-bit integers, and its tokens).
QStringList liveFiles();
// Here rather than in the source, so the toolkit's module needs nothing else of this file.
inline const LiveStreamingConfig& liveConfig() {
    static const LiveStreamingConfig config;
    return config;
}
// Always `ultra`.
inline LocalFinalVariant finalVariant() {
    return LocalFinalVariant::ultra;
}

// The download table in use (the pinned files); tests put their own in place.
ModelCatalogue catalogue();
void useCatalogue(const ModelCatalogue& catalogue);
ModelCatalogue releaseCatalogue();
// The sum of the pinned sizes of the model's files: what its download fetches.
qint64 downloadSize(LocalSpeechModel model);

// A checksum belongs to one state of a file (device, inode, size and change time). Verified
// states are remembered in memory and in the models folder (".checksums.json", 0600), so that a
// later start knows them without reading the files again.
//
// Every file of the model is in a state whose checksum matched before, and for `live` each of
// `liveFiles()` is complete. Never reads a model file's content: safe on the GUI thread. A file
// that is there but not verified yet counts as missing until `verifyInstalled` has read it.
bool isInstalled(LocalSpeechModel model);
// The same test, computing and remembering the checksum of every file whose state is not
// remembered. Reads up to the whole model: worker threads only.
bool verifyInstalled(LocalSpeechModel model);
// Every file is there at its pinned size, but not all of them are verified yet.
bool awaitsVerification(LocalSpeechModel model);
// The file is in a remembered state with its pinned checksum (no reading).
bool isVerified(const ModelFile& file);
// The file has its pinned size and checksum; computed when its state is not remembered (slow).
bool verify(const ModelFile& file);
// The SHA-256 (lower-case hex) of any file, computed now; none when it cannot be read.
std::optional<QByteArray> checksum(const QString& path);
// Remembers the file's current state as one with that checksum (the installer, after moving a
// checked download into place).
void remember(const QString& path, const QByteArray& sha256);
// For tests: how many checksums were computed in this process (and on the calling thread), and
// forgetting what is remembered in memory (the record in the models folder stays).
int checksumsComputed();
int checksumsComputedOnThisThread();
void forgetInMemory();
// Something at `path`: a file, or a folder holding at least one item and none ending ".partial".
bool isComplete(const QString& path);
// Creates `directory()` with its parents (0700); throws SpeechToolkitError when that fails.
void prepareDirectory();
// Deletes the model's folder and the ".partial" file of every file of its table (the diarization
// models themselves stay); nothing there is no error; throws on failure.
void remove(LocalSpeechModel model);

} // namespace LocalModelFiles

} // namespace localtranscription
