#include "App/Sources/Recorder/KeptWrites.h"
#include "App/Sources/Recorder/RecorderController.h"

#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderEventTask.h"
#include "App/Sources/Calendar/CalendarLookup.h"
#include "KeltoUI/Account/ZenthState.h"

#include "Sql/DatabasePool.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <atomic>
#include <cmath>
#include <sys/stat.h>

namespace app {

using livetranscription::LiveConnectionStatus;
using storage::MeetingDiagnostics;

QString RecorderController::MergeError::description() const {
    return recorderText("Erst die laufende Aufnahme beenden, dann zusammenführen.");
}

RecorderController::RecorderController(RecordingStore store, std::shared_ptr<storage::AppDatabase> database,
                                       MirrorWriter& mirror, TranscriptionSettings& settings,
                                       Environment environment, QObject* parent)
    : QObject(parent), store_(std::move(store)), database_(std::move(database)), mirror_(mirror),
      settings_(settings), clock_(environment.clock ? *environment.clock : support::Clock::system()),
      capture_(environment.capture ? std::move(environment.capture) : pulseCapture(clock_)),
      defaults_(std::move(environment.defaults)), timeZone_(environment.timeZone),
      mirrorRoot_(std::move(environment.mirrorRoot)), transcriptModel_(this), now_(clock_.now()),
      libraryInMemory_(environment.libraryInMemory) {
    if (!defaults_) defaults_ = std::make_shared<QSettings>();
    writes_ = std::make_unique<LibraryWrites>(database_, clock_);
    connect(writes_.get(), &LibraryWrites::waitingChanged, this, [this] { libraryWaitingChanged(); });
    if (const auto* pool = dynamic_cast<const sql::DatabasePool*>(&database_->writer())) {
        libraryFile_ = pool->path();
        struct stat info {};
        if (::stat(QFile::encodeName(libraryFile_).constData(), &info) == 0)
            libraryIdentity_ = std::pair<quint64, quint64>(quint64(info.st_dev), quint64(info.st_ino));
    }
    // Before the reconciliation, which then takes them like any other session.
    takeInFormerSessions(environment.formerRecordingRoots);
    if (!libraryInMemory_) {
        reconcileSessions();
        applyKeptDrafts();
        applyKeptWrites();
    }
    if (environment.purgeAtLaunch) purgeExpiredAudio(clock_.now());
    startRetentionTimer();
    connect(this, &RecorderController::lastFinishedMeetingChanged, this, &RecorderController::unsavedEndsChanged);
    if (QCoreApplication* application = QCoreApplication::instance())
        quitConnection_ =
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { closeForTermination(); });
}

RecorderController::~RecorderController() {
    // Capture threads must be quiet before anything they reach goes.
    session_.reset();
    flushTranscript();
    keepWritesOnDisk(writes_->close());
}

// ---- start ----

void RecorderController::start(std::optional<storage::Meeting> continuing, std::function<void()> done) {
    if (!done) done = [] {};
    if (phase_.kind != PhaseKind::idle) return done();
    QPointer<RecorderController> self(this);
    // The keys and the account session must be loaded before the engines are chosen.
    auto afterKeys = [self, continuing, done] {
        if (!self) return;
        self->settings_.zenth().ready([self, continuing, done] {
            if (self) self->startPastWaits(continuing, done);
        });
    };
    const QFuture<void> keys = settings_.keysLoading();
    if (keys.isFinished()) return afterKeys();
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [watcher, afterKeys] {
        watcher->deleteLater();
        afterKeys();
    });
    watcher->setFuture(keys);
}

void RecorderController::startPastWaits(std::optional<storage::Meeting> continuing,
                                        std::function<void()> done) {
    if (phase_.kind != PhaseKind::idle) return done();
    if (!recordingConsentConfirmed()) {
        consentPendingStart_ = continuing;
        if (!std::exchange(consentNoticeShown_, true)) emit consentNoticeShownChanged();
        if (showMainWindow) showMainWindow();
        return done();
    }
    if (!continuing && resumeWindow_) closeResumeWindow(true);
    setPhase({PhaseKind::starting, {}});
    if (std::exchange(startError_, std::nullopt)) emit startErrorChanged();

    setMessages({});
    manifestNotice_.clear();
    setTrackFailures({});
    setUnsavedTracks({});
    setLostTracks({});
    if (!levels_.empty()) {
        levels_.clear();
        emit levelsChanged();
    }
    if (!silentTracks_.empty()) {
        silentTracks_.clear();
        silentSeconds_.clear();
        emit silentTracksChanged();
    }
    setLiveStatus({});
    setMicrophoneNote(std::nullopt);
    resetTranscript();
    offsets_ = std::make_shared<TrackOffsets>();
    levelMailbox_ = std::make_shared<LevelMailbox>();
    levelTimer_.reset();

    QList<QUuid> chain;
    try {
        chain = continuing ? database_->dictionaryChain(continuing->id)
                           : database_->dictionaryChain(draftProjectId_, draftAreaId_);
    } catch (const std::exception&) {
        chain.clear();
    }
    startTranscribers(chain);

    std::unique_ptr<CaptureSession> session =
        capture_(store_, captureCallbacks(), QUuid::createUuid(),
                 continuing ? std::optional<QUuid>(continuing->id) : std::nullopt, clock_.now());
    offsets_->setStart(session->manifest().startedAt);
    try {
        session->start();
    } catch (const support::Error& error) {
        startError_ = error.description();
        emit startErrorChanged();
        setTrackFailures(session->failures());
        QPointer<RecorderController> self(this);
        finishTranscribers(finishLimit, [self, done] {
            if (self) self->setPhase({PhaseKind::idle, {}});
            done();
        });
        return;
    }

    session_ = std::move(session);
    draftSessionID_ = session_->id();
    lastSessionID_ = session_->id();
    if (libraryInMemory_) addMessage(inMemoryRecordingText());
    speakerIDs_ = std::make_shared<SpeakerIDs>();
    storedEchoIDs_.clear();
    const RecordingManifest manifest = session_->manifest();
    const QDateTime sessionStart = manifest.startedAt;
    QPointer<RecorderController> self(this);
    if (!continuing) {
        storage::Meeting meeting;
        meeting.id = manifest.id;
        meeting.title = meetingTitle_;
        meeting.startedAt = sessionStart;
        meeting.status = storage::Meeting::Status::recording;
        meeting.notes = meetingNotes_;
        if (liveProvider_) meeting.liveProvider = livetranscription::toString(*liveProvider_);
        QList<storage::AudioTrackRecord> tracks;
        for (TrackKind kind : audiocapture::allTrackKinds)
            tracks.append({meeting.id, audiocapture::toString(kind), store_.fileURL(manifest.id, kind),
                           std::nullopt, std::nullopt});
        // The recording's writes follow this one, in order; the live page does not wait for it.
        setCurrentMeetingID(meeting.id);
        partOffsetMs_ = 0;
        if (consentAnnouncement && consentAnnouncement->isEnabled() && consentAnnouncement->autoCopies())
            consentAnnouncement->copy(consentAnnouncement->preferredLanguage());
        const MeetingDiagnostics::StartSource startSource = nextStartSource_;
        const std::optional<QDateTime> detectedAt = detectedAt_;
        const std::optional<QUuid> projectId = std::exchange(draftProjectId_, std::nullopt);
        const std::optional<QUuid> areaId = std::exchange(draftAreaId_, std::nullopt);
        const QList<QUuid> tagIds = std::exchange(draftTagIDs_, {});
        auto rowStored = std::make_shared<std::atomic_bool>(false);
        writeLibrary(
            [meeting, tracks, startSource, detectedAt, projectId, areaId, tagIds,
             rowStored](storage::AppDatabase& db) {
                if (!rowStored->load()) db.startMeeting(meeting, tracks, true);
                rowStored->store(true);
                try {
                    db.updateDiagnostics(meeting.id, [&](MeetingDiagnostics& row) {
                        row.startSource = startSource;
                        row.detectedAt = detectedAt;
                    });
                } catch (const sql::DatabaseError& error) {
                    if (error.isBusy()) throw;
                } catch (const std::exception&) {
                }
                if (projectId)
                    db.assignToProject(meeting.id, projectId);
                else if (areaId)
                    db.assignToArea(meeting.id, *areaId);
                for (const QUuid& tag : tagIds)
                    db.addTag(tag, meeting.id);
            },
            [self, id = meeting.id, rowStored](const QString& failure) {
                if (!self) return;
                if (!rowStored->load()) return self->meetingNotStored(id, failure);
                self->addMessage(recorderText("Meeting konnte nicht gespeichert werden: ") + failure +
                                 recorderText(" Die Aufnahme läuft trotzdem."));
            },
            {}, keptwrites::started(meeting.id, startSource, detectedAt, projectId, areaId, tagIds));
        if (calendar)
            lookUpCalendar(meeting.id, sessionStart, !meetingTitle_.trimmed().isEmpty(), calendar->currentCallHint());
    } else {
        const QUuid id = continuing->id;
        // The end owed from its last part is no longer the meeting's end.
        forgetOwedEnd(id);
        setCurrentMeetingID(id);
        partOffsetMs_ = std::max<qint64>(0, continuing->startedAt.msecsTo(sessionStart));
        draftProjectId_.reset();
        draftAreaId_.reset();
        draftTagIDs_.clear();
        auto rowStored = std::make_shared<std::atomic_bool>(false);
        writeLibrary(
            [id, offset = partOffsetMs_, sessionStart, zone = timeZone_, rowStored](storage::AppDatabase& db) {
                if (!rowStored->load()) db.resumeMeeting(id);
                rowStored->store(true);
                const auto quietly = [](const std::function<void()>& write) {
                    try {
                        write();
                    } catch (const sql::DatabaseError& error) {
                        if (error.isBusy()) throw;
                    } catch (const std::exception&) {
                    }
                };
                quietly([&] { db.insertResumeMarker(id, offset, sessionStart, zone); });
                quietly([&] {
                    db.updateDiagnostics(id, [](MeetingDiagnostics& row) {
                        if (!row.startSource) row.startSource = MeetingDiagnostics::StartSource::resumed;
                    });
                });
            },
            [self, id, rowStored](const QString& failure) {
                if (self && !rowStored->load()) self->meetingNotStored(id, failure);
            },
            {}, keptwrites::resumed(id, partOffsetMs_, sessionStart, timeZone_));
    }
    setTrackFailures(session_->failures());
    silence_.clear();
    for (TrackKind kind : audiocapture::allTrackKinds)
        silence_.emplace(kind, audiocapture::SilenceMonitor(sessionStart, -90.0f, 20.0));
    setPhase({PhaseKind::recording, sessionStart});
    startTicker();
    done();
}

void RecorderController::writeLibrary(LibraryWrites::Write write, LibraryWrites::Failed failed,
                                      std::function<void()> done, std::optional<QJsonObject> kept) {
    std::optional<LibraryWrites::Kept> keep;
    if (kept) {
        const QUuid session = lastSessionID_.value_or(currentMeetingID_.value_or(QUuid()));
        // One kept by other means (the manifest, a file beside its session) needs no session here:
        // the start's own writes come before any recording.
        if (!session.isNull() || kept->isEmpty()) keep = LibraryWrites::Kept{session, std::move(*kept)};
    }
    writes_->run(std::move(write), std::move(failed), std::move(done), std::move(keep));
}

void RecorderController::libraryWaitingChanged() {
    const QString notice = recorderText("Die Bibliothek ist gerade von einem anderen Programm gesperrt. veskara "
                                        "speichert das Meeting, sobald sie frei ist; die Aufnahme läuft weiter.");
    if (writes_->waiting()) {
        if (!messages_.contains(notice)) addMessage(notice);
    } else if (messages_.contains(notice)) {
        QStringList kept = messages_;
        kept.removeAll(notice);
        setMessages(kept);
    }
}

void RecorderController::meetingNotStored(const QUuid& id, const QString& failure) {
    // Without its row the recording's manifest stays "recording": the next start registers it.
    if (currentMeetingID_ == id) setCurrentMeetingID(std::nullopt);
    addMessage(recorderText("Meeting konnte nicht gespeichert werden: ") + failure +
               recorderText(" Die Aufnahme läuft trotzdem."));
}

void RecorderController::lookUpCalendar(const QUuid& meetingId, const QDateTime& start, bool titleGiven,
                                        std::optional<CallHint> hint) {
    if (!calendar->isEnabled()) return;
    QPointer<RecorderController> self(this);
    calendar->event(start, hint, [self, meetingId, titleGiven, hint](std::optional<CalendarEvent> event) mutable {
        if (!self) return;
        // A title typed while the lookup ran is the user's: the calendar does not replace it.
        if (self->currentMeetingID_ == meetingId && !self->meetingTitle_.trimmed().isEmpty()) titleGiven = true;
        if (!event) {
            if (!titleGiven && hint && hint->title && !hint->title->isEmpty())
                self->writeLibrary(
                    [meetingId, title = *hint->title](storage::AppDatabase& db) {
                        db.updateTitle(title, meetingId, true);
                    },
                    {}, {}, keptwrites::calendar(meetingId, *hint->title, true, std::nullopt));
            return;
        }
        QList<storage::Invitee> invitees;
        for (const CalendarEvent::Invitee& invitee : event->invitees)
            invitees.append({meetingId, invitee.name, invitee.email});
        const std::optional<QString> title =
            !titleGiven && !event->title.isEmpty() ? std::optional<QString>(event->title) : std::nullopt;
        self->writeLibrary(
            [meetingId, title, invitees](storage::AppDatabase& db) {
                if (title) db.updateTitle(*title, meetingId, false);
                db.setInvitees(invitees, meetingId);
            },
            {}, {}, keptwrites::calendar(meetingId, title, false, invitees));
    });
}

void RecorderController::startTranscribers(const QList<QUuid>& chain) {
    setTranscribers({});
    router_.rewind();
    eventTasks_.clear();
    const TranscriptionProvider provider = settings_.liveProvider();
    if (std::exchange(liveProvider_, provider) != provider) emit liveProviderChanged();
    liveUsesApple_ = provider == TranscriptionProvider::apple;
    liveUsesZenth_ = provider == TranscriptionProvider::soniox && settings_.usesZenthSoniox();
    liveChain_ = chain;
    liveSetupFailures_.clear();
    for (TrackKind track : audiocapture::allTrackKinds) {
        auto made = settings_.makeLiveTranscriber(provider, track, chain);
        if (auto* transcriber = std::get_if<MadeTranscriber>(&made)) {
            run(std::move(*transcriber), track);
        } else {
            liveSetupFailures_.insert(track);
            auto status = liveStatus_;
            status[track] = LiveConnectionStatus::failed(std::get<TranscriberSetupError>(made).description());
            setLiveStatus(std::move(status));
        }
    }
    emit languageBadgeChanged();
}

audiocapture::RecordingSession::Callbacks RecorderController::captureCallbacks() {
    audiocapture::RecordingSession::Callbacks callbacks;
    // Reports other than samples hop to the main thread; the queued calls die with the controller.
    // Levels wait in the mailbox, which asks for a hand-over only when the main thread is not
    // collecting anyway.
    callbacks.level = [this, mailbox = levelMailbox_](TrackKind track, const audiocapture::AudioLevel& level) {
        if (mailbox->put(track, level))
            QMetaObject::invokeMethod(
                this, [this] { levelsHandedOver(); }, Qt::QueuedConnection);
    };
    callbacks.samples = [offsets = offsets_, router = &router_,
                         clock = &clock_](TrackKind track, std::span<const std::int16_t> samples) {
        // Only a track's first buffer needs the time; reading it for every buffer showed in the
        // capture thread's profile.
        if (offsets->waitsForFirstSamples(track))
            offsets->noteFirstSamples(track, static_cast<std::int64_t>(samples.size()), clock->now());
        router->send(samples, track);
    };
    callbacks.started = [offsets = offsets_](TrackKind track, const QDateTime& at) {
        offsets->noteCaptureStart(track, at);
    };
    callbacks.event = [this](TrackKind track, const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, track, text] { addMessage(trackLabel(track) + QStringLiteral(": ") + text); },
            Qt::QueuedConnection);
    };
    callbacks.gap = [this](TrackKind track, double at, double length) {
        router_.bridge(track, static_cast<std::int64_t>(std::llround(length * 16000.0)));
        QMetaObject::invokeMethod(
            this, [this, track, at, length] { markGap(track, at, length); }, Qt::QueuedConnection);
    };
    callbacks.microphone = [this](const audiocapture::MicrophoneStatus& status) {
        QMetaObject::invokeMethod(
            this, [this, status] { receive(status); }, Qt::QueuedConnection);
    };
    callbacks.stored = [this](TrackKind track, const std::optional<audiocapture::AudioCaptureError>& failure) {
        QMetaObject::invokeMethod(
            this, [this, track, failure] { trackStored(track, failure); }, Qt::QueuedConnection);
    };
    callbacks.presence = [this](TrackKind track, std::optional<audiocapture::RecordingSession::Loss> loss) {
        QMetaObject::invokeMethod(
            this, [this, track, loss] { trackPresence(track, loss); }, Qt::QueuedConnection);
    };
    callbacks.manifest = [this](const std::optional<audiocapture::AudioCaptureError>& failure) {
        QMetaObject::invokeMethod(
            this, [this, failure] { manifestStored(failure); }, Qt::QueuedConnection);
    };
    return callbacks;
}

void RecorderController::confirmConsentAndStart() {
    defaults_->setValue(QStringLiteral("recordingConsentConfirmed"), true);
    defaults_->sync();
    if (std::exchange(consentNoticeShown_, false)) emit consentNoticeShownChanged();
    if (!consentPendingStart_) return;
    std::optional<storage::Meeting> parked = *std::exchange(consentPendingStart_, std::nullopt);
    QMetaObject::invokeMethod(
        this, [this, parked] { start(parked, {}); }, Qt::QueuedConnection);
}

void RecorderController::cancelConsent() {
    if (std::exchange(consentNoticeShown_, false)) emit consentNoticeShownChanged();
    consentPendingStart_.reset();
}

QString RecorderController::inMemoryRecordingText() {
    return recorderText("Die Bibliothek ist nicht geöffnet: die Aufnahme wird im Aufnahmeordner gesichert und beim "
                        "nächsten Start in die Bibliothek eingetragen, mit Titel und Notizen.");
}

bool RecorderController::recordingConsentConfirmed() const {
    return defaults_->value(QStringLiteral("recordingConsentConfirmed")).toBool();
}

// ---- state changes ----

void RecorderController::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = std::move(phase);
    emit phaseChanged();
    emit languageBadgeChanged();
}

void RecorderController::addMessage(const QString& text) {
    messages_.append(text);
    emit messagesChanged();
}

void RecorderController::setMessages(const QStringList& messages) {
    if (messages == messages_) return;
    messages_ = messages;
    emit messagesChanged();
}

void RecorderController::setTrackFailures(std::map<TrackKind, QString> failures) {
    if (failures == trackFailures_) return;
    trackFailures_ = std::move(failures);
    emit trackFailuresChanged();
}

void RecorderController::setLiveStatus(std::map<TrackKind, LiveConnectionStatus> status) {
    if (status == liveStatus_) return;
    liveStatus_ = std::move(status);
    emit liveStatusChanged();
}

void RecorderController::setCurrentMeetingID(const std::optional<QUuid>& id) {
    if (std::exchange(currentMeetingID_, id) != id) emit currentMeetingChanged();
}

void RecorderController::resetTranscript() {
    transcript_ = livetranscription::LiveTranscript();
    transcriptModel_.update(transcript_);
}

void RecorderController::setMicrophoneNote(const std::optional<MicrophoneNote>& note) {
    if (note == microphoneNote_) return;
    microphoneNote_ = note;
    emit microphoneNoteChanged();
}

void RecorderController::setRecoveredCount(int count) {
    if (std::exchange(recoveredCount_, count) != count) emit recoveredCountChanged();
}

void RecorderController::setRetentionMessage(const std::optional<QString>& message) {
    if (std::exchange(retentionMessage_, message) != message) emit retentionMessageChanged();
}

void RecorderController::setRetentionMessageText(const QString& text) {
    setRetentionMessage(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

// ---- for views ----

qint64 RecorderController::elapsedMs() const {
    if (phase_.kind != PhaseKind::recording) return 0;
    return std::max<qint64>(0, phase_.startedAt.msecsTo(now_));
}

double RecorderController::micLevel() const {
    const auto it = levels_.find(TrackKind::mic);
    return it == levels_.end() ? audiocapture::AudioLevel::floorDB : it->second.rms;
}

double RecorderController::systemLevel() const {
    const auto it = levels_.find(TrackKind::system);
    return it == levels_.end() ? audiocapture::AudioLevel::floorDB : it->second.rms;
}

QVariantMap RecorderController::liveStatusMap() const {
    QVariantMap map;
    for (const auto& [track, status] : liveStatus_) {
        static const char* kinds[] = {"preparing", "reconnecting", "failed", "connected", "finished"};
        map.insert(audiocapture::toString(track),
                   QVariantMap{{"kind", QString::fromLatin1(kinds[static_cast<int>(status.kind)])},
                               {"text", status.text},
                               {"attempt", status.attempt}});
    }
    return map;
}

QVariantMap RecorderController::trackFailuresMap() const {
    QVariantMap map;
    for (const auto& [track, text] : trackFailures_)
        map.insert(audiocapture::toString(track), text);
    return map;
}

QStringList RecorderController::silentTrackNames() const {
    QStringList names;
    for (TrackKind track : silentTracks_)
        names.append(audiocapture::toString(track));
    return names;
}

QVariantMap RecorderController::driftingTracksMap() const {
    QVariantMap map;
    for (const auto& [track, seconds] : driftingTracks_)
        map.insert(audiocapture::toString(track), seconds);
    return map;
}

QString RecorderController::microphoneNoteKind() const {
    if (!microphoneNote_) return {};
    switch (microphoneNote_->kind) {
    case MicrophoneNote::Kind::switched:
        return QStringLiteral("switched");
    case MicrophoneNote::Kind::previousAvailable:
        return QStringLiteral("previousAvailable");
    case MicrophoneNote::Kind::noSound:
        return QStringLiteral("noSound");
    }
    return {};
}

QString RecorderController::microphoneNoteDevice() const {
    return microphoneNote_ ? microphoneNote_->device : QString();
}

QString RecorderController::liveProviderText() const {
    return liveProvider_ ? livetranscription::toString(*liveProvider_) : QString();
}

} // namespace app
