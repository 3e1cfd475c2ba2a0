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

// The messages without those that no longer hold.
QStringList withoutNotices(QStringList messages, const QStringList& gone) {
    for (const QString& notice : gone)
        messages.removeAll(notice);
    return messages;
}

QString spaceBackNotice() {
    return recorderText("Es ist wieder Platz frei: die Aufnahme wird wieder gesichert.");
}

QString savedAgainNotice(TrackKind track) {
    return recorderText("%1 wird wieder gesichert.").arg(trackLabel(track));
}

QString serverBackNotice() {
    return recorderText("Audio-Server wieder erreichbar, die Aufnahme läuft weiter.");
}

QString manifestBackNotice() {
    return recorderText("Die Aufnahme-Infos sind wieder gespeichert.");
}

QString deviceBackNotice(TrackKind track) {
    return track == TrackKind::mic ? recorderText("Mikrofon wieder verfügbar, die Aufnahme läuft weiter.")
                                   : recorderText("Meeting-Ton wieder verfügbar, die Aufnahme läuft weiter.");
}

// The row a session that the library lacks is registered with.
storage::Meeting sessionRow(const RecordingManifest& manifest) {
    storage::Meeting meeting;
    meeting.id = manifest.id;
    meeting.startedAt = manifest.startedAt;
    meeting.status = storage::Meeting::Status::recording;
    return meeting;
}

// Registers the session's row when asked and the library lacks it, then ends the meeting: two
// transactions, each safe to run again.
void writeEnd(storage::AppDatabase& db, const std::optional<storage::Meeting>& row, const QUuid& id,
              const QDateTime& endedAt, storage::Meeting::Status status,
              const QList<storage::AudioTrackRecord>& tracks) {
    if (row && !db.meeting(id)) db.startMeeting(*row, {}, true);
    db.endMeeting(id, endedAt, status, tracks);
}

} // namespace

void RecorderController::storeEnd(const RecordingManifest& manifest, const QUuid& id,
                                  storage::Meeting::Status status, EndFacts facts) {
    const QDateTime endedAt = manifest.endedAt.value_or(clock_.now());
    const QList<storage::AudioTrackRecord> tracks = trackRecords(manifest, id, store_);
    const std::optional<storage::Meeting> row =
        facts.registers && !manifest.partOf ? std::optional(sessionRow(manifest)) : std::nullopt;
    QPointer<RecorderController> self(this);
    // What the write threw, for the failure handed to the main thread with its description only.
    auto caught = std::make_shared<std::exception_ptr>();
    auto storing = std::make_shared<bool>(true);
    ++endsWaiting_[id];
    // The end no longer waits among the writes; true when that is news to the views.
    const auto landed = [self, id, storing] {
        if (!self) return false;
        const auto waiting = self->endsWaiting_.find(id);
        if (waiting != self->endsWaiting_.end() && --waiting->second <= 0) self->endsWaiting_.erase(waiting);
        return !*storing;
    };
    writeLibrary(
        [id, endedAt, status, tracks, caught, row](storage::AppDatabase& db) {
            try {
                writeEnd(db, row, id, endedAt, status, tracks);
            } catch (...) {
                *caught = std::current_exception();
                throw;
            }
        },
        [self, manifest, id, status, caught, facts, landed](const QString& failure) {
            if (!self) return;
            landed();
            try {
                if (*caught) std::rethrow_exception(*caught);
            } catch (const support::Error& error) {
                self->endNotStored(manifest, id, status, error, facts);
                return;
            } catch (...) {
            }
            self->endNotStored(manifest, id, status,
                               AudioCaptureError(AudioCaptureError::Kind::storeFailed, failure), facts);
        },
        // Stored later than the stop, the end reaches the mirror file too.
        [self, id, landed] {
            if (!landed()) return;
            self->mirror_.writeNow(id);
            emit self->unsavedEndsChanged();
        },
        // The manifest keeps it: the next start stores the end from there.
        QJsonObject());
    *storing = false;
    // Waiting for another program's lock: the views say the end is still being written.
    if (endsWaiting_.contains(id)) emit unsavedEndsChanged();
}

void RecorderController::endNotStored(const RecordingManifest& manifest, const QUuid& id,
                                      storage::Meeting::Status status, const support::Error& error,
                                      EndFacts facts) {
    if (facts.registers && status == storage::Meeting::Status::interrupted)
        addOwedNotice(recorderText("Unterbrochene Aufnahme konnte nicht eingetragen werden: ") +
                      (isDiskFull(error)
                           ? recorderText("Der Speicherplatz ist voll. veskara holt es nach, sobald "
                                          "wieder Platz frei ist.")
                           : error.description()));
    else if (isDiskFull(error))
        addOwedNotice(recorderText("Meeting-Ende konnte nicht gespeichert werden: Der Speicherplatz ist voll. "
                                   "veskara holt es nach, sobald wieder Platz frei ist."));
    else
        addOwedNotice(recorderText("Meeting-Ende konnte nicht gespeichert werden: ") + error.description());
    owe(manifest, id, status, false, true, error, facts);
}

void RecorderController::owe(const RecordingManifest& manifest, const QUuid& meetingId,
                             storage::Meeting::Status status, bool manifestOwed, bool endOwed,
                             const support::Error& error, EndFacts facts) {
    // The manifest on disk stays as the stop left it: should the application end before the
    // library holds the end, its next start ends the meeting from that manifest and the audio.
    const auto same = std::find_if(owedEnds_.begin(), owedEnds_.end(),
                                   [&](const OwedEnd& owed) { return owed.manifest.id == manifest.id; });
    OwedEnd owed{manifest, meetingId, status, manifestOwed, endOwed, false, {}, facts, {}};
    if (same != owedEnds_.end()) {
        owed.manifestOwed = owed.manifestOwed || same->manifestOwed;
        owed.endOwed = owed.endOwed || same->endOwed;
        owed.diskFull = same->diskFull;
        owed.reason = same->reason;
        owed.manifestReason = same->manifestReason;
        owed.facts.registers = facts.registers || same->facts.registers;
        owed.facts.audioKept = facts.audioKept && same->facts.audioKept;
    }
    if (endOwed) {
        owed.diskFull = isDiskFull(error);
        owed.reason = error.description();
    }
    if (manifestOwed) owed.manifestReason = error.description();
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
    for (OwedEnd& owed : owedEnds_) {
        if (owed.meetingId != meetingId) continue;
        if (owed.endOwed) {
            owed.endOwed = false;
            changed = true;
        }
        // Its manifest is still the session's own: tried at once rather than said while it records.
        if (owed.manifestOwed) {
            try {
                store_.save(owed.manifest);
                owed.manifestOwed = false;
                changed = true;
            } catch (const support::Error& error) {
                owed.manifestReason = error.description();
            }
        }
    }
    std::erase_if(owedEnds_, [](const OwedEnd& owed) { return !owed.endOwed && !owed.manifestOwed; });
    if (changed) emit unsavedEndsChanged();
    if (owedEnds_.empty() && !owedNotices_.isEmpty())
        setMessages(withoutNotices(messages_, std::exchange(owedNotices_, {})));
}

void RecorderController::addOwedNotice(const QString& text) {
    if (!owedNotices_.contains(text)) owedNotices_.append(text);
    if (!messages_.contains(text)) addMessage(text);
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
                const std::optional<storage::Meeting> row = owed.facts.registers && !owed.manifest.partOf
                                                                ? std::optional(sessionRow(owed.manifest))
                                                                : std::nullopt;
                writeEnd(*database_, row, owed.meetingId, owed.manifest.endedAt.value_or(clock_.now()),
                         owed.status, trackRecords(owed.manifest, owed.meetingId, store_));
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
                stored = true;
            } catch (const support::Error& error) {
                owed.manifestReason = error.description();
            }
        }
    }
    std::erase_if(owedEnds_, [](const OwedEnd& owed) { return !owed.endOwed && !owed.manifestOwed; });
    if (stored) emit unsavedEndsChanged();
    if (owedEnds_.empty()) {
        owedPause_ = owedRetryFirst;
        // Everything is stored: the promises to catch up no longer stand.
        if (!owedNotices_.isEmpty()) setMessages(withoutNotices(messages_, std::exchange(owedNotices_, {})));
        return;
    }
    owedPause_ = std::min(owedPause_ * 2, owedRetryLongest);
    scheduleOwedRetry();
}

std::optional<QString> RecorderController::unsavedEndNotice(const QUuid& meetingId) const {
    for (const OwedEnd& owed : owedEnds_) {
        if (owed.meetingId != meetingId || !owed.endOwed) continue;
        // The audio up to the stop is promised only when the files took it.
        if (owed.diskFull)
            return owed.facts.audioKept
                       ? recorderText("Der Speicherplatz ist voll: das Ende dieses Meetings ist noch nicht "
                                      "gespeichert. veskara holt es nach, sobald wieder Platz frei ist; die "
                                      "Aufnahme bis zum Stopp ist erhalten.")
                       : recorderText(
                             "Der Speicherplatz ist voll: das Ende dieses Meetings ist noch nicht "
                             "gespeichert. veskara holt es nach, sobald wieder Platz frei ist. Die "
                             "Aufnahme ist erhalten, bis auf die Zeit vor dem Stopp, in der sie nicht "
                             "gesichert werden konnte.");
        return (owed.facts.audioKept
                    ? recorderText(
                          "Das Ende dieses Meetings ist noch nicht gespeichert (%1). veskara versucht es "
                          "weiter; die Aufnahme bis zum Stopp ist erhalten.")
                    : recorderText(
                          "Das Ende dieses Meetings ist noch nicht gespeichert (%1). veskara versucht es "
                          "weiter. Die Aufnahme ist erhalten, bis auf die Zeit vor dem Stopp, in der sie "
                          "nicht gesichert werden konnte."))
            .arg(owed.reason);
    }
    if (endsWaiting_.contains(meetingId))
        return recorderText(
            "Das Ende dieses Meetings wird noch gespeichert: Die Bibliothek ist gerade von einem "
            "anderen Programm gesperrt. veskara speichert es, sobald sie frei ist.");
    for (const OwedEnd& owed : owedEnds_)
        if (owed.meetingId == meetingId && owed.manifestOwed)
            return recorderText(
                       "Die Aufnahme-Infos dieses Meetings sind noch nicht gespeichert (%1). veskara "
                       "versucht es weiter.")
                .arg(owed.manifestReason);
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
        // A return said earlier no longer holds beside the new loss.
        QStringList gone{savedAgainNotice(track)};
        if (failure->diskFull()) gone.append(spaceBackNotice());
        setMessages(withoutNotices(messages_, gone));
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
    const QString notice = full ? spaceBackNotice() : savedAgainNotice(track);
    gapMessages_.insert(notice);
    // The latest return replaces an earlier one of its kind.
    setMessages(withoutNotices(messages_, {notice}));
    addMessage(notice);
}

void RecorderController::manifestStored(const std::optional<AudioCaptureError>& failure) {
    if (!session_) return;
    if (failure) {
        setMessages(withoutNotices(messages_, {manifestBackNotice(), manifestNotice_}));
        manifestNotice_ = recorderText("Die Aufnahme-Infos dieser Aufnahme sind noch nicht gespeichert (%1). "
                                       "veskara versucht es weiter.")
                              .arg(failure->description());
        // The stop saves the manifest again and says its own failure.
        gapMessages_.insert(manifestNotice_);
        addMessage(manifestNotice_);
        return;
    }
    const QString failed = std::exchange(manifestNotice_, QString());
    if (failed.isEmpty()) return;
    const QString notice = manifestBackNotice();
    gapMessages_.insert(notice);
    // The return takes the place of the failure.
    setMessages(withoutNotices(messages_, {notice, failed}));
    addMessage(notice);
}

void RecorderController::trackPresence(TrackKind track, std::optional<Loss> loss) {
    if (!session_) return;
    auto tracks = lostTracks_;
    if (loss) {
        // The loss notice takes the place of the return said before it.
        setMessages(withoutNotices(messages_,
                                   {*loss == Loss::server ? serverBackNotice() : deviceBackNotice(track)}));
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
    const QString notice = server ? serverBackNotice() : deviceBackNotice(track);
    gapMessages_.insert(notice);
    // The latest return replaces an earlier one of its kind.
    setMessages(withoutNotices(messages_, {notice}));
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
