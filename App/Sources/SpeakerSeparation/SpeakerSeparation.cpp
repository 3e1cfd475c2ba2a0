/*
 * Drives speaker separation of a recorded meeting as a chain of asynchronous steps. A full run
 * transcribes the system track, as one file or part by part, files the turns, writes the mirror
 * and then tries the microphone track as an automatic room pass; runRoom does that last pass
 * alone. Each step holds its job in a shared pointer captured by the next callback, and offThread
 * moves file and database work to a pool thread and returns to the main thread. states_ holds what
 * is shown per meeting and blocks a second start, while owners_ holds the token of the run whose
 * progress may still change it.
 */
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"

#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/SpeakerSeparation/SeparationResults.h"
#include "App/Sources/SpeakerSeparation/TrackFiling.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "AudioCapture/PrivateFiles.h"
#include "BatchTranscription/SonioxBatch.h"
#include "BatchTranscription/TrackTranscription.h"
#include "Storage/Reports/MeetingDiagnostics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace app {

using audiocapture::RecordingManifest;
using audiocapture::TrackKind;
using batchtranscription::BatchError;
using batchtranscription::BatchFailure;
using batchtranscription::BatchOptions;
using batchtranscription::BatchOutcome;
using batchtranscription::BatchProvider;
using batchtranscription::BatchResult;
using batchtranscription::BatchTranscriber;
using storage::MeetingDiagnostics;
using Turn = storage::AppDatabase::SpeakerTurn;

// Why a run or pass ended without its result: the text shown, and the transcriber's failure when
// it came from there (the relay fallback looks at it).
struct SpeakerSeparation::Failure {
    QString text;
    std::optional<BatchFailure> batch;

    // Prefers the description of the program's own error type over what(). The batch member stays
    // empty, so an exception, for example from filing, never sets off the on-device fallback.
    static Failure of(const std::exception& error) {
        if (const auto* own = dynamic_cast<const support::Error*>(&error)) return {own->description(), {}};
        return {QString::fromUtf8(error.what()), {}};
    }
    static Failure of(const BatchFailure& failure) { return {failure.description(), failure}; }
};

// One full separation of a meeting, from the system track through the automatic room pass. The
// callbacks of the steps share it, which keeps the transcriber alive until the last of them is
// gone.
struct SpeakerSeparation::FullRun {
    QUuid meetingId;
    std::shared_ptr<BatchTranscriber> transcriber;
    BatchOptions options;
    // Matches the meeting's entry in owners_ while this run may report progress; the room pass and
    // the on-device fallback carry the same number on.
    quint64 token = 0;
    bool onDeviceFallback = false; // the run that took over from an unavailable relay
    std::shared_ptr<batchtranscription::BatchRun> current;
};

// One pass over the microphone track, either started by the user or, with automatic set, as the
// tail of a full run. The two differ in how they end: endRoom sets a state for the former and
// calls then for the latter.
struct SpeakerSeparation::RoomPass {
    QUuid meetingId;
    BatchProvider provider = BatchProvider::soniox; // the one asked for, named in failures
    std::shared_ptr<BatchTranscriber> transcriber;  // none: no transcriber may hear the room
    BatchOptions options;
    bool automatic = false;
    quint64 token = 0;
    std::function<void()> then; // automatic mode: how the full run goes on
};

// The parts of one track, transcribed one after another into turns on the meeting's timeline.
struct SpeakerSeparation::PartsJob {
    QUuid meetingId;
    QList<RecordingManifest> parts;
    TrackKind kind = TrackKind::system;
    std::shared_ptr<BatchTranscriber> transcriber;
    BatchOptions options;
    quint64 token = 0;
    // Set on the first call of transcribeParts, so that the meeting's start is looked up once and
    // not again for each part.
    bool started = false;
    QDateTime meetingStart;
    // Index of the part to transcribe next; it moves on only after the part's turns have been
    // added.
    qsizetype next = 0;
    // One instance for the whole job: a fresh one per part would start at 1 again and mix up
    // different people.
    SeparationResults::PartLabels labels;
    QList<Turn> turns;
    // The job ends through either done or failed; neither is called once the SpeakerSeparation
    // object is gone.
    std::function<void(const QList<Turn>&)> done;
    std::function<void(const Failure&)> failed;
    std::shared_ptr<batchtranscription::BatchRun> current;
};

namespace {

// Shared by the manual and the automatic pass, so both show the same line.
QString roomText() {
    return SpeakerSeparation::tr("Stimmen im Raum werden getrennt …");
}

} // namespace

SpeakerSeparation::SpeakerSeparation(std::shared_ptr<storage::AppDatabase> database,
                                     audiocapture::RecordingStore store, MirrorWriter& mirror,
                                     TranscriptionSettings& settings, support::Clock& clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), store_(std::move(store)), mirror_(mirror),
      settings_(settings), clock_(clock) {}

// Does not wait for work in flight. Callbacks check a QPointer before they touch the object, and
// work already on the pool runs to its end on its own copies.
SpeakerSeparation::~SpeakerSeparation() = default;

// Replaces the whole map at once. An equal map changes neither the revision nor emits a signal.
void SpeakerSeparation::setStates(const QHash<QUuid, State>& states) {
    if (states == states_) return;
    states_ = states;
    ++revision_;
    emit statesChanged();
}

std::optional<SpeakerSeparation::State> SpeakerSeparation::state(const QUuid& meetingId) const {
    const auto it = states_.constFind(meetingId);
    if (it == states_.cend()) return std::nullopt;
    return *it;
}

bool SpeakerSeparation::isRunning(const QUuid& meetingId) const {
    const auto found = state(meetingId);
    return found && found->kind == State::Kind::running;
}

// The single way a run changes its meeting's state. Leaving the running state also drops the
// owner, so progress lines still queued from that run are ignored. The map and the revision are
// updated before the signals, so a listener reads the new values.
void SpeakerSeparation::setState(const QUuid& meetingId, const State& state) {
    if (state.kind != State::Kind::running) owners_.remove(meetingId);
    states_.insert(meetingId, state);
    ++revision_;
    emit stateChanged(meetingId);
    emit statesChanged();
}

// The state as a fixed, untranslated word, or an empty string for a meeting without a state. Text
// that is not a valid id becomes the null id and is looked up like any other.
QString SpeakerSeparation::stateKind(const QString& meetingId) const {
    const auto found = state(QUuid(meetingId));
    if (!found) return {};
    switch (found->kind) {
    case State::Kind::running:
        return QStringLiteral("running");
    case State::Kind::failed:
        return QStringLiteral("failed");
    case State::Kind::done:
        return QStringLiteral("done");
    }
    return {};
}

QString SpeakerSeparation::stateText(const QString& meetingId) const {
    const auto found = state(QUuid(meetingId));
    return found ? found->text : QString();
}

bool SpeakerSeparation::running(const QString& meetingId) const {
    return isRunning(QUuid(meetingId));
}

// Gathers the language, vocabulary and speaker settings for a transcription. Both database lookups
// are optional: if one throws, its list stays empty and the run goes on with less context.
BatchOptions SpeakerSeparation::options(const QUuid& meetingId, bool useEURegion,
                                        std::optional<SpeakerHint> speakers) const {
    QList<QUuid> chain;
    try {
        chain = database_->dictionaryChain(meetingId);
    } catch (const std::exception&) {
    }
    QStringList names;
    try {
        for (const storage::Invitee& invitee : database_->invitees(meetingId))
            names.append(invitee.name);
    } catch (const std::exception&) {
    }
    BatchOptions options;
    options.languages = {QStringLiteral("de"), QStringLiteral("en")};
    // The vocabulary function may be unset; the invitees' names then serve as key terms by
    // themselves.
    options.keyterms = settings_.vocabulary() ? settings_.vocabulary()(chain, names) : names;
    options.useEURegion = useEURegion;
    options.speakers = speakers;
    return options;
}

void SpeakerSeparation::updateDiagnostics(const QUuid& meetingId,
                                          const std::function<void(MeetingDiagnostics&)>& change) {
    try {
        database_->updateDiagnostics(meetingId, change);
    } catch (const std::exception&) {
        // Diagnostics are a record for support; a run never fails on them.
    }
}

std::function<void(const QString&)> SpeakerSeparation::progressInto(const QUuid& meetingId, quint64 token,
                                                                    QString prefix) {
    // The returned function may outlive this object and be called on another thread, so it merely
    // queues the line. The pointer, the owner and the state are checked later, on the main thread,
    // right before use.
    QPointer<SpeakerSeparation> self(this);
    return [self, meetingId, token, prefix](const QString& text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, meetingId, token, line = prefix + text] {
                // A line of a run that has ended (or been replaced) never turns the state back.
                if (!self || self->owners_.value(meetingId) != token || !self->isRunning(meetingId)) return;
                self->setState(meetingId, State::running(line));
            },
            Qt::QueuedConnection);
    };
}

// ---- Entry points ----

void SpeakerSeparation::run(const QUuid& meetingId, BatchProvider provider,
                            std::optional<SpeakerHint> speakers, bool euOnly) {
    // A second start is ignored without changing the state or the diagnostics of the run in
    // progress.
    if (isRunning(meetingId)) return;
    std::shared_ptr<BatchTranscriber> transcriber = settings_.makeBatchTranscriber(provider);
    // Ends before an owner or diagnostics are written and without calling onFinished;
    // runAfterMeeting makes up for that call itself.
    if (!transcriber) {
        setState(meetingId, State::failed(BatchError::missingAPIKey(provider).description()));
        return;
    }
    auto run = std::make_shared<FullRun>();
    run->meetingId = meetingId;
    run->transcriber = std::move(transcriber);
    // euOnly can switch the EU region on for this run but cannot switch the setting off.
    run->options = options(meetingId, euOnly || settings_.useEURegion(provider), speakers);
    run->token = ++nextToken_;
    const QDateTime now = clock_.now();
    // Clears the end time and failure flag of an earlier run, so the row describes this one from
    // its start.
    updateDiagnostics(meetingId, [&](MeetingDiagnostics& row) {
        row.separationProvider = batchtranscription::toString(provider);
        row.separationHint = SeparationResults::hintText(speakers);
        row.separationStartedAt = now;
        row.separationEndedAt = std::nullopt;
        row.separationFailed = false;
    });
    owners_.insert(meetingId, run->token);
    setState(meetingId,
             State::running(batchtranscription::displayName(provider) + tr(" wird vorbereitet …")));
    // The work starts from the event loop, after this function has returned. separate can fail at
    // once and call onFinished; run directly, it would leave runAfterMeeting with a state that is
    // no longer running, and onFinished would be called a second time. Passing this as context
    // cancels the start if the object is destroyed first.
    QTimer::singleShot(0, this, [this, run] { separate(run); });
}

// Separates just the microphone track, at the user's request. The chosen provider must be
// available even when its transcriber is then exchanged for the on-device one.
void SpeakerSeparation::runRoom(const QUuid& meetingId, BatchProvider provider) {
    if (isRunning(meetingId)) return;
    std::shared_ptr<BatchTranscriber> transcriber = settings_.makeBatchTranscriber(provider);
    if (!transcriber) {
        setState(meetingId, State::failed(BatchError::missingAPIKey(provider).description()));
        return;
    }
    auto pass = std::make_shared<RoomPass>();
    pass->meetingId = meetingId;
    pass->provider = provider;
    // With a cloud provider the transcriber made above is dropped. The on-device replacement may
    // be null, which separateRoom reports as a failure.
    if (SeparationResults::micUploadCovered(provider))
        pass->transcriber = std::move(transcriber);
    else
        pass->transcriber = settings_.makeBatchTranscriber(BatchProvider::local);
    // No speaker hint: the number of people in the room is not known here.
    pass->options = options(meetingId, settings_.useEURegion(provider), std::nullopt);
    pass->token = ++nextToken_;
    owners_.insert(meetingId, pass->token);
    setState(meetingId, State::running(roomText()));
    QTimer::singleShot(0, this, [this, pass] { separateRoom(pass); });
}

// Entry point at the end of a meeting: detects the meeting's kind, then starts a full run if the
// settings ask for one and the provider has a key.
void SpeakerSeparation::runAfterMeeting(const QUuid& meetingId) {
    try {
        database_->detectMeetingKind(meetingId, false, false);
    } catch (const std::exception&) {
    }
    // Called even when the detection threw, so whoever waits for this step is not held up.
    if (onKindDetected) onKindDetected(meetingId);
    const BatchProvider provider = settings_.batchProvider();
    if (!settings_.batchAfterMeeting() || !settings_.hasKey(provider)) return;
    // A run of the meeting already under way calls onFinished at its end.
    if (isRunning(meetingId)) return;
    // Derived from the number of invitees; if they cannot be read, the run goes ahead without a
    // hint.
    std::optional<SpeakerHint> hint;
    try {
        hint = SpeakerHint::fromCalendar(static_cast<int>(database_->invitees(meetingId).size()));
    } catch (const std::exception&) {
    }
    run(meetingId, provider, hint, false);
    // A provider with a key but no transcriber: the run was refused and no run will end, so the
    // chain goes on at once (the state says why the speakers were not separated).
    if (!isRunning(meetingId) && onFinished) onFinished(meetingId);
}

// ---- Full run ----

void SpeakerSeparation::separate(std::shared_ptr<FullRun> run) {
    const QUuid meetingId = run->meetingId;
    const BatchProvider provider = run->transcriber->provider();
    // Keeps the parts whose system track exists on disk, so a part recorded without one does not
    // fail the run.
    QList<RecordingManifest> parts;
    for (const RecordingManifest& part : store_.parts(meetingId))
        if (QFileInfo::exists(store_.fileURL(part.id, TrackKind::system))) parts.append(part);

    // A single part goes through the job too when its id is not the meeting's, since its turns
    // must then be shifted to the meeting's timeline. An empty list falls through to the check of
    // the meeting's own file. Inside this branch the list has at least one entry, so first() is
    // valid.
    if (parts.size() > 1 || (parts.size() == 1 && parts.first().id != meetingId)) {
        auto job = std::make_shared<PartsJob>();
        job->meetingId = meetingId;
        job->parts = parts;
        job->kind = TrackKind::system;
        job->transcriber = run->transcriber;
        job->options = run->options;
        job->token = run->token;
        job->done = [this, run, first = parts.first(), provider](const QList<Turn>& turns) {
            // The turns are filed in one go after the last part. If an earlier part fails, none of
            // the job's turns reach the database.
            offThread(
                [database = database_, meetingId = run->meetingId, turns, first, provider] {
                    TrackFiling::fileParts(*database, meetingId, batchtranscription::toString(provider),
                                           turns, first);
                },
                [this, run](const std::optional<Failure>& failure) {
                    if (failure) return failRun(run, *failure);
                    // Reached only after successful filing; the room pass follows once the system
                    // track's result is stored.
                    mirror_.writeNow(run->meetingId);
                    afterSystemTrack(run);
                });
        };
        job->failed = [this, run](const Failure& failure) { failRun(run, failure); };
        transcribeParts(job);
        return;
    }

    // The usual case of one recording under the meeting's own id, transcribed as a whole and filed
    // by applySingle.
    const QString caf = store_.fileURL(meetingId, TrackKind::system);
    if (!QFileInfo::exists(caf))
        return failRun(run,
                       {BatchError::providerFailed(provider, tr("Keine Aufnahme des Meeting-Tons gefunden."))
                            .description(),
                        {}});
    QPointer<SpeakerSeparation> self(this);
    run->current = batchtranscription::transcribeTrack(
        run->transcriber, caf, run->options, progressInto(meetingId, run->token, {}),
        [self, run](BatchOutcome outcome) {
            if (!self) return;
            // Lets go of the finished transcription's handle before the run continues with further
            // steps.
            run->current.reset();
            if (!outcome.ok()) return self->failRun(run, Failure::of(outcome.problem()));
            self->applySingle(run, outcome.value());
        });
}

void SpeakerSeparation::afterSystemTrack(std::shared_ptr<FullRun> run) {
    auto pass = std::make_shared<RoomPass>();
    pass->meetingId = run->meetingId;
    pass->provider = run->transcriber->provider();
    // Only an on-device transcriber hears the room; a cloud run's room goes to the on-device
    // engine when it is installed, else it stays as recorded.
    pass->transcriber =
        SeparationResults::micUploadCovered(pass->provider)
            ? run->transcriber
            : std::shared_ptr<BatchTranscriber>(settings_.makeBatchTranscriber(BatchProvider::local));
    pass->options = run->options;
    // The hint counts the people on the call, not those in the room.
    pass->options.speakers = std::nullopt;
    pass->automatic = true;
    // The same token as the full run, so the room's progress lines pass the owner check in
    // progressInto.
    pass->token = run->token;
    // Whatever becomes of the room pass, it comes back here and the full run ends as done.
    pass->then = [this, run] { finishRun(run); };
    separateRoom(pass);
}

// The state changes before onFinished is called, so the callback finds the meeting no longer
// running and may start another run.
void SpeakerSeparation::finishRun(std::shared_ptr<FullRun> run) {
    setState(run->meetingId, State::done());
    const QDateTime now = clock_.now();
    updateDiagnostics(run->meetingId, [&](MeetingDiagnostics& row) { row.separationEndedAt = now; });
    if (onFinished) onFinished(run->meetingId);
}

// Ends a run as failed, unless the relay was unavailable and an on-device transcriber can take
// over. That takes four things together: no fallback yet, Soniox as provider, the relay in use,
// and a transcriber failure that says the relay is unavailable. Without an on-device transcriber
// the ordinary failure below applies.
void SpeakerSeparation::failRun(std::shared_ptr<FullRun> run, const Failure& failure) {
    const QUuid meetingId = run->meetingId;
    if (!run->onDeviceFallback && run->transcriber->provider() == BatchProvider::soniox &&
        settings_.usesZenthSoniox() && failure.batch &&
        batchtranscription::SonioxBatch::isProxyUnavailable(*failure.batch)) {
        if (std::shared_ptr<BatchTranscriber> local = settings_.makeBatchTranscriber(BatchProvider::local)) {
            setState(meetingId, State::running(tr("Heute auf dem Gerät erkannt")));
            owners_.insert(meetingId, run->token);
            // The diagnostics name the provider that actually transcribes.
            updateDiagnostics(meetingId, [](MeetingDiagnostics& row) {
                row.separationProvider = batchtranscription::toString(BatchProvider::local);
            });
            // The copy keeps the token and options, so the new run still owns the meeting's state.
            // onDeviceFallback stops a second takeover, and the old handle is cleared because it
            // belongs to the ended transcription. separate starts over, including parts that had
            // already been transcribed.
            auto inner = std::make_shared<FullRun>(*run);
            inner->transcriber = std::move(local);
            inner->onDeviceFallback = true;
            inner->current.reset();
            return separate(inner);
        }
    }
    setState(meetingId, State::failed(failure.text));
    const QDateTime now = clock_.now();
    updateDiagnostics(meetingId, [&](MeetingDiagnostics& row) {
        row.separationEndedAt = now;
        row.separationFailed = true;
    });
    if (onFinished) onFinished(meetingId);
}

// ---- Room pass ----

void SpeakerSeparation::separateRoom(std::shared_ptr<RoomPass> pass) {
    const QUuid meetingId = pass->meetingId;
    if (pass->automatic) {
        // Stays empty if the lookup throws, and the pass then goes on; only a meeting known to be
        // online is skipped.
        std::optional<storage::MeetingKind> kind;
        try {
            kind = database_->meetingKind(meetingId);
        } catch (const std::exception&) {
        }
        if (kind == storage::MeetingKind::online || !pass->transcriber) return pass->then();
        // Replaces the last progress line of the system track. The manual pass has already set
        // this text in runRoom.
        setState(meetingId, State::running(roomText()));
    } else if (!pass->transcriber) {
        return endRoom(pass,
                       Failure{tr("Die Stimmen im Raum trennt veskara_ nur auf diesem Gerät. Lade dafür "
                                  "das lokale Modell (Einstellungen › Transkription)."),
                               {}});
    }

    // The same selection as for the system track, here by the microphone file.
    QList<RecordingManifest> parts;
    for (const RecordingManifest& part : store_.parts(meetingId))
        if (QFileInfo::exists(store_.fileURL(part.id, TrackKind::mic))) parts.append(part);
    if (!parts.isEmpty() && parts.first().id != meetingId) {
        // The room of a continued meeting is not separated: its start is not the meeting's.
        if (pass->automatic) return pass->then();
        setState(meetingId, State::done());
        return;
    }
    // When no listed part has a microphone file, the meeting's own manifest is tried. If it cannot
    // be loaded either, the list stays empty and the pass ends with the failure below.
    if (parts.isEmpty()) {
        try {
            parts.append(store_.load(meetingId));
        } catch (const std::exception&) {
        }
    }
    if (parts.isEmpty())
        return endRoom(pass, Failure{BatchError::providerFailed(pass->transcriber->provider(),
                                                                tr("Keine Aufnahme des Mikrofons gefunden."))
                                         .description(),
                                     {}});

    auto job = std::make_shared<PartsJob>();
    job->meetingId = meetingId;
    job->parts = parts;
    job->kind = TrackKind::mic;
    job->transcriber = pass->transcriber;
    job->options = pass->options;
    job->token = pass->token;
    // Capturing the pass keeps it alive until the job reports back.
    job->done = [this, pass](const QList<Turn>& turns) { applyMicrophone(pass, turns); };
    job->failed = [this, pass](const Failure& failure) { endRoom(pass, failure); };
    transcribeParts(job);
}

void SpeakerSeparation::endRoom(std::shared_ptr<RoomPass> pass, const std::optional<Failure>& failure) {
    // The automatic pass never fails its full run.
    if (pass->automatic) return pass->then();
    // A failure ends here, so onRoomFinished is called only after the room's turns have been
    // filed.
    if (failure) return setState(pass->meetingId, State::failed(failure->text));
    setState(pass->meetingId, State::done());
    if (onRoomFinished) onRoomFinished(pass->meetingId);
}

// ---- Results ----

void SpeakerSeparation::transcribeParts(std::shared_ptr<PartsJob> job) {
    // Transcribes one part per call and calls itself again from the completion callback, so parts
    // run strictly one after another. The labels depend on this: they are numbered in the order in
    // which parts are added.
    if (!job->started) {
        job->started = true;
        std::optional<storage::Meeting> meeting;
        try {
            meeting = database_->meeting(job->meetingId);
        } catch (const std::exception& error) {
            return job->failed(Failure::of(error));
        }
        // A meeting without a database row has no start to measure from, so the job ends with an
        // empty list and nothing is transcribed.
        if (!meeting) return job->done({});
        job->meetingStart = meeting->startedAt;
    }
    if (job->next >= job->parts.size()) return job->done(job->turns);

    const qsizetype index = job->next;
    const RecordingManifest& part = job->parts.at(index);
    // With three parts the second one reads "Teil 2 von 3: " before each progress line; a single
    // part gets no prefix.
    const QString prefix =
        job->parts.size() < 2 ? QString() : tr("Teil %1 von %2: ").arg(index + 1).arg(job->parts.size());
    QPointer<SpeakerSeparation> self(this);
    job->current = batchtranscription::transcribeTrack(
        job->transcriber, store_.fileURL(part.id, job->kind), job->options,
        progressInto(job->meetingId, job->token, prefix), [self, job, index](BatchOutcome outcome) {
            if (!self) return;
            job->current.reset();
            if (!outcome.ok()) return job->failed(Failure::of(outcome.problem()));
            const BatchResult& result = outcome.value();
            const RecordingManifest& part = job->parts.at(index);
            // Recorded per part and before filing, so the cost of a transcribed part stays in the
            // ledger even if a later step fails. An error while recording is ignored and does not
            // stop the run.
            if (const auto record = SeparationResults::usageRecord(result, job->meetingId, self->clock_.now(),
                                                                   self->settings_.usesZenthSoniox())) {
                try {
                    self->database_->recordUsage(*record);
                } catch (const std::exception&) {
                }
            }
            // The job stays alive through `then` while the worker adds the part's turns to it.
            PartsJob* const filing = job.get();
            // File name and offset are worked out here, on the main thread, and handed over as
            // values. The worker changes turns and labels without a lock, which holds because the
            // main thread leaves them alone until the callback below has been queued.
            self->offThread(
                [filing, index, result,
                 file = QDir(self->store_.folder(part.id))
                            .filePath(SeparationResults::resultFileName(result.provider, job->kind)),
                 offset = SeparationResults::partOffsetMs(part, job->meetingStart, job->kind)] {
                    try {
                        audiocapture::privatefiles::writeAtomically(file, result.fileData());
                    } catch (const std::exception&) {
                        // The file is an archive of the answer; the run does not depend on it.
                    }
                    filing->turns += filing->labels.turns(static_cast<int>(index), result, offset);
                },
                [self, job, index](const std::optional<Failure>& failure) {
                    if (failure) return job->failed(*failure);
                    // Moves on only after the worker has finished with this part, so two parts
                    // never write to the job at once.
                    job->next = index + 1;
                    self->transcribeParts(job);
                });
        });
}

// Files the answer for a meeting with one system track. The worker gets its own copy of the store
// and a share of the database, so it does not need this object.
void SpeakerSeparation::applySingle(std::shared_ptr<FullRun> run, BatchResult result) {
    offThread(
        [database = database_, store = store_, meetingId = run->meetingId, result = std::move(result)] {
            TrackFiling::fileSystemTrack(*database, store, meetingId, result);
        },
        [this, run](const std::optional<Failure>& failure) {
            if (failure) return failRun(run, *failure);
            mirror_.writeNow(run->meetingId);
            afterSystemTrack(run);
        });
}

void SpeakerSeparation::applyMicrophone(std::shared_ptr<RoomPass> pass, QList<Turn> turns) {
    offThread(
        [database = database_, meetingId = pass->meetingId,
         provider = batchtranscription::toString(pass->transcriber->provider()),
         turns = std::move(turns)] { TrackFiling::fileMicrophone(*database, meetingId, provider, turns); },
        [this, pass](const std::optional<Failure>& failure) {
            if (failure) return endRoom(pass, failure);
            mirror_.writeNow(pass->meetingId);
            endRoom(pass, std::nullopt);
        });
}

// Runs work on a pool thread, then calls then on the main thread with the failure, or with none on
// success. work must not use this object, which may be destroyed meanwhile; then is skipped in
// that case. Exceptions derived from std::exception are turned into a Failure and do not leave the
// pool thread.
void SpeakerSeparation::offThread(std::function<void()> work,
                                  std::function<void(const std::optional<Failure>&)> then) {
    QPointer<SpeakerSeparation> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work), then = std::move(then)]() mutable {
        std::optional<Failure> failure;
        try {
            work();
        } catch (const std::exception& error) {
            failure = Failure::of(error);
        }
        // What `then` holds (the run, its transcriber) goes with it to the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, then = std::move(then), failure = std::move(failure)] {
                if (self) then(failure);
            },
            Qt::QueuedConnection);
    });
}

} // namespace app
