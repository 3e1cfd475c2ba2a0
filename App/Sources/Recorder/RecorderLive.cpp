#include "App/Sources/Recorder/KeptWrites.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Recorder/RecorderEventTask.h"
#include "LiveTranscription/StreamingLiveTranscriber.h"

#include <QCoreApplication>
#include <QPointer>

namespace app {

using namespace livetranscription;
using storage::MeetingDiagnostics;

void RecorderController::setTranscribers(std::map<TrackKind, std::shared_ptr<EventTask>> transcribers) {
    transcribers_ = std::move(transcribers);
    TranscriberRouter::Map map;
    for (const auto& [track, task] : transcribers_)
        map[track] = task->routed;
    router_.replace(std::move(map));
}

void RecorderController::run(MadeTranscriber made, TrackKind track) {
    auto task = std::make_shared<EventTask>();
    task->routed = std::make_shared<RoutedTranscriber>(std::move(made.transcriber));
    task->engine = made.engine;
    task->track = track;
    auto transcribers = transcribers_;
    transcribers[track] = task;
    setTranscribers(std::move(transcribers));

    LiveTranscriber* transcriber = &task->transcriber();
    std::weak_ptr<EventTask> weak = task;
    task->connections.push_back(connect(transcriber, &LiveTranscriber::event, this,
                                        [this, weak, track](const LiveTranscriptionEvent& e) {
                                            // The task holds the transcriber; while it exists, so does the
                                            // reading.
                                            if (const auto task = weak.lock()) receive(e, track, *task);
                                        }));
    task->connections.push_back(connect(transcriber, &LiveTranscriber::ended, this, [this, weak] {
        const auto task = weak.lock();
        if (!task) return;
        task->ended = true;
        task->cancel();
        checkFinished();
    }));
    eventTasks_.push_back(task);
    QMetaObject::invokeMethod(
        transcriber, [transcriber] { transcriber->start(); }, Qt::QueuedConnection);
}

bool RecorderController::advisesOnDevice(const LiveConnectionStatus& status, const EventTask& task) const {
    if (status.kind != LiveConnectionStatus::Kind::failed || !liveUsesZenth_) return false;
    const auto current = transcribers_.find(task.track);
    if (current == transcribers_.end() || current->second->engine != LiveEngine::streaming) return false;
    // The relay's quota, or the relay saying its speech service is away and the device should
    // take over: both are reasons to go on with the on-device engine, not to give the track up.
    if (status.text.contains(QLatin1String("fair_use")) ||
        status.text.contains(QLatin1String("stt_unavailable")))
        return true;
    const auto* streaming = dynamic_cast<const StreamingLiveTranscriber*>(&current->second->transcriber());
    return streaming && streaming->advisesLocal();
}

void RecorderController::receive(const LiveTranscriptionEvent& event, TrackKind track, EventTask& task) {
    if (const auto* gap = std::get_if<TranscriptGap>(&event)) {
        const qint64 length = gap->endMs - gap->startMs;
        task.gapMs += std::max<qint64>(0, length);
        if (length >= 3000) {
            if (currentMeetingID_)
                writeLibrary(
                    [id = *currentMeetingID_, length](storage::AppDatabase& db) {
                        db.updateDiagnostics(id, [length](MeetingDiagnostics& row) {
                            row.liveGapCount += 1;
                            row.liveGapMs += length;
                        });
                    },
                    {}, {}, keptwrites::diagnostics(*currentMeetingID_, 1, length, std::nullopt, false));
            const QString notice = trackLabel(track) + recorderText(": Live-Transkript fehlt für ") +
                                   QString::number(length / 1000) +
                                   recorderText(" s. Die Aufnahme ist vollständig.");
            gapMessages_.insert(notice);
            addMessage(notice);
        }
    } else if (const auto* change = std::get_if<StatusChange>(&event)) {
        if (change->status.kind == LiveConnectionStatus::Kind::connected) task.connected = true;
        // Only where this computer has an engine for the language; else the failure shows.
        if (advisesOnDevice(change->status, task) && settings_.canFallBack()) {
            const QString notice = recorderText("Heute auf dem Gerät erkannt");
            if (!messages_.contains(notice)) addMessage(notice);
            fallBackToLocal(track);
            return;
        }
        // An engine that was replaced still reports its end; the track's state is its successor's.
        const auto current = transcribers_.find(track);
        if (current != transcribers_.end() && current->second.get() == &task) {
            auto status = liveStatus_;
            status[track] = change->status;
            setLiveStatus(std::move(status));
        }
    }

    // A transcriber started during the recording counts from its own first sample, and a
    // transcriber that ran through an outage lacks the silence bridged before the segment.
    qint64 at = 0;
    if (const auto* final = std::get_if<FinalSegment>(&event)) at = final->segment.startMs;
    if (const auto* preview = std::get_if<VolatileSegment>(&event); preview && preview->segment)
        at = preview->segment->startMs;
    const qint64 offset = offsets_->offset(track) + task.routed->startMs() + task.routed->bridgedBeforeMs(at);
    const std::size_t before = transcript_.finals().size();
    transcript_.apply(event, track, offset);
    const bool newFinal = transcript_.finals().size() > before;
    transcriptModel_.update(transcript_, newFinal);
    if (const auto* final = std::get_if<FinalSegment>(&event); final && newFinal)
        persist(final->segment, offset);
}

namespace {

// The speaker of "<track>|<label>" from the cache, else found or made in the library (a write).
QUuid speakerFor(storage::AppDatabase& db, const QUuid& meetingId, const QString& trackText, const QString& label,
                 std::mutex& mutex, QHash<QString, QUuid>& ids) {
    const QString key = trackText + QLatin1Char('|') + label;
    {
        std::lock_guard lock(mutex);
        if (const auto it = ids.constFind(key); it != ids.constEnd()) return *it;
    }
    const QUuid id = db.speaker(meetingId, trackText, label, true).id;
    std::lock_guard lock(mutex);
    ids.insert(key, id);
    return id;
}

} // namespace

void RecorderController::persist(const TranscriptSegment& segment, qint64 offsetMs) {
    if (!currentMeetingID_) return;
    const QString trackText = audiocapture::toString(segment.track);
    const QString label = segment.speaker.value_or(QString());
    QUuid speakerId;
    // With no write owed the speaker is found now, as the segment arrives; else its write does.
    if (writes_->idle()) {
        try {
            speakerId = speakerFor(*database_, *currentMeetingID_, trackText, label, speakerIDs_->mutex,
                                   speakerIDs_->ids);
        } catch (const sql::DatabaseError& error) {
            if (!error.isBusy()) {
                addMessage(recorderText("Transkript konnte nicht gespeichert werden: ") + error.description());
                return;
            }
        } catch (const support::Error& error) {
            addMessage(recorderText("Transkript konnte nicht gespeichert werden: ") + error.description());
            return;
        }
    }
    storage::Segment row;
    row.id = segment.id;
    row.meetingId = *currentMeetingID_;
    row.trackKind = trackText;
    if (!speakerId.isNull()) row.speakerId = speakerId;
    row.startMs = segment.startMs + offsetMs + partOffsetMs_;
    row.endMs = segment.endMs + offsetMs + partOffsetMs_;
    row.text = segment.text;
    row.source = storage::Segment::Source::live;
    if (liveProvider_) row.provider = livetranscription::toString(*liveProvider_);
    row.language = segment.language;
    row.isEcho = transcript_.echoIDs().contains(segment.id);
    pendingSegments_.append({row, label});
    // The finals of a moment share one write: each commit waits for the disk.
    if (!persistTask_) persistTask_ = clock_.schedule(persistDelay, this, [this] { flushTranscript(); });
}

void RecorderController::flushTranscript() {
    persistTask_.reset();
    const QList<PendingSegment> pending = std::exchange(pendingSegments_, {});
    QList<QUuid> fresh;
    for (const QUuid& id : transcript_.echoIDs())
        if (!storedEchoIDs_.contains(id)) fresh.append(id);
    if (pending.isEmpty() && fresh.isEmpty()) return;
    for (const QUuid& id : fresh)
        storedEchoIDs_.insert(id);
    QList<storage::Segment> keptRows;
    QStringList keptLabels;
    for (const PendingSegment& segment : pending) {
        keptRows.append(segment.row);
        keptLabels.append(segment.speakerLabel);
    }
    QPointer<RecorderController> self(this);
    writeLibrary(
        [pending, fresh, speakers = speakerIDs_](storage::AppDatabase& db) {
            QList<storage::Segment> rows;
            rows.reserve(pending.size());
            for (const PendingSegment& segment : pending) {
                rows.append(segment.row);
                if (!rows.last().speakerId)
                    rows.last().speakerId = speakerFor(db, segment.row.meetingId, segment.row.trackKind,
                                                       segment.speakerLabel, speakers->mutex, speakers->ids);
            }
            db.insert(rows, fresh);
        },
        [self, fresh](const QString& failure) {
            if (!self) return;
            // The rows are not tried again; echo marks are, with the next write.
            for (const QUuid& id : fresh)
                self->storedEchoIDs_.remove(id);
            self->addMessage(recorderText("Transkript konnte nicht gespeichert werden: ") + failure);
        },
        {}, keptwrites::segments(keptRows, keptLabels, fresh));
}

void RecorderController::markGap(TrackKind track, double at, double length) {
    if (!currentMeetingID_) return;
    const auto atMs = static_cast<qint64>(at * 1000.0);
    const auto lengthMs = static_cast<qint64>(length * 1000.0);
    const qint64 offset = offsets_->offset(track);
    QPointer<RecorderController> self(this);
    writeLibrary(
        [id = *currentMeetingID_, track = audiocapture::toString(track), at = offset + atMs + partOffsetMs_,
         lengthMs](storage::AppDatabase& db) { db.insertGap(id, track, at, lengthMs); },
        [self](const QString& failure) {
            if (self)
                self->addMessage(recorderText("Lücke im Transkript konnte nicht markiert werden: ") + failure);
        },
        {},
        keptwrites::gap(*currentMeetingID_, audiocapture::toString(track), offset + atMs + partOffsetMs_,
                        lengthMs));
}

void RecorderController::fallBackToLocal(TrackKind track) {
    const auto current = transcribers_.find(track);
    if (!liveUsesZenth_ || current == transcribers_.end()) return;
    MadeTranscriber replacement = settings_.localFallback(track, liveChain_);
    if (replacement.engine == LiveEngine::apple && !std::exchange(liveUsesApple_, true))
        emit languageBadgeChanged();
    // The old engine delivers what it still has on its own stream.
    LiveTranscriber* old = &current->second->transcriber();
    QMetaObject::invokeMethod(
        old, [old] { old->finish(finishLimit); }, Qt::QueuedConnection);
    run(std::move(replacement), track);
    auto status = liveStatus_;
    status.erase(track);
    setLiveStatus(std::move(status));
}

void RecorderController::recordLiveCost(const RecordingManifest& manifest,
                                        const std::vector<std::shared_ptr<EventTask>>& tasks) {
    if (liveUsesZenth_ || !liveProvider_) return;
    double pricePerHour = 0;
    if (*liveProvider_ == TranscriptionProvider::soniox)
        pricePerHour = Pricing::liveSonioxPerHour;
    else if (*liveProvider_ == TranscriptionProvider::deepgram)
        pricePerHour = Pricing::liveDeepgramPerHour;
    else
        return;
    // Only what reached the service counts: audio of a cloud engine that connected, less what it
    // reported as not transcribed.
    double seconds = 0;
    for (const auto& task : tasks) {
        if (task->engine != LiveEngine::streaming || !task->connected) continue;
        const double handed = static_cast<double>(task->routed->samples.load()) / 16000.0;
        seconds += std::max(0.0, handed - static_cast<double>(task->gapMs) / 1000.0);
    }
    if (seconds <= 0) return;
    storage::UsageRecord record;
    record.id = QUuid::createUuid();
    record.date = clock_.now();
    record.provider = livetranscription::toString(*liveProvider_);
    record.kind = storage::UsageRecord::Kind::live;
    record.quantity = seconds;
    record.costUSD = pricePerHour * seconds / 3600.0;
    record.meetingId = manifest.partOf ? *manifest.partOf : manifest.id;
    record.estimated = false;
    writeLibrary([record](storage::AppDatabase& db) { db.recordUsage(record); }, {}, {}, keptwrites::usage(record));
}

} // namespace app
