#pragma once

#include "AudioCapture/AudioCaptureError.h"
#include "AudioCapture/RecordingManifest.h"
#include "AudioCapture/TrackKind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>

namespace audiocapture {

// The recordings folder (the folder "Recordings" in the data folder): one folder per session,
// `<root>/<UUID text>/`, holding "mic.caf", "system.caf" and "session.json". Folders are 0700 and
// files 0600 from the moment they exist. A value; every operation works on the disk directly, so
// copies see the same store. Not synchronised: the callers use it from one thread at a time.
//
// Session files are found by id and track kind only: a manifest's own `fileName` never names a file
// to touch, and a manifest whose `id` is not the name of its folder counts as foreign.
class RecordingStore {
public:
    explicit RecordingStore(QString root) : root(std::move(root)) {}

    QString root;

    // The offered audio retention periods, in days.
    static QList<int> retentionChoices() { return {1, 7, 30}; }

    // `<root>/<UUID text>`; touches nothing.
    QString folder(const QUuid& id) const;
    // `<root>/<UUID text>/<kind text>.caf`, whether or not it exists; touches nothing.
    QString fileURL(const QUuid& id, TrackKind kind) const;

    // Creates the session's folder (and the root) 0700. Throws AudioCaptureError(storeFailed).
    void createFolder(const QUuid& id) const;

    // Writes the manifest atomically as "session.json" in its folder (created when missing).
    // Throws AudioCaptureError(storeFailed).
    void save(const RecordingManifest& manifest) const;

    // The session's manifest. Throws AudioCaptureError manifestMissing or manifestUnreadable.
    RecordingManifest load(const QUuid& id) const;

    // Every readable manifest whose id is the meeting's or whose partOf is it, ordered by start.
    // Unreadable or foreign manifests are skipped; never throws.
    QList<RecordingManifest> parts(const QUuid& meetingId) const;

    // A recovered session whose manifest could not be saved, with why.
    struct Unsaved {
        RecordingManifest manifest;
        AudioCaptureError error;
    };

    // Every session still in state recording (but the excluded one): its track files repaired from
    // their sizes (tracks without a file left out; start offsets kept), endedAt = start + the
    // latest track end (its start offset plus its length),
    // state interrupted, saved. Returns the manifests saved; one that cannot be saved stays as it
    // was on disk and goes, recovered, into `unsaved` (when given). Never throws.
    // The dates are first made sensible (settleDates) with `now` (none: the system's time).
    QList<RecordingManifest> recoverInterrupted(std::optional<QUuid> excluding,
                                                QList<Unsaved>* unsaved = nullptr,
                                                std::optional<QDateTime> now = std::nullopt) const;

    // Every session folder that holds track files of this store's own format (its CAF header,
    // whatever the data size says) but no manifest gets one in state recording: the tracks it
    // holds, each at offset 0, and a start at the last write of its longest track less that
    // track's length, so that recoverInterrupted takes it like any interrupted session. A folder
    // with any other track file, or without the microphone's track (what a killed import leaves),
    // is left as it is. Returns the ids given a manifest. Never throws.
    QList<QUuid> rebuildManifests() const;

    // The earliest start a session can have; later than anything a clock set back to zero gives.
    static QDateTime earliestStart();
    // A track offset beyond this is no offset on the session's time line.
    static constexpr std::int64_t longestOffsetMs = 24LL * 3600 * 1000;
    // Makes the session's dates sensible before they are saved or used for retention: a track
    // offset outside [0, longestOffsetMs] becomes 0; a start that is invalid, before
    // earliestStart() or more than a day after `now` (or the files' last write, should the clock
    // be behind) is taken from the end when that is sensible,
    // else from the last write of its track files (or its manifest) less the audio's length; an
    // end that is invalid, before the start, more than a day after `now` or (when every track's
    // length is known) more than a day past the audio's end becomes the start plus the audio's
    // length. True when anything changed.
    bool settleDates(RecordingManifest& manifest, const QDateTime& now) const;

    // Every readable session of the store, in the order of the folder names. Never throws.
    QList<RecordingManifest> sessions() const { return all(); }

    // Deletes the track files of every ended session (not the excluded ones, no audioDeletedAt yet,
    // none that `keep` holds on to) whose audio came into the library before now - days: its
    // receivedAt, else its end, else its start, each made sensible first (settleDates; a file's own
    // recording date does not count); when every deletion succeeded, sets audioDeletedAt = now and
    // saves. Returns the ids so purged; failures are skipped silently.
    QList<QUuid> purgeAudio(int olderThanDays, const QDateTime& now, std::optional<QUuid> excluding,
                            const std::function<bool(const RecordingManifest&)>& keep = {}) const {
        return purgeAudio(olderThanDays, now, excluding ? QList<QUuid>{*excluding} : QList<QUuid>{}, keep);
    }
    QList<QUuid> purgeAudio(int olderThanDays, const QDateTime& now, const QList<QUuid>& excluding,
                            const std::function<bool(const RecordingManifest&)>& keep = {}) const;

    // A session folder the store cannot read: its manifest is damaged (or not its own), or it holds
    // track files without a manifest.
    struct Unreadable {
        QString folder;
        bool audioWithoutManifest = false;
    };
    // Every such folder, in the order of the folder names. Never throws.
    QList<Unreadable> unreadable() const;

    // A session folder another store holds that this one could not take in.
    struct NotTaken {
        QString folder;
        // This store already holds a session of that id with other files.
        bool idTaken = false;
        // Why it could not be moved or copied, when not idTaken.
        std::optional<AudioCaptureError> error;
    };
    // Takes every session folder of the store at `otherRoot` (one an earlier version recorded into)
    // into this one, where the reconciliation finds it: renamed when both lie on one file system,
    // else copied under a hidden name (files 0600 with their modification times, synced), renamed
    // into place and only then removed from `otherRoot`. A session this store already holds with
    // the same files is only removed there. Whatever cannot be taken stays as it is and is
    // returned; `otherRoot` goes once it is empty. Links are never followed. Never throws.
    QList<NotTaken> takeSessionsOf(const QString& otherRoot) const;

    // The root 0700, every session folder 0700 and every file in it 0600; symlinks are not
    // followed and failures are ignored.
    void tightenPermissions() const;

private:
    QString manifestPath(const QUuid& id) const;
    QList<RecordingManifest> all() const;
};

} // namespace audiocapture
