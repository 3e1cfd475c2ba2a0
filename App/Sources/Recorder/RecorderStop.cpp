#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/KeptWrites.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Recorder/RecorderEventTask.h"
#include "Storage/Reports/SafeFileRemoval.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

namespace app {

using storage::MeetingDiagnostics;

void RecorderController::stop(std::function<void()> done) {
    if (!done) done = [] {};
    if (!session_) return done();
    ticker_.reset();
    levelTimer_.reset();
    // A track whose file took no audio when the stop came lacks the time before it.
    const EndFacts facts{.registers = false, .audioKept = unsavedTracks_.empty()};
    const RecordingManifest manifest = session_->stop();
    const bool manifestSaved = session_->manifestSaved();
    session_.reset();
    saveNow();
    flushTranscript();
    if (currentMeetingID_) {
        storeEnd(manifest, *currentMeetingID_, storage::Meeting::Status::finished, facts);
        // Tried once more for the reason; what still fails is said and tried again later.
        if (!manifestSaved) {
            try {
                store_.save(manifest);
            } catch (const support::Error& error) {
                owe(manifest, *currentMeetingID_, storage::Meeting::Status::finished, true, false, error,
                    facts);
            }
        }
    }
    const MeetingDiagnostics::EndSource endSource = nextEndSource_;
    if (currentMeetingID_)
        writeLibrary(
            [id = *currentMeetingID_, endSource](storage::AppDatabase& db) {
                db.updateDiagnostics(id, [endSource](MeetingDiagnostics& row) { row.endSource = endSource; });
            },
            {}, {}, keptwrites::diagnostics(*currentMeetingID_, 0, 0, endSource, false));
    nextStartSource_ = MeetingDiagnostics::StartSource::manual;
    nextEndSource_ = MeetingDiagnostics::EndSource::manual;
    detectedAt_.reset();
    store_.tightenPermissions();
    if (!silentTracks_.empty()) {
        silentTracks_.clear();
        silentSeconds_.clear();
        emit silentTracksChanged();
    }
    setMicrophoneNote(std::nullopt);
    if (!driftingTracks_.empty()) {
        driftingTracks_.clear();
        emit driftingTracksChanged();
    }
    setUnsavedTracks({});
    setLostTracks({});
    if (!levels_.empty()) {
        levels_.clear();
        emit levelsChanged();
    }
    setLiveStatus({});
    setPhase({PhaseKind::finishing, {}});
    // The cost is booked once the engines have said what they could not transcribe.
    std::vector<std::shared_ptr<EventTask>> billed = eventTasks_;
    QPointer<RecorderController> self(this);
    finishTranscribers(finishLimit, [self, manifest, billed = std::move(billed), done]() mutable {
        if (!self) return done();
        self->completeStop(manifest, std::move(billed), std::move(done));
    });
}

void RecorderController::completeStop(const RecordingManifest& manifest,
                                      std::vector<std::shared_ptr<EventTask>> billed,
                                      std::function<void()> done) {
    recordLiveCost(manifest, billed);
    billed.clear();
    // What the engines delivered while finishing.
    flushTranscript();
    if (!currentMeetingID_) {
        // No meeting row holds this recording: its manifest stays "recording", so the next start
        // of the application registers it as an interrupted meeting instead of leaving it behind.
        RecordingManifest unregistered = manifest;
        unregistered.state = RecordingManifest::State::recording;
        try {
            store_.save(unregistered);
            addMessage(recorderText("Die Aufnahme ist gesichert, steht aber noch nicht in der Bibliothek. "
                              "veskara trägt sie beim nächsten Start ein."));
        } catch (const support::Error& error) {
            addMessage(recorderText("Die Aufnahme liegt unter %1, steht aber nicht in der Bibliothek: ")
                           .arg(QDir::toNativeSeparators(store_.folder(manifest.id))) +
                       error.description());
        }
    }
    const QDateTime end = manifest.endedAt.value_or(clock_.now());
    std::optional<QString> shortNotice;
    if (!manifest.partOf && currentMeetingID_ &&
        manifest.startedAt.msecsTo(end) < static_cast<qint64>(shortestKeptSeconds * 1000)) {
        shortNotice = dropShortRecording(*currentMeetingID_);
        setCurrentMeetingID(std::nullopt);
    }
    QStringList kept;
    for (const QString& message : messages_)
        if (!gapMessages_.contains(message)) kept.append(message);
    gapMessages_.clear();
    manifestNotice_.clear();
    if (shortNotice) kept.append(*shortNotice);
    if (libraryInMemory_) {
        kept.removeAll(inMemoryRecordingText());
        if (currentMeetingID_)
            kept.append(recorderText("Die Aufnahme ist gesichert, steht aber noch nicht in der Bibliothek. "
                                     "veskara trägt sie beim nächsten Start ein."));
    }
    setMessages(kept);
    if (currentMeetingID_) {
        const QUuid id = *currentMeetingID_;
        mirror_.writeNow(id);
        if (std::exchange(lastFinishedMeetingID_, id) != id) emit lastFinishedMeetingChanged();
        openResumeWindow(id);
    }
    // What the library has not taken yet (a lock, a full disk, a library in memory) is kept
    // beside the session until it has.
    keepDraftsOnDisk();
    draftSessionID_.reset();
    setCurrentMeetingID(std::nullopt);
    previousLines_.clear();
    previousSummary_.reset();
    continuedAt_.reset();
    saveTask_.reset();
    if (!meetingTitle_.isEmpty()) {
        meetingTitle_.clear();
        emit meetingTitleChanged();
    }
    if (!meetingNotes_.isEmpty()) {
        meetingNotes_.clear();
        emit meetingNotesChanged();
    }
    resetTranscript();
    setPhase({PhaseKind::idle, {}});
    done();
}

QString RecorderController::dropShortRecording(const QUuid& id) {
    // What the user typed during it is never thrown away: such a recording goes to the trash,
    // audio and all, where it can be restored until the trash is emptied.
    if (!meetingTitle_.trimmed().isEmpty() || !meetingNotes_.trimmed().isEmpty()) {
        try {
            const std::optional<storage::Meeting> meeting = database_->meeting(id);
            database_->moveToTrash(id, clock_.now());
            mirror_.cancel(id);
            // Like the trash of the library: no mirror file of a meeting in the trash.
            if (meeting) removeMirrorFile(meeting->mirrorPath);
            database_->setMirrorPath(std::nullopt, id);
            return recorderText("Die Aufnahme war kürzer als 10 Sekunden. Weil sie Titel oder Notizen enthält, "
                          "liegt sie im Papierkorb.");
        } catch (const support::Error& error) {
            // Not in the trash: then it stays in the library as it is.
            return recorderText("Die Aufnahme war kürzer als 10 Sekunden und konnte nicht in den Papierkorb "
                          "gelegt werden: ") +
                   error.description();
        }
    }
    forgetOwedEnd(id);
    forgetDrafts(id);
    try {
        if (const auto deleted = database_->deletePermanently(id)) removeMirrorFile(deleted->mirrorPath);
    } catch (const std::exception&) {
    }
    QDir(store_.folder(id)).removeRecursively();
    return recorderText("Die Aufnahme war kürzer als 10 Sekunden und wurde verworfen.");
}

bool RecorderController::removeMirrorFile(const std::optional<QString>& path) {
    // A path read from the library is only trusted inside the mirror's own folder.
    if (!path || mirrorRoot_.isEmpty()) return false;
    return storage::removeFileInside(mirrorRoot_, *path);
}

void RecorderController::finishTranscribers(std::chrono::milliseconds limit, std::function<void()> done) {
    auto run = std::make_unique<FinishRun>();
    run->tasks = eventTasks_;
    run->done = std::move(done);
    for (const auto& [track, task] : transcribers_) {
        LiveTranscriber& transcriber = task->transcriber();
        transcriber.finish(limit);
    }
    for (const auto& task : run->tasks)
        if (task->transcriber().hasEnded()) task->ended = true;
    run->limit = clock_.schedule(limit, this, [this] { endFinish(false); });
    finishing_ = std::move(run);
    checkFinished();
}

void RecorderController::checkFinished() {
    if (!finishing_) return;
    for (const auto& task : finishing_->tasks)
        if (!task->ended) return;
    endFinish(true);
}

void RecorderController::endFinish(bool inTime) {
    std::unique_ptr<FinishRun> run = std::move(finishing_);
    if (!run) return;
    run->limit.reset();
    if (!inTime) {
        if (currentMeetingID_)
            writeLibrary(
                [id = *currentMeetingID_](storage::AppDatabase& db) {
                    db.updateDiagnostics(id, [](MeetingDiagnostics& row) { row.liveDropped = true; });
                },
                {}, {}, keptwrites::diagnostics(*currentMeetingID_, 0, 0, std::nullopt, true));
        for (const auto& task : run->tasks)
            task->cancel();
    }
    setTranscribers({});
    eventTasks_.clear();
    // Called from the event loop, never from inside a transcriber's own signal: its done may
    // release the transcriber.
    QMetaObject::invokeMethod(
        this, [done = std::move(run->done)] { done(); }, Qt::QueuedConnection);
}

} // namespace app
