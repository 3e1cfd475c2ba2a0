#pragma once

#include "LocalTranscription/LocalSpeechModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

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

// The files of each model; the batch model's list includes the diarization models, which its
// transcriber needs as well.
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

// The live model's four required items inside its folder.
QStringList liveFiles();
const LiveStreamingConfig& liveConfig();
// Always `ultra`.
inline LocalFinalVariant finalVariant() {
    return LocalFinalVariant::ultra;
}

// The download table in use (the pinned release files); tests put their own in place.
ModelCatalogue catalogue();
void useCatalogue(const ModelCatalogue& catalogue);
ModelCatalogue releaseCatalogue();

// Every file of the model is present with its pinned size and SHA-256 (a checksum is computed
// once per file state and remembered), and for `live` each of `liveFiles()` is complete.
bool isInstalled(LocalSpeechModel model);
// The file has the pinned size and checksum.
bool isVerified(const ModelFile& file);
// Something at `path`: a file, or a folder holding at least one item and none ending ".partial".
bool isComplete(const QString& path);
// Creates `directory()` with its parents (0700); throws SpeechToolkitError when that fails.
void prepareDirectory();
// Deletes the model's folder (only that); nothing there is no error; throws on failure.
void remove(LocalSpeechModel model);

} // namespace LocalModelFiles

} // namespace localtranscription
