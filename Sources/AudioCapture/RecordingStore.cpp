/*
 * Keeps recording sessions as folders on disk and carries them through saving, recovery, retention
 * and the move from another root. There is no cached state besides root: paths are built from
 * root, id and track kind, and each call reads the disk again. The private walk all() loads the
 * readable manifests, and parts, recoverInterrupted and purgeAudio work on the list it returns.
 * rebuildManifests writes manifests in state recording, so it has to run before recoverInterrupted
 * for the same pass to finish them. save, load and createFolder let AudioCaptureError through,
 * while the walks over many sessions catch it per session and go on with the next.
 */
#include "RecordingStore.h"

#include "AudioCaptureError.h"
#include "CAFWriter.h"
#include "PrivateFiles.h"
#include "Support/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audiocapture {

namespace {

const QString manifestName = QStringLiteral("session.json");

// Uses lstat, which looks at the name itself, so a link that points to a folder is not taken for
// one.
bool isRealFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Opens the entry first and changes the mode through the descriptor, so the mode lands on exactly
// what was opened. O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting
// on a pipe that has no writer.
void restrict(const QString& path, mode_t mode) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    ::fchmod(fd, mode);
    ::close(fd);
}

// Sorted by name, so that two folders can be compared list against list. Hidden and system entries
// are listed too, so an extra file of that sort makes two folders differ.
QStringList sessionFileNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The same file names, each of the same size, and the same manifest: a session taken in before,
// by a start that was killed before it could remove the original.
bool sameSessionFiles(const QString& a, const QString& b) {
    // Goes from the cheap checks to the dear one: names, then sizes, then the bytes of the
    // manifest. The audio itself is not read, only its size is compared.
    const QStringList names = sessionFileNames(a);
    if (names != sessionFileNames(b)) return false;
    for (const QString& name : names)
        if (QFileInfo(a + QLatin1Char('/') + name).size() != QFileInfo(b + QLatin1Char('/') + name).size())
            return false;
    QFile first(a + QLatin1Char('/') + manifestName);
    QFile second(b + QLatin1Char('/') + manifestName);
    // The names are equal by now, so normally both folders have a manifest or neither has. With
    // none, names and sizes decide alone.
    if (!first.exists() && !second.exists()) return true;
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) && first.readAll() == second.readAll();
}

// Moves `from` to the free name `to`; EXDEV when they lie on different file systems.
int renameFolderAway(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel refuse an existing target in the same step. A plain rename
    // would silently replace an empty folder of that name.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL is what a file system that does not know the flag answers; other errors, EXDEV among
    // them, go to the caller, which chooses between copying and giving up by them.
    if (errno != EINVAL) return errno;
    // A file system without the flag: the name was free a moment ago, and only we write here.
    struct stat info {};
    if (::lstat(target.constData(), &info) == 0) return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// Copies the regular file `from` into the new file `to` (0600), with its times, synced; 0 or errno.
int copySessionFile(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat info {};
    // Checked on the open descriptor, so the answer holds for the very file that is read below.
    // The times taken here are the ones given to the copy at the end.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return 0; // not a file of ours: left behind
    }
    // O_EXCL demands a new file, so nothing already there is overwritten, and the mode is given at
    // creation so that the copy is at no moment open to others.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        // errno is kept before close, which may set it anew.
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        // A signal that interrupts the call before any data moved is no failure; the same call is
        // made again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0) break;
        // write may take less than it was given, so the rest is offered again from where it
        // stopped. If 100 bytes were read and 60 written, the next round writes the 40 from offset
        // 60.
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer.data() + done, std::size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) error = errno;
            else done += put;
        }
        if (error) break;
    }
    // The last write still says when the audio ended (the recovery's dates go by it).
    const timespec times[2] = {info.st_atim, info.st_mtim};
    // Times are set after the last write, which would otherwise move the modification time to now,
    // and before the sync, so that they are on the disk along with the data.
    if (error == 0 && ::futimens(out, times) != 0) error = errno;
    if (error == 0 && !support::syncFile(out)) error = errno;
    // close can report a late write error, so it counts as well, but the first error is the one
    // returned. A partly written copy stays behind on failure; takeSessionsOf removes it with its
    // staging folder.
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    return error;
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

// The folder has to exist before the manifest can be written into it. Since it is created on
// demand, rebuildManifests, recoverInterrupted and purgeAudio can save without preparing anything.
void RecordingStore::save(const RecordingManifest& manifest) const {
    createFolder(manifest.id);
    privatefiles::writeAtomically(manifestPath(manifest.id), manifest.toJson());
}

RecordingManifest RecordingStore::load(const QUuid& id) const {
    const QString path = manifestPath(id);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Absent and unreadable are told apart because unreadable() relies on it: only for an
        // absent manifest does it go on to look for audio.
        if (!file.exists()) throw AudioCaptureError(AudioCaptureError::Kind::manifestMissing, path);
        throw AudioCaptureError(AudioCaptureError::Kind::manifestUnreadable,
                                QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    auto manifest = RecordingManifest::fromJson(file.readAll());
    // A manifest that parses but names another id is refused, since a later save would go by that
    // id and write into a different session's folder.
    if (!manifest || manifest->id != id)
        throw AudioCaptureError(AudioCaptureError::Kind::manifestUnreadable, path);
    return *manifest;
}

QList<RecordingManifest> RecordingStore::all() const {
    QList<RecordingManifest> manifests;
    // Hidden is not among the filters, so the ".taking-" folders of takeSessionsOf do not show up
    // here.
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QUuid id = QUuid::fromString(name);
        // QUuid::fromString also accepts other spellings, such as one with braces. The name must
        // equal the text uuidText gives, because load builds its path from the id and would
        // otherwise look in another folder than the one found.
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
    // A stable sort keeps sessions with the same start in the order of their folder names, so the
    // result does not change between calls.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.startedAt < b.startedAt; });
    return found;
}

QDateTime RecordingStore::earliestStart() {
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// Changes only the manifest passed in and writes nothing; the caller decides whether to save. The
// order matters: offsets and frame counts give the length, the length can give the start, and the
// end is judged against the settled start.
bool RecordingStore::settleDates(RecordingManifest& manifest, const QDateTime& now) const {
    bool changed = false;
    std::int64_t lengthMs = 0;
    // Only a manifest that knows every track's length knows where the audio ends.
    bool lengthKnown = true;
    for (RecordingManifest::Track& track : manifest.tracks) {
        if (track.startOffsetMs && (*track.startOffsetMs < 0 || *track.startOffsetMs > longestOffsetMs)) {
            track.startOffsetMs = 0;
            changed = true;
        }
        if (track.frames && *track.frames < 0) {
            track.frames = 0;
            changed = true;
        }
        lengthKnown = lengthKnown && track.frames;
        // The audio ends with the track that ends last on the session's time line. At 16 kHz, an
        // offset of 500 ms and 48000 frames give 500 + 3000 = 3500 ms. An unknown offset or frame
        // count enters as 0.
        lengthMs = std::max(lengthMs, track.startOffsetMs.value_or(0) +
                                          track.frames.value_or(0) * 1000 / CAFWriter::sampleRate);
    }
    // The files were last written when the recording ended.
    QDateTime lastWrite;
    for (const RecordingManifest::Track& track : manifest.tracks) {
        const QFileInfo file(fileURL(manifest.id, track.kind));
        if (file.exists() && file.lastModified().toUTC() > lastWrite) lastWrite = file.lastModified().toUTC();
    }
    // Without any track file, as after a purge, the manifest's own modification time stands in.
    if (!lastWrite.isValid()) lastWrite = QFileInfo(manifestPath(manifest.id)).lastModified().toUTC();
    // Nothing lies more than a day past now, nor past the files' last write (a clock behind).
    const QDateTime latest = std::max(now, lastWrite.isValid() ? lastWrite : now).addDays(1);
    const auto sensible = [&](const QDateTime& date) {
        return date.isValid() && date >= earliestStart() && date <= latest;
    };
    if (!sensible(manifest.startedAt)) {
        QDateTime start;
        // A start is worked out backwards: with an end at 11:00 and 30 minutes of audio it becomes
        // 10:30. If the end is of no use, or gives a start that is itself out of range, the last
        // write takes its place, and after that now.
        if (manifest.endedAt && sensible(*manifest.endedAt)) start = manifest.endedAt->addMSecs(-lengthMs);
        if (!sensible(start)) start = (sensible(lastWrite) ? lastWrite : now).addMSecs(-lengthMs);
        manifest.startedAt = start;
        changed = true;
    }
    // An end that is not set stays unset. For a session started at 10:00 with one hour of audio,
    // all lengths known, an end up to 11:00 the next day is left as it is; a later one becomes
    // 11:00 on the first day.
    if (manifest.endedAt &&
        (!sensible(*manifest.endedAt) || *manifest.endedAt < manifest.startedAt ||
         (lengthKnown && manifest.startedAt.addMSecs(lengthMs).addDays(1) < *manifest.endedAt))) {
        manifest.endedAt = manifest.startedAt.addMSecs(lengthMs);
        changed = true;
    }
    return changed;
}

QList<QUuid> RecordingStore::rebuildManifests() const {
    QList<QUuid> rebuilt;
    // Serves as the pattern the track files are compared with; the 8 bytes of the data size are
    // left out of the comparison.
    const QByteArray ours = CAFWriter::header(std::nullopt);
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QUuid id = QUuid::fromString(name);
        if (id.isNull() || uuidText(id) != name || !isRealFolder(folder(id))) continue;
        // exists() follows links and says false for one that leads nowhere, so links are asked for
        // separately. A folder with anything under the manifest's name is left untouched.
        if (QFileInfo::exists(manifestPath(id)) || QFileInfo(manifestPath(id)).isSymLink()) continue;
        RecordingManifest manifest;
        manifest.id = id;
        bool foreign = false;
        // Starts below zero so that a track with a header and no audio, whose length is 0, still
        // sets longestWritten. Otherwise such a session would be skipped further down.
        std::int64_t longestMs = -1;
        QDateTime longestWritten;
        for (TrackKind kind : allTrackKinds) {
            const QString path = fileURL(id, kind);
            const QFileInfo info(path);
            if (!info.exists() && !info.isSymLink()) continue;
            QFile file(path);
            if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly)) {
                // One strange track file rules out the whole folder, even if another track in it
                // was recognised.
                foreign = true;
                break;
            }
            const QByteArray header = file.read(CAFWriter::headerSize);
            // Ours but for the data size, which a crash leaves at -1 or a finish patched.
            if (header.size() != CAFWriter::headerSize ||
                header.left(CAFWriter::dataSizeOffset) != ours.left(CAFWriter::dataSizeOffset) ||
                header.mid(CAFWriter::dataSizeOffset + 8) != ours.mid(CAFWriter::dataSizeOffset + 8)) {
                foreign = true;
                break;
            }
            // Two bytes make one frame: 32000 bytes after the header are 16000 frames, or 1000 ms
            // at 16 kHz.
            const std::int64_t lengthMs = (info.size() - CAFWriter::headerSize) / 2 * 1000 / CAFWriter::sampleRate;
            if (lengthMs > longestMs) {
                longestMs = lengthMs;
                longestWritten = info.lastModified();
            }
            // The real offset is not known, so 0 is used. The length is not stored here;
            // recoverInterrupted fills in the frames that the repair counts.
            manifest.tracks.append({kind, toString(kind) + QStringLiteral(".caf"), std::nullopt, 0});
        }
        // A recording always opens the microphone's track; a system track alone is also what a
        // killed import leaves, which is no meeting to recover.
        const bool microphone = std::any_of(manifest.tracks.begin(), manifest.tracks.end(),
                                            [](const RecordingManifest::Track& t) { return t.kind == TrackKind::mic; });
        if (foreign || !microphone || !longestWritten.isValid()) continue;
        // The last write marks the end of the audio, so a file written last at 10:30 with 20
        // minutes in it gives a start of 10:10.
        manifest.startedAt = longestWritten.toUTC().addMSecs(-longestMs);
        manifest.state = RecordingManifest::State::recording;
        try {
            save(manifest);
            rebuilt.append(id);
        } catch (const AudioCaptureError&) {
            // Named as audio without a manifest, and tried again at the next start.
        }
    }
    return rebuilt;
}

QList<RecordingManifest> RecordingStore::recoverInterrupted(std::optional<QUuid> excluding,
                                                            QList<Unsaved>* unsaved,
                                                            std::optional<QDateTime> now) const {
    const QDateTime at = now.value_or(QDateTime::currentDateTimeUtc());
    QList<RecordingManifest> recovered;
    for (RecordingManifest manifest : all()) {
        // An empty `excluding` equals no id, so then no session is passed over.
        if (manifest.state != RecordingManifest::State::recording || manifest.id == excluding) continue;
        QList<RecordingManifest::Track> tracks;
        for (RecordingManifest::Track track : manifest.tracks) {
            const QString path = fileURL(manifest.id, track.kind);
            // The repair is no recording: the file keeps the time the audio was last written.
            const QDateTime written = QFileInfo(path).lastModified();
            const auto frames = CAFWriter::repair(path);
            // A track the repair gives no frame count for is dropped from the manifest.
            if (!frames) continue;
            if (written.isValid()) {
                QFile file(path);
                // The time has to be put back before settleDates runs below, which may derive a
                // start from it; with the time of the repair, the session could appear to have
                // been recorded at the moment of recovery. setFileTime needs the file open, hence
                // the ReadWrite.
                if (file.open(QIODevice::ReadWrite)) file.setFileTime(written, QFileDevice::FileModificationTime);
            }
            track.frames = *frames;
            tracks.append(track);
        }
        manifest.tracks = tracks;
        // No end yet: the start (and the offsets) are made sensible first, the end follows them.
        manifest.endedAt.reset();
        settleDates(manifest, at);
        // Computed anew because settleDates may have reset an offset. A microphone at offset 200
        // ms with 160000 frames ends at 10200 ms; next to a system track that ends at 10100 ms,
        // the session ends 10.2 s after its start.
        std::int64_t lastMs = 0;
        // A track ends where it started on the session's time line plus its length.
        for (const RecordingManifest::Track& track : manifest.tracks)
            lastMs = std::max(lastMs, track.startOffsetMs.value_or(0) +
                                          track.frames.value_or(0) * 1000 / CAFWriter::sampleRate);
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

QList<QUuid> RecordingStore::purgeAudio(int olderThanDays, const QDateTime& now, const QList<QUuid>& excluding,
                                        const std::function<bool(const RecordingManifest&)>& keep) const {
    // Days count as 86400 seconds each, so 7 days are 604800 s whatever the local clock does in
    // between. The cast comes before the multiplication so that it is done in 64 bits.
    const QDateTime cutOff = now.addSecs(-static_cast<qint64>(olderThanDays) * 86400);
    QList<QUuid> purged;
    for (RecordingManifest manifest : all()) {
        if (excluding.contains(manifest.id) || manifest.state == RecordingManifest::State::recording ||
            manifest.audioDeletedAt)
            continue;
        // A start in 1970 or an end before the start says nothing about the audio's age.
        RecordingManifest settled = manifest;
        settleDates(settled, now);
        const QDateTime came = settled.receivedAt.value_or(settled.endedAt.value_or(settled.startedAt));
        // Audio that came in exactly at the cut-off is kept.
        if (!(came < cutOff)) continue;
        if (keep && keep(manifest)) continue;
        bool deleted = true;
        for (TrackKind kind : allTrackKinds) {
            const QByteArray path = QFile::encodeName(fileURL(manifest.id, kind));
            // A file already gone counts as deleted. That lets a later run complete a purge in
            // which one track could not be removed or the manifest could not be saved: it meets
            // ENOENT for the rest and sets audioDeletedAt then.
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

QList<RecordingStore::Unreadable> RecordingStore::unreadable() const {
    QList<Unreadable> found;
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QUuid id = QUuid::fromString(name);
        const QString path = root + QLatin1Char('/') + name;
        if (id.isNull() || uuidText(id) != name || !isRealFolder(path)) continue;
        try {
            load(id);
        } catch (const AudioCaptureError& error) {
            if (error.kind == AudioCaptureError::Kind::manifestUnreadable) {
                found.append({path, false});
                continue;
            }
            // Reached when the manifest is absent. A track counts as audio only if it is larger
            // than its header, and size() gives 0 for a file that does not exist, so an empty
            // folder is not reported.
            bool audio = false;
            for (TrackKind kind : allTrackKinds)
                audio = audio || QFileInfo(fileURL(id, kind)).size() > CAFWriter::headerSize;
            if (audio) found.append({path, true});
        }
    }
    return found;
}

QList<RecordingStore::NotTaken> RecordingStore::takeSessionsOf(const QString& otherRoot) const {
    QList<NotTaken> left;
    if (!isRealFolder(otherRoot)) return left;
    const QStringList names = QDir(otherRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QUuid id = QUuid::fromString(name);
        const QString from = otherRoot + QLatin1Char('/') + name;
        if (id.isNull() || uuidText(id) != name || !isRealFolder(from)) continue;
        const QString to = folder(id);
        const auto fail = [&](int error) {
            left.append({from, false,
                         AudioCaptureError(AudioCaptureError::Kind::storeFailed,
                                           QStringLiteral("%1: %2").arg(to, privatefiles::errorText(error)), error)});
        };
        struct stat there {};
        // Anything under the target name stops the move, even a link that leads nowhere. Only a
        // real folder with the same files lets the source be removed; otherwise both sides stay as
        // they are.
        if (::lstat(QFile::encodeName(to).constData(), &there) == 0) {
            if (S_ISDIR(there.st_mode) && sameSessionFiles(from, to)) {
                if (QDir(from).removeRecursively()) support::syncFolder(otherRoot);
            } else {
                left.append({from, true, std::nullopt});
            }
            continue;
        }
        // The root is created only when there is a session to move in, and a failure is recorded
        // for this session alone.
        try {
            privatefiles::makeFolder(root);
        } catch (const AudioCaptureError& error) {
            left.append({from, false, error});
            continue;
        }
        int error = renameFolderAway(from, to);
        if (error == 0) {
            // A rename changes the entries of both parent folders, so both are synced for it to
            // last through a power cut.
            support::syncFolder(root);
            support::syncFolder(otherRoot);
            continue;
        }
        // Only EXDEV, different file systems, is answered with a copy. For other errors the source
        // stays where it is and is reported.
        if (error != EXDEV) {
            fail(error);
            continue;
        }
        // Another disk: copied whole under a name no one reads, then put in place in one step.
        const QString staging = root + QStringLiteral("/.taking-") + name;
        QDir(staging).removeRecursively(); // what a killed start left
        if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0) {
            fail(errno);
            continue;
        }
        for (const QString& file : sessionFileNames(from)) {
            error = copySessionFile(from + QLatin1Char('/') + file, staging + QLatin1Char('/') + file);
            if (error) break;
        }
        // The staging folder's entries reach the disk before the rename, so that the final name
        // does not appear ahead of its files.
        if (error == 0 && !support::syncFolder(staging)) error = errno;
        if (error == 0) error = renameFolderAway(staging, to);
        if (error) {
            QDir(staging).removeRecursively();
            fail(error);
            continue;
        }
        // The new place is synced before the source is removed. If the process ends between the
        // two, both copies exist, and the next run finds them the same and removes the source.
        support::syncFolder(root);
        if (QDir(from).removeRecursively()) support::syncFolder(otherRoot);
    }
    // Only once it is empty.
    ::rmdir(QFile::encodeName(otherRoot).constData());
    return left;
}

void RecordingStore::tightenPermissions() const {
    if (!isRealFolder(root)) return;
    restrict(root, 0700);
    // Takes in folders of any name, hidden ones too, so a staging folder left by a killed start is
    // tightened as well.
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names) {
        const QString session = root + QLatin1Char('/') + name;
        if (!isRealFolder(session)) continue;
        restrict(session, 0700);
        const QStringList files = QDir(session).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& file : files) {
            const QString path = session + QLatin1Char('/') + file;
            struct stat info {};
            // Links, pipes and the like are passed over here. restrict refuses links once more
            // when it opens the file, since the entry may have changed after this check.
            if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
                restrict(path, 0600);
        }
    }
}

} // namespace audiocapture
