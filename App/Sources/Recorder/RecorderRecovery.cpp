#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>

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
    // Audio whose manifest never reached the disk is recovered like any interrupted session.
    store_.rebuildManifests();
    // Read once; the recovery reads them again only when a session is left in state recording.
    QList<RecordingManifest> sessions = store_.sessions();
    QList<RecordingStore::Unsaved> unsaved;
    QList<RecordingManifest> recovered;
    if (std::any_of(sessions.begin(), sessions.end(),
                    [](const RecordingManifest& m) { return m.state == SessionState::recording; })) {
        recovered = store_.recoverInterrupted(std::nullopt, &unsaved, clock_.now());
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
    int empty = 0;
    const auto settle = [&](RecordingManifest manifest, const audiocapture::AudioCaptureError* notSaved) {
        settled.append(manifest.id);
        // Its end and audio were made in this start: no retention run of it deletes them.
        recoveredThisRun_.append(manifest.id);
        const QUuid meetingId = manifest.partOf.value_or(manifest.id);
        if (notSaved)
            addOwedNotice(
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
        if (notSaved) owe(manifest, meetingId, storage::Meeting::Status::interrupted, true, false, *notSaved);
        recordInterrupted(manifest);
        // What the count says: recovered with audio into the library. One the library could not
        // take yet is said by its own notice, one without audio apart.
        const bool taken = std::none_of(owedEnds_.begin(), owedEnds_.end(), [&](const OwedEnd& owed) {
            return owed.meetingId == meetingId && owed.endOwed;
        });
        const bool audio = std::any_of(manifest.tracks.begin(), manifest.tracks.end(),
                                       [](const RecordingManifest::Track& t) { return t.frames.value_or(0) > 0; });
        if (taken) ++(audio ? interrupted : empty);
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
    // Each meeting's latest session, which alone ends it.
    std::map<QUuid, const RecordingManifest*> latest;
    for (const RecordingManifest& manifest : sessions) {
        const RecordingManifest*& found = latest[manifest.partOf.value_or(manifest.id)];
        if (!found || found->startedAt <= manifest.startedAt) found = &manifest;
    }
    for (const RecordingManifest& manifest : sessions) {
        if (manifest.state == SessionState::recording || settled.contains(manifest.id)) continue;
        const QUuid meetingId = manifest.partOf.value_or(manifest.id);
        // A continuation the library never saw begin (another program's lock outlasted the quit)
        // ended the meeting later than the end the library holds.
        const bool continuation =
            manifest.partOf && latest[meetingId] == &manifest && keepsResumeOf(manifest.id, meetingId);
        if (ids.all.contains(meetingId) && !ids.recording.contains(meetingId) && !continuation) continue;
        const auto row = rowOf(meetingId);
        if (!row) continue; // tried again at the next start
        if (*row && (*row)->status != storage::Meeting::Status::recording && continuation) {
            if ((*row)->endedAt && *(*row)->endedAt >= manifest.startedAt) continue;
            storeEnd(manifest, meetingId, statusOfSession(manifest.state));
            mirror_.writeNow(meetingId);
            continue;
        }
        if (!*row) {
            // A session without audio (or whose audio was purged) brings no meeting back.
            if (manifest.partOf || manifest.audioDeletedAt || !sessionHasAudio(store_, manifest)) continue;
            // Its dates go into the library as they can be, and into its manifest.
            RecordingManifest sensible = manifest;
            if (store_.settleDates(sensible, clock_.now())) {
                try {
                    store_.save(sensible);
                } catch (const support::Error&) {
                    // The library holds them; the manifest is settled again at the next start.
                }
            }
            recoveredThisRun_.append(manifest.id);
            storeEnd(sensible, sensible.id, statusOfSession(sensible.state), EndFacts{.registers = true});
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
    if (empty == 1)
        addMessage(recorderText("Eine unterbrochene Aufnahme enthielt keinen Ton."));
    else if (empty > 1)
        addMessage(recorderText("%1 unterbrochene Aufnahmen enthielten keinen Ton.").arg(empty));
    nameUnreadableSessions();
}

void RecorderController::nameUnreadableSessions() {
    const QList<RecordingStore::Unreadable> found = store_.unreadable();
    if (found.isEmpty()) return;
    QStringList named;
    for (const RecordingStore::Unreadable& session : found)
        named.append(recorderText("%1 (%2)").arg(
            QDir::toNativeSeparators(session.folder),
            session.audioWithoutManifest ? recorderText("Ton ohne Aufnahme-Infos")
                                         : recorderText("Aufnahme-Infos beschädigt")));
    addMessage(found.size() == 1
                   ? recorderText("Eine Aufnahme kann veskara nicht übernehmen: %1. Sie bleibt unverändert im "
                                  "Aufnahmeordner.")
                         .arg(named.first())
                   : recorderText("%1 Aufnahmen kann veskara nicht übernehmen: %2. Sie bleiben unverändert im "
                                  "Aufnahmeordner.")
                         .arg(QString::number(found.size()), named.join(QStringLiteral("; "))));
}

void RecorderController::takeInFormerSessions(const QStringList& roots) {
    QStringList named;
    for (const QString& root : roots)
        for (const RecordingStore::NotTaken& left : store_.takeSessionsOf(root)) {
            QString why;
            if (left.idTaken)
                why = recorderText("eine andere Aufnahme im Aufnahmeordner hat dieselbe Kennung");
            else if (left.error && left.error->diskFull())
                why = recorderText("Der Speicherplatz ist voll");
            else if (left.error)
                why = left.error->description();
            named.append(recorderText("%1 (%2)").arg(QDir::toNativeSeparators(left.folder), why));
        }
    if (named.isEmpty()) return;
    addMessage(named.size() == 1
                   ? recorderText("Eine Aufnahme einer früheren Version kann veskara nicht übernehmen: %1. Sie "
                                  "bleibt unverändert in ihrem Ordner.")
                         .arg(named.first())
                   : recorderText("%1 Aufnahmen einer früheren Version kann veskara nicht übernehmen: %2. Sie "
                                  "bleiben unverändert in ihrem Ordner.")
                         .arg(QString::number(named.size()), named.join(QStringLiteral("; "))));
}

void RecorderController::recordInterrupted(const RecordingManifest& manifest) {
    const QUuid meetingId = manifest.partOf.value_or(manifest.id);
    // A first session the library lacks is registered in the same write as its end.
    storeEnd(manifest, meetingId, storage::Meeting::Status::interrupted,
             EndFacts{.registers = !manifest.partOf});
    mirror_.writeNow(meetingId);
}

} // namespace app
