#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Recorder/RecorderEventTask.h"
#include "Storage/Reports/LocaleDates.h"
#include "Support/TextBounds.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace app {

void RecorderController::purgeExpiredAudio(const QDateTime& now) {
    // What the library cannot yet hold is not deleted from under the next start.
    if (libraryInMemory_) return;
    // The only audio of a meeting without a transcript yet waits for it (a key or the model may
    // still come); one whose library cannot be read now waits for the next run.
    const auto untranscribed = [this](const audiocapture::RecordingManifest& manifest) {
        try {
            const auto document = database_->meetingDocument(manifest.partOf.value_or(manifest.id));
            if (!document) return false;
            return std::none_of(document->lines.cbegin(), document->lines.cend(), [](const auto& line) {
                return line.segment.provider != storage::Segment::gapProvider;
            });
        } catch (const std::exception&) {
            return true;
        }
    };
    QList<QUuid> excluded = recoveredThisRun_;
    if (session_) excluded.append(session_->id());
    const QList<QUuid> purged = store_.purgeAudio(settings_.audioRetentionDays(), now, excluded, untranscribed);
    QList<QUuid> meetings;
    for (const QUuid& sessionId : purged) {
        QUuid meetingId = sessionId;
        try {
            meetingId = store_.load(sessionId).partOf.value_or(sessionId);
        } catch (const support::Error&) {
        }
        if (!meetings.contains(meetingId)) meetings.append(meetingId);
    }
    for (const QUuid& meetingId : meetings) {
        try {
            database_->markAudioDeleted(meetingId, now);
        } catch (const support::Error& error) {
            addMessage(recorderText("Löschung von Audio konnte nicht eingetragen werden: ") + error.description());
        }
    }
    const int general = settings_.contentRetentionDays();
    QList<QUuid> purgedContent;
    bool contentRan = true;
    try {
        purgedContent =
            database_->purgeExpiredContent(general >= 1 ? std::optional<int>(general) : std::nullopt, now);
    } catch (const std::exception&) {
        contentRan = false;
    }
    if (contentRan) {
        for (const QUuid& meetingId : purgedContent)
            mirror_.schedule(meetingId, mirrorDelay);
        if (purgedContent.size() == 1)
            setRetentionMessage(recorderText(
                "Transkript und Zusammenfassung von einem Meeting wurden nach Ablauf der Frist gelöscht."));
        else if (purgedContent.size() > 1)
            setRetentionMessage(
                recorderText(
                    "Transkript und Zusammenfassung von %1 Meetings wurden nach Ablauf der Frist gelöscht.")
                    .arg(purgedContent.size()));
    }
    if (!meetings.isEmpty()) {
        // The day with the month's name and the time, as the user's locale writes them.
        const QString date = storage::LocaleDates::withSkeleton(now.toTimeZone(timeZone_), QStringLiteral("yMMMdjmm"));
        setRetentionMessage(
            meetings.size() == 1
                ? recorderText("Audio von einem Meeting wurde am %1 gelöscht.").arg(date)
                : recorderText("Audio von %1 Meetings wurde am %2 gelöscht.").arg(meetings.size()).arg(date));
    }
}

void RecorderController::startRetentionTimer() {
    retentionTimer_ = clock_.schedule(retentionPeriod, this, [this] {
        purgeExpiredAudio(clock_.now());
        startRetentionTimer();
    });
}

void RecorderController::setMeetingTitle(const QString& entered) {
    // What the draft holds is what will be stored: one line, notes within their bound.
    const QString title = support::oneLine(entered);
    if (std::exchange(meetingTitle_, title) != title) emit meetingTitleChanged();
    scheduleSave();
}

void RecorderController::setMeetingNotes(const QString& entered) {
    const QString notes = support::longText(entered);
    if (std::exchange(meetingNotes_, notes) != notes) emit meetingNotesChanged();
    scheduleSave();
}

void RecorderController::scheduleSave() {
    if (!currentMeetingID_) return;
    saveTask_ = clock_.schedule(saveDelay, this, [this] { saveNow(); });
}

void RecorderController::saveNow() {
    saveTask_.reset();
    if (!currentMeetingID_) return;
    Draft draft;
    draft.meetingId = *currentMeetingID_;
    draft.sessionId = draftSessionID_.value_or(*currentMeetingID_);
    // An empty draft never replaces a stored title: the calendar's, or one typed and saved earlier.
    if (!meetingTitle_.trimmed().isEmpty()) draft.title = meetingTitle_;
    draft.notes = meetingNotes_;
    draft.serial = ++draftSerial_;
    const auto owed = std::find_if(owedDrafts_.begin(), owedDrafts_.end(),
                                   [&](const Draft& d) { return d.meetingId == draft.meetingId; });
    if (owed == owedDrafts_.end()) {
        owedDrafts_.push_back(draft);
    } else {
        // The file an earlier save left holds older words: written over with these.
        const bool kept = owed->onDisk;
        if (kept) draft.sessionId = owed->sessionId;
        *owed = draft;
        if (kept) keepDraftsOnDisk();
    }
    writeDraft(draft);
}

void RecorderController::closeForTermination() {
    saveNow();
    // What the library has not taken by now stays beside its session for the next start.
    keepDraftsOnDisk();
    mirror_.flush();
    flushTranscript();
    // The last chance for manifests a stop could not save (the library is not waited for here).
    for (OwedEnd& owed : owedEnds_) {
        if (!owed.manifestOwed) continue;
        try {
            store_.save(owed.manifest);
            owed.manifestOwed = false;
        } catch (const support::Error&) {
        }
    }
    if (!session_ || !currentMeetingID_) return;
    RecordingManifest manifest = session_->stop();
    const bool manifestSaved = session_->manifestSaved();
    session_.reset();
    // Should the end not reach the library before the process goes, the next start takes it
    // from the manifest: as interrupted, like the row.
    manifest.state = RecordingManifest::State::interrupted;
    if (manifestSaved) {
        try {
            store_.save(manifest);
        } catch (const support::Error&) {
        }
    }
    storeEnd(manifest, *currentMeetingID_, storage::Meeting::Status::interrupted);
    mirror_.writeNow(*currentMeetingID_);
}

std::optional<QString> RecorderController::languageBadge() const {
    if (phase_.kind == PhaseKind::recording) {
        if (!liveUsesApple_) return std::nullopt;
    } else if (settings_.liveProvider() != TranscriptionProvider::apple) {
        return std::nullopt;
    }
    return settings_.appleLanguage().toUpper();
}

namespace {
// The recogniser switches between German and English; any other language switches to German.
QString otherRecogniserLanguage(const QString& language) {
    return language == QLatin1String("de") ? QStringLiteral("en") : QStringLiteral("de");
}
} // namespace

std::optional<QString> RecorderController::resumingLanguage() const {
    if (phase_.kind != PhaseKind::recording || !liveUsesApple_ || liveProvider_ != TranscriptionProvider::apple)
        return std::nullopt;
    const QString language = otherRecogniserLanguage(settings_.appleLanguage());
    if (!settings_.appleSupports(language)) return std::nullopt;
    return language;
}

void RecorderController::toggleAppleLanguage() {
    settings_.setAppleLanguage(otherRecogniserLanguage(settings_.appleLanguage()));
    emit languageBadgeChanged();
    if (phase_.kind != PhaseKind::recording || !liveUsesApple_) return;
    auto status = liveStatus_;
    for (TrackKind track : audiocapture::allTrackKinds) {
        const auto current = transcribers_.find(track);
        const bool onDevice = current != transcribers_.end() && current->second->engine == LiveEngine::apple;
        // A track of a recogniser recording that found no model for the old language waits for
        // this switch; a track still streaming to the cloud keeps its engine.
        const bool waiting = current == transcribers_.end() && liveProvider_ == TranscriptionProvider::apple &&
                             liveSetupFailures_.contains(track);
        if (!onDevice && !waiting) continue;
        if (onDevice) {
            LiveTranscriber* old = &current->second->transcriber();
            QMetaObject::invokeMethod(
                old, [old] { old->finish(finishLimit); }, Qt::QueuedConnection);
        }
        auto made = settings_.makeLiveTranscriber(TranscriptionProvider::apple, track, liveChain_);
        if (auto* transcriber = std::get_if<MadeTranscriber>(&made)) {
            liveSetupFailures_.erase(track);
            status.erase(track);
            run(std::move(*transcriber), track);
        } else {
            // Without a model for the new language the track writes nothing rather than another
            // language's words; the badge stays to switch back.
            if (onDevice) {
                auto transcribers = transcribers_;
                transcribers.erase(track);
                setTranscribers(std::move(transcribers));
            }
            liveSetupFailures_.insert(track);
            status[track] =
                livetranscription::LiveConnectionStatus::failed(std::get<TranscriberSetupError>(made).description());
        }
    }
    setLiveStatus(std::move(status));
}

} // namespace app
