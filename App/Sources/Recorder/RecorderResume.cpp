#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"

#include <QPointer>

namespace app {

using storage::MeetingDiagnostics;

void RecorderController::openResumeWindow(const QUuid& meetingId) {
    const storage::ResumeWindow window(meetingId, clock_.now(), storage::ResumeWindow::defaultDuration);
    resumeWindow_ = window;
    afterMeetingTask_ =
        clock_.schedule(std::chrono::milliseconds(static_cast<qint64>(window.duration() * 1000)), this,
                        [this] { closeResumeWindow(true); });
    emit resumeWindowChanged();
}

void RecorderController::closeResumeWindow(bool runAfterMeeting) {
    if (!resumeWindow_) return;
    const storage::ResumeWindow window = *resumeWindow_;
    afterMeetingTask_.reset();
    resumeWindow_.reset();
    emit resumeWindowChanged();
    if (runAfterMeeting) this->runAfterMeeting(window.meetingId());
}

void RecorderController::runAfterMeeting(const QUuid& meetingId) {
    if (separation) {
        TranscriptionSettings& settings = separation->settings();
        if (settings.batchAfterMeeting() && settings.hasKey(settings.batchProvider())) {
            separation->runAfterMeeting(meetingId);
            return;
        }
    }
    if (summaries) summaries->runAfterMeeting(meetingId);
}

void RecorderController::resume(const QUuid& meetingId, std::function<void()> done) {
    if (!done) done = [] {};
    if (phase_.kind != PhaseKind::idle) return done();
    std::optional<storage::Meeting> meeting;
    try {
        meeting = database_->meeting(meetingId);
    } catch (const std::exception&) {
    }
    if (!meeting) return done();
    if (resumeWindow_ && resumeWindow_->meetingId() == meetingId) closeResumeWindow(false);
    setMeetingTitle(meeting->title);
    setMeetingNotes(meeting->notes);
    try {
        const auto document = database_->meetingDocument(meetingId);
        previousLines_ = document ? document->lines : QList<storage::MeetingDocument::Line>();
    } catch (const std::exception&) {
        previousLines_.clear();
    }
    previousSummary_ = meeting->summaryMarkdown;
    continuedAt_ = clock_.now();
    start(meeting, std::move(done));
}

void RecorderController::resumeJustStopped(std::function<void()> done) {
    if (!done) done = [] {};
    if (!resumeWindow_) return done();
    storage::ResumeWindow copy = *resumeWindow_;
    if (!copy.resume(clock_.now())) return done();
    closeResumeWindow(false);
    resume(copy.meetingId(), std::move(done));
}

void RecorderController::waitUntilIdle(std::chrono::milliseconds limit, std::function<void()> done) {
    auto wait = std::make_shared<IdleWait>();
    wait->deadline = clock_.now().addMSecs(limit.count());
    wait->done = std::move(done);
    pollIdle(wait);
}

void RecorderController::pollIdle(const std::shared_ptr<IdleWait>& wait) {
    if (phase_.kind == PhaseKind::idle || clock_.now() >= wait->deadline) {
        auto done = std::move(wait->done);
        wait->timer.reset();
        if (done) done();
        return;
    }
    // The clock's pending call keeps the wait alive until it runs.
    wait->timer = clock_.schedule(idlePoll, this, [this, wait] { pollIdle(wait); });
}

void RecorderController::startOrContinueRecent(std::function<void(bool)> done) {
    QPointer<RecorderController> self(this);
    waitUntilIdle(idleWait, [self, done] {
        if (!self) return;
        std::optional<storage::Meeting> recent;
        try {
            recent = self->database_->meetingEnded(recentInterruptedSeconds, self->clock_.now());
        } catch (const std::exception&) {
        }
        if (recent && recent->status == storage::Meeting::Status::interrupted)
            return self->resume(recent->id, [done] { done(true); });
        self->start(std::nullopt, [done] { done(false); });
    });
}

void RecorderController::switchToNewMeeting(std::function<void()> done) {
    if (!done) done = [] {};
    QPointer<RecorderController> self(this);
    auto startNew = [self, done] {
        if (!self) return;
        self->waitUntilIdle(idleWait, [self, done] {
            if (!self) return;
            self->nextStartSource_ = MeetingDiagnostics::StartSource::switched;
            self->start(std::nullopt, done);
        });
    };
    if (session_) {
        nextEndSource_ = MeetingDiagnostics::EndSource::switched;
        stop(startNew);
    } else {
        startNew();
    }
}

void RecorderController::merge(const QUuid& source, const QUuid& into) {
    if (currentMeetingID_ == source || currentMeetingID_ == into) throw MergeError();
    // The source's sessions are labelled as parts of the target first, so that a failure here
    // leaves the library untouched; a failing library merge takes the labels back.
    QList<RecordingManifest> sessions;
    try {
        sessions.append(store_.load(source));
    } catch (const support::Error&) {
    }
    for (const RecordingManifest& part : store_.parts(source))
        if (part.id != source) sessions.append(part);
    QList<RecordingManifest> relabelled;
    const auto restore = [&] {
        for (const RecordingManifest& original : relabelled) {
            try {
                store_.save(original);
            } catch (const support::Error&) {
            }
        }
    };
    for (const RecordingManifest& original : sessions) {
        RecordingManifest moved = original;
        moved.partOf = into;
        try {
            saveManifest(moved);
        } catch (...) {
            restore();
            throw;
        }
        relabelled.append(original);
    }
    std::optional<QString> mirrorPath;
    try {
        mirrorPath = database_->merge(source, into, clock_);
    } catch (...) {
        restore();
        throw;
    }
    removeMirrorFile(mirrorPath);
    mirror_.schedule(into, mirrorDelay);
}

void RecorderController::saveManifest(const RecordingManifest& manifest) {
    if (manifestSaver)
        manifestSaver(manifest);
    else
        store_.save(manifest);
}

void RecorderController::hotKeyPressed(const std::function<void()>& showNote) {
    switch (phase_.kind) {
    case PhaseKind::idle:
        QMetaObject::invokeMethod(
            this, [this] { start(std::nullopt, {}); }, Qt::QueuedConnection);
        if (showNote) showNote();
        break;
    case PhaseKind::starting:
    case PhaseKind::finishing:
        if (showNote) showNote();
        break;
    case PhaseKind::recording:
        if (mainWindowIsKey && mainWindowIsKey())
            QMetaObject::invokeMethod(
                this, [this] { stop({}); }, Qt::QueuedConnection);
        else if (showNote)
            showNote();
        break;
    }
}

void RecorderController::toggle() {
    if (phase_.kind == PhaseKind::idle)
        QMetaObject::invokeMethod(
            this, [this] { start(std::nullopt, {}); }, Qt::QueuedConnection);
    else if (phase_.kind == PhaseKind::recording)
        QMetaObject::invokeMethod(
            this, [this] { stop({}); }, Qt::QueuedConnection);
}

} // namespace app
