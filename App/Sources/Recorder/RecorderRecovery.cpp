#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"

#include <QFileInfo>
#include <algorithm>

namespace app {

namespace {

using SessionState = RecordingManifest::State;

storage::Meeting::Status statusOfSession(SessionState state) {
    return state == SessionState::finished ? storage::Meeting::Status::finished
                                           : storage::Meeting::Status::interrupted;
}

SessionState sessionStateOf(storage::Meeting::Status status) {
    return status == storage::Meeting::Status::finished ? SessionState::finished : SessionState::interrupted;
}

bool sessionHasAudio(const RecordingStore& store, const RecordingManifest& manifest) {
    for (const RecordingManifest::Track& track : manifest.tracks)
        if (QFileInfo::exists(store.fileURL(manifest.id, track.kind))) return true;
    return false;
}

} // namespace

void RecorderController::reconcileSessions() {
    // Read once; the recovery reads them again only when a session is left in state recording.
    QList<RecordingManifest> sessions = store_.sessions();
    QList<RecordingStore::Unsaved> unsaved;
    QList<RecordingManifest> recovered;
    if (std::any_of(sessions.begin(), sessions.end(),
                    [](const RecordingManifest& m) { return m.state == SessionState::recording; })) {
        recovered = store_.recoverInterrupted(std::nullopt, &unsaved);
        sessions = store_.sessions();
    }
    // The meeting's row; none inside when the library lacks it, none at all when it cannot be read.
    const auto rowOf = [this](const QUuid& id) -> std::optional<std::optional<storage::Meeting>> {
        try {
            return database_->meeting(id);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    QList<QUuid> settled;
    int interrupted = 0;
    const auto settle = [&](RecordingManifest manifest, const audiocapture::AudioCaptureError* notSaved) {
        settled.append(manifest.id);
        const QUuid meetingId = manifest.partOf.value_or(manifest.id);
        if (notSaved)
            addMessage(
                notSaved->diskFull()
                    ? recorderText("Die Aufnahme-Infos einer unterbrochenen Aufnahme konnten nicht "
                                   "gespeichert werden: Der Speicherplatz ist voll. veskara holt es nach, "
                                   "sobald wieder Platz frei ist.")
                    : recorderText("Die Aufnahme-Infos einer unterbrochenen Aufnahme konnten nicht "
                                   "gespeichert werden: ") +
                          notSaved->description());
        // A stop whose manifest could not be saved: the library holds the end, which stands.
        const auto row = rowOf(meetingId);
        if (row && *row && (*row)->status != storage::Meeting::Status::recording && (*row)->endedAt &&
            (!manifest.partOf || *(*row)->endedAt >= manifest.startedAt)) {
            manifest.state = sessionStateOf((*row)->status);
            if (!manifest.partOf) manifest.endedAt = (*row)->endedAt;
            try {
                store_.save(manifest);
            } catch (const support::Error& error) {
                owe(manifest, meetingId, (*row)->status, true, false, error);
            }
            return;
        }
        ++interrupted;
        if (notSaved) owe(manifest, meetingId, storage::Meeting::Status::interrupted, true, false, *notSaved);
        recordInterrupted(manifest);
    };
    for (const RecordingManifest& manifest : recovered)
        settle(manifest, nullptr);
    for (const RecordingStore::Unsaved& left : unsaved)
        settle(left.manifest, &left.error);

    // Ended on disk: the library may still lack the end, or the whole meeting (a quit dropped
    // writes another program's lock held back, a full disk took the end).
    storage::AppDatabase::MeetingIds ids;
    try {
        QList<QUuid> asked;
        asked.reserve(sessions.size());
        for (const RecordingManifest& manifest : sessions) asked.append(manifest.partOf.value_or(manifest.id));
        ids = database_->meetingIds(asked);
    } catch (const std::exception&) {
        sessions.clear(); // tried again at the next start
    }
    for (const RecordingManifest& manifest : sessions) {
        if (manifest.state == SessionState::recording || settled.contains(manifest.id)) continue;
        const QUuid meetingId = manifest.partOf.value_or(manifest.id);
        if (ids.all.contains(meetingId) && !ids.recording.contains(meetingId)) continue;
        const auto row = rowOf(meetingId);
        if (!row) continue; // tried again at the next start
        if (!*row) {
            // A session without audio (or whose audio was purged) brings no meeting back.
            if (manifest.partOf || manifest.audioDeletedAt || !sessionHasAudio(store_, manifest)) continue;
            storeEnd(manifest, manifest.id, statusOfSession(manifest.state), EndFacts{.registers = true});
            mirror_.writeNow(manifest.id);
            continue;
        }
        if ((*row)->status != storage::Meeting::Status::recording) continue;
        // Only the meeting's latest session ends it.
        const QList<RecordingManifest> parts = store_.parts(meetingId);
        if (parts.isEmpty() || parts.last().id != manifest.id) continue;
        storeEnd(manifest, meetingId, statusOfSession(manifest.state));
        mirror_.writeNow(meetingId);
    }
    recoveredCount_ = interrupted;
}

void RecorderController::recordInterrupted(const RecordingManifest& manifest) {
    const QUuid meetingId = manifest.partOf.value_or(manifest.id);
    // A first session the library lacks is registered in the same write as its end.
    storeEnd(manifest, meetingId, storage::Meeting::Status::interrupted,
             EndFacts{.registers = !manifest.partOf});
    mirror_.writeNow(meetingId);
}

} // namespace app
