#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "Sql/DatabaseError.h"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <memory>

namespace app {

using audiocapture::AudioCaptureError;
using Loss = audiocapture::RecordingSession::Loss;

namespace {

constexpr int sqliteFull = 13; // SQLITE_FULL: SQLite's word for a full disk

bool isDiskFull(const support::Error& error) {
    if (const auto* capture = dynamic_cast<const AudioCaptureError*>(&error)) return capture->diskFull();
    if (const auto* database = dynamic_cast<const sql::DatabaseError*>(&error))
        return database->primaryResultCode() == sqliteFull;
    return false;
}

QList<storage::AudioTrackRecord> trackRecords(const RecordingManifest& manifest, const QUuid& id,
                                              const RecordingStore& store) {
    QList<storage::AudioTrackRecord> tracks;
    // A continuation's tracks are found through its manifest; the rows describe the first part.
    if (manifest.partOf) return tracks;
    for (const RecordingManifest::Track& track : manifest.tracks) {
        std::optional<qint64> duration;
        if (track.frames) duration = static_cast<qint64>(static_cast<double>(*track.frames) / 16000.0 * 1000.0);
        tracks.append({id, audiocapture::toString(track.kind), store.fileURL(id, track.kind), duration,
                       track.startOffsetMs});
    }
    return tracks;
}

} // namespace

void RecorderController::storeEnd(const RecordingManifest& manifest, const QUuid& id,
                                  storage::Meeting::Status status) {
    const QDateTime endedAt = manifest.endedAt.value_or(clock_.now());
    const QList<storage::AudioTrackRecord> tracks = trackRecords(manifest, id, store_);
    QPointer<RecorderController> self(this);
    // What the write threw, for the failure handed to the main thread with its description only.
    auto caught = std::make_shared<std::exception_ptr>();
    auto storing = std::make_shared<bool>(true);
    writeLibrary(
        [id, endedAt, status, tracks, caught](storage::AppDatabase& db) {
            try {
                db.endMeeting(id, endedAt, status, tracks);
            } catch (...) {
                *caught = std::current_exception();
                throw;
            }
        },
        [self, manifest, id, status, caught](const QString& failure) {
            if (!self) return;
            try {
                if (*caught) std::rethrow_exception(*caught);
            } catch (const support::Error& error) {
                self->endNotStored(manifest, id, status, error);
                return;
            } catch (...) {
            }
            self->endNotStored(manifest, id, status, AudioCaptureError(AudioCaptureError::Kind::storeFailed, failure));
        },
        // Stored later than the stop, the end reaches the mirror file too.
        [self, id, storing] {
            if (self && !*storing) self->mirror_.writeNow(id);
        });
    *storing = false;
}

void RecorderController::endNotStored(const RecordingManifest& manifest, const QUuid& id,
                                      storage::Meeting::Status status, const support::Error& error) {
    if (isDiskFull(error))
        addMessage(recorderText("Meeting-Ende konnte nicht gespeichert werden: Der Speicherplatz ist voll. "
                                "veskara holt es nach, sobald wieder Platz frei ist."));
    else
        addMessage(recorderText("Meeting-Ende konnte nicht gespeichert werden: ") + error.description());
    owe(manifest, id, status, true, true, error);
}

void RecorderController::owe(const RecordingManifest& manifest, const QUuid& meetingId,
                             storage::Meeting::Status status, bool manifestOwed, bool endOwed,
                             const support::Error& error) {
    if (endOwed) {
        // Until the library holds the end, the session counts as unfinished on disk: should the
        // application end first, its next start registers it instead of leaving the meeting open.
        RecordingManifest unfinished = manifest;
        unfinished.state = RecordingManifest::State::recording;
        try {
            store_.save(unfinished);
        } catch (const support::Error&) {
            // A full disk keeps the earlier manifest, which says "recording" as well.
        }
    }
    const auto same = std::find_if(owedEnds_.begin(), owedEnds_.end(),
                                   [&](const OwedEnd& owed) { return owed.manifest.id == manifest.id; });
    OwedEnd owed{manifest, meetingId, status, manifestOwed, endOwed, isDiskFull(error), error.description()};
    if (same != owedEnds_.end())
        *same = std::move(owed);
    else
        owedEnds_.push_back(std::move(owed));
    owedPause_ = owedRetryFirst;
    scheduleOwedRetry();
    emit unsavedEndsChanged();
}

void RecorderController::forgetOwedEnd(const QUuid& meetingId) {
    bool changed = false;
    for (OwedEnd& owed : owedEnds_)
        if (owed.meetingId == meetingId && owed.endOwed) {
            owed.endOwed = false;
            changed = true;
        }
    std::erase_if(owedEnds_, [](const OwedEnd& owed) { return !owed.endOwed && !owed.manifestOwed; });
    if (changed) emit unsavedEndsChanged();
}

void RecorderController::scheduleOwedRetry() {
    if (owedTimer_ || owedEnds_.empty()) return;
    owedTimer_ = clock_.schedule(owedPause_, this, [this] {
        owedTimer_.reset();
        retryOwed();
    });
}

void RecorderController::retryOwed() {
    bool stored = false;
    for (OwedEnd& owed : owedEnds_) {
        if (owed.endOwed) {
            try {
                database_->endMeeting(owed.meetingId, owed.manifest.endedAt.value_or(clock_.now()), owed.status,
                                      trackRecords(owed.manifest, owed.meetingId, store_));
                owed.endOwed = false;
                stored = true;
                mirror_.writeNow(owed.meetingId);
            } catch (const support::Error& error) {
                owed.diskFull = isDiskFull(error);
                owed.reason = error.description();
                continue;
            }
        }
        if (owed.manifestOwed) {
            try {
                store_.save(owed.manifest);
                owed.manifestOwed = false;
            } catch (const support::Error&) {
            }
        }
    }
    std::erase_if(owedEnds_, [](const OwedEnd& owed) { return !owed.endOwed && !owed.manifestOwed; });
    if (stored) emit unsavedEndsChanged();
    if (owedEnds_.empty()) {
        owedPause_ = owedRetryFirst;
        return;
    }
    owedPause_ = std::min(owedPause_ * 2, owedRetryLongest);
    scheduleOwedRetry();
}

std::optional<QString> RecorderController::unsavedEndNotice(const QUuid& meetingId) const {
    for (const OwedEnd& owed : owedEnds_) {
        if (owed.meetingId != meetingId || !owed.endOwed) continue;
        if (owed.diskFull)
            return recorderText("Der Speicherplatz ist voll: das Ende dieses Meetings ist noch nicht gespeichert. "
                                "veskara holt es nach, sobald wieder Platz frei ist; die Aufnahme bis zum Stopp "
                                "ist erhalten.");
        return recorderText("Das Ende dieses Meetings ist noch nicht gespeichert (%1). veskara versucht es "
                            "weiter; die Aufnahme bis zum Stopp ist erhalten.")
            .arg(owed.reason);
    }
    return std::nullopt;
}

QString RecorderController::lastUnsavedEndText() const {
    if (!lastFinishedMeetingID_) return {};
    return unsavedEndNotice(*lastFinishedMeetingID_).value_or(QString());
}

void RecorderController::trackStored(TrackKind track, const std::optional<AudioCaptureError>& failure) {
    if (!session_) return;
    auto tracks = unsavedTracks_;
    if (failure) {
        tracks.insert_or_assign(track, *failure);
        setUnsavedTracks(std::move(tracks));
        return;
    }
    const auto was = tracks.find(track);
    if (was == tracks.end()) return;
    const bool full = was->second.diskFull();
    tracks.erase(was);
    const bool otherFull = std::any_of(tracks.begin(), tracks.end(), [](const auto& t) { return t.second.diskFull(); });
    setUnsavedTracks(std::move(tracks));
    if (full && otherFull) return; // said once the other track takes audio again too
    const QString notice = full ? recorderText("Es ist wieder Platz frei: die Aufnahme wird wieder gesichert.")
                                : recorderText("%1 wird wieder gesichert.").arg(trackLabel(track));
    gapMessages_.insert(notice);
    addMessage(notice);
}

void RecorderController::trackPresence(TrackKind track, std::optional<Loss> loss) {
    if (!session_) return;
    auto tracks = lostTracks_;
    if (loss) {
        tracks.insert_or_assign(track, *loss);
        setLostTracks(std::move(tracks));
        return;
    }
    const auto was = tracks.find(track);
    if (was == tracks.end()) return;
    const bool server = was->second == Loss::server;
    tracks.erase(was);
    const bool serverStillAway =
        std::any_of(tracks.begin(), tracks.end(), [](const auto& t) { return t.second == Loss::server; });
    setLostTracks(std::move(tracks));
    if (server && serverStillAway) return; // said once for both tracks
    QString notice;
    if (server)
        notice = recorderText("Audio-Server wieder erreichbar, die Aufnahme läuft weiter.");
    else if (track == TrackKind::mic)
        notice = recorderText("Mikrofon wieder verfügbar, die Aufnahme läuft weiter.");
    else
        notice = recorderText("Meeting-Ton wieder verfügbar, die Aufnahme läuft weiter.");
    gapMessages_.insert(notice);
    addMessage(notice);
}

void RecorderController::setUnsavedTracks(std::map<TrackKind, AudioCaptureError> tracks) {
    if (tracks == unsavedTracks_) return;
    unsavedTracks_ = std::move(tracks);
    emit unsavedTracksChanged();
}

void RecorderController::setLostTracks(std::map<TrackKind, Loss> tracks) {
    if (tracks == lostTracks_) return;
    lostTracks_ = std::move(tracks);
    emit lostTracksChanged();
}

} // namespace app
