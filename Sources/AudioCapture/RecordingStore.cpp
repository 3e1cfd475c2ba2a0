#include "RecordingStore.h"

#include "AudioCaptureError.h"
#include "CAFWriter.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audiocapture {

namespace {

const QString manifestName = QStringLiteral("session.json");

bool isRealFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void restrict(const QString& path, mode_t mode) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    ::fchmod(fd, mode);
    ::close(fd);
}

} // namespace

QString RecordingStore::folder(const QUuid& id) const {
    return root + QLatin1Char('/') + uuidText(id);
}

QString RecordingStore::fileURL(const QUuid& id, TrackKind kind) const {
    return folder(id) + QLatin1Char('/') + toString(kind) + QStringLiteral(".caf");
}

QString RecordingStore::manifestPath(const QUuid& id) const {
    return folder(id) + QLatin1Char('/') + manifestName;
}

void RecordingStore::createFolder(const QUuid& id) const {
    privatefiles::makeFolder(folder(id));
}

void RecordingStore::save(const RecordingManifest& manifest) const {
    createFolder(manifest.id);
    privatefiles::writeAtomically(manifestPath(manifest.id), manifest.toJson());
}

RecordingManifest RecordingStore::load(const QUuid& id) const {
    const QString path = manifestPath(id);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists()) throw AudioCaptureError(AudioCaptureError::Kind::manifestMissing, path);
        throw AudioCaptureError(AudioCaptureError::Kind::manifestUnreadable,
                                QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    auto manifest = RecordingManifest::fromJson(file.readAll());
    if (!manifest || manifest->id != id)
        throw AudioCaptureError(AudioCaptureError::Kind::manifestUnreadable, path);
    return *manifest;
}

QList<RecordingManifest> RecordingStore::all() const {
    QList<RecordingManifest> manifests;
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QUuid id = QUuid::fromString(name);
        if (id.isNull() || uuidText(id) != name || !isRealFolder(root + QLatin1Char('/') + name)) continue;
        try {
            manifests.append(load(id));
        } catch (const AudioCaptureError&) {
            // Not a session of ours, or one whose manifest is damaged: left alone.
        }
    }
    return manifests;
}

QList<RecordingManifest> RecordingStore::parts(const QUuid& meetingId) const {
    QList<RecordingManifest> found;
    for (const RecordingManifest& manifest : all())
        if (manifest.id == meetingId || manifest.partOf == meetingId) found.append(manifest);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.startedAt < b.startedAt; });
    return found;
}

QList<RecordingManifest> RecordingStore::recoverInterrupted(std::optional<QUuid> excluding,
                                                            QList<Unsaved>* unsaved) const {
    QList<RecordingManifest> recovered;
    for (RecordingManifest manifest : all()) {
        if (manifest.state != RecordingManifest::State::recording || manifest.id == excluding) continue;
        QList<RecordingManifest::Track> tracks;
        std::int64_t lastMs = 0;
        for (RecordingManifest::Track track : manifest.tracks) {
            const auto frames = CAFWriter::repair(fileURL(manifest.id, track.kind));
            if (!frames) continue;
            track.frames = *frames;
            // A track ends where it started on the session's time line plus its length.
            lastMs = std::max(lastMs, track.startOffsetMs.value_or(0) + *frames * 1000 / CAFWriter::sampleRate);
            tracks.append(track);
        }
        manifest.tracks = tracks;
        manifest.endedAt = manifest.startedAt.addMSecs(lastMs);
        manifest.state = RecordingManifest::State::interrupted;
        try {
            save(manifest);
            recovered.append(manifest);
        } catch (const AudioCaptureError& error) {
            // Stays "recording" on disk and is tried again next time; the caller says so.
            if (unsaved) unsaved->append({manifest, error});
        }
    }
    return recovered;
}

QList<QUuid> RecordingStore::purgeAudio(int olderThanDays, const QDateTime& now, std::optional<QUuid> excluding,
                                        const std::function<bool(const RecordingManifest&)>& keep) const {
    const QDateTime cutOff = now.addSecs(-static_cast<qint64>(olderThanDays) * 86400);
    QList<QUuid> purged;
    for (RecordingManifest manifest : all()) {
        if (manifest.id == excluding || manifest.state == RecordingManifest::State::recording ||
            manifest.audioDeletedAt)
            continue;
        const QDateTime came = manifest.receivedAt.value_or(manifest.endedAt.value_or(manifest.startedAt));
        if (!(came < cutOff)) continue;
        if (keep && keep(manifest)) continue;
        bool deleted = true;
        for (TrackKind kind : allTrackKinds) {
            const QByteArray path = QFile::encodeName(fileURL(manifest.id, kind));
            if (::unlink(path.constData()) != 0 && errno != ENOENT) deleted = false;
        }
        if (!deleted) continue;
        manifest.audioDeletedAt = now;
        try {
            save(manifest);
            purged.append(manifest.id);
        } catch (const AudioCaptureError&) {
        }
    }
    return purged;
}

void RecordingStore::tightenPermissions() const {
    if (!isRealFolder(root)) return;
    restrict(root, 0700);
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names) {
        const QString session = root + QLatin1Char('/') + name;
        if (!isRealFolder(session)) continue;
        restrict(session, 0700);
        const QStringList files = QDir(session).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& file : files) {
            const QString path = session + QLatin1Char('/') + file;
            struct stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
                restrict(path, 0600);
        }
    }
}

} // namespace audiocapture
