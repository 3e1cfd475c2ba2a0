#pragma once

#include "App/Sources/Recorder/CaptureSession.h"
#include "App/Sources/Calendar/CalendarLookup.h"
#include "App/Sources/Recorder/LaterServices.h"
#include "App/Sources/Recorder/LibraryWrites.h"
#include "App/Sources/Recorder/LiveTranscriptModel.h"
#include "App/Sources/Recorder/RecorderParts.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "AudioCapture/RecordingStore.h"
#include "AudioCapture/SilenceMonitor.h"
#include "LiveTranscription/LiveTranscript.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/ResumeWindow.h"
#include "Storage/Reports/MeetingDiagnostics.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QJsonObject>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace app {

class MirrorWriter;

// What a meeting's end carries beside its manifest: `registers`, the session's own meeting row is
// written first when the library lacks it; `audioKept`, the audio up to the stop is on disk.
struct EndFacts {
    bool registers = false;
    bool audioKept = true;
};

// The one owner of a live recording, from the start request until the meeting's end is stored:
// it gives each track a live transcriber, opens the capture session, writes the meeting row,
// stores every final live segment, capture gap and echo mark as it arrives, watches the tracks'
// health, stops in order, keeps a stopped meeting open for continuation before its after-meeting
// steps, registers recordings a crash interrupted, purges expired audio and content and saves the
// title and notes typed for the running meeting.
//
// Main thread only. The capture threads reach it through the samples path alone (offsets and
// router, each under its own mutex); every other capture report is posted to the main thread and
// dropped once the controller is gone. Every "now" and every wait goes through the clock.
// Operations that take time (start, stop, resume) return at once and report through the state
// and, where given, a completion called on the main thread.
class RecorderController : public QObject {
    Q_OBJECT
    Q_PROPERTY(PhaseKind phase READ phaseKind NOTIFY phaseChanged)
    Q_PROPERTY(QDateTime startedAt READ startedAt NOTIFY phaseChanged)
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
    Q_PROPERTY(qint64 elapsedMs READ elapsedMs NOTIFY nowChanged)
    Q_PROPERTY(double micLevel READ micLevel NOTIFY levelsChanged)
    Q_PROPERTY(double systemLevel READ systemLevel NOTIFY levelsChanged)
    Q_PROPERTY(QVariantMap liveStatus READ liveStatusMap NOTIFY liveStatusChanged)
    Q_PROPERTY(QVariantMap trackFailures READ trackFailuresMap NOTIFY trackFailuresChanged)
    Q_PROPERTY(QStringList silentTracks READ silentTrackNames NOTIFY silentTracksChanged)
    Q_PROPERTY(QVariantMap driftingTracks READ driftingTracksMap NOTIFY driftingTracksChanged)
    Q_PROPERTY(QString microphoneNote READ microphoneNoteKind NOTIFY microphoneNoteChanged)
    Q_PROPERTY(QString microphoneNoteDevice READ microphoneNoteDevice NOTIFY microphoneNoteChanged)
    Q_PROPERTY(QStringList messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(app::LiveTranscriptModel* transcript READ transcriptModel CONSTANT)
    Q_PROPERTY(QString meetingTitle READ meetingTitle WRITE setMeetingTitle NOTIFY meetingTitleChanged)
    Q_PROPERTY(QString meetingNotes READ meetingNotes WRITE setMeetingNotes NOTIFY meetingNotesChanged)
    Q_PROPERTY(bool consentNoticeShown READ consentNoticeShown NOTIFY consentNoticeShownChanged)
    Q_PROPERTY(int recoveredCount READ recoveredCount WRITE setRecoveredCount NOTIFY recoveredCountChanged)
    Q_PROPERTY(QString retentionMessage READ retentionMessageText WRITE setRetentionMessageText NOTIFY
                   retentionMessageChanged)
    Q_PROPERTY(QString startError READ startErrorText NOTIFY startErrorChanged)
    Q_PROPERTY(QString languageBadge READ languageBadgeText NOTIFY languageBadgeChanged)
    Q_PROPERTY(bool resumeWindowOpen READ resumeWindowOpen NOTIFY resumeWindowChanged)
    Q_PROPERTY(QString liveProvider READ liveProviderText NOTIFY liveProviderChanged)
    // The meeting being recorded, empty when none.
    Q_PROPERTY(QString currentMeetingId READ currentMeetingIdText NOTIFY currentMeetingChanged)
    // What the resume capsule says when the end of the meeting just stopped is not stored yet.
    Q_PROPERTY(QString unsavedEnd READ lastUnsavedEndText NOTIFY unsavedEndsChanged)

public:
    enum class PhaseKind { idle, starting, recording, finishing };
    Q_ENUM(PhaseKind)

    struct Phase {
        PhaseKind kind = PhaseKind::idle;
        QDateTime startedAt; // recording only
        bool operator==(const Phase&) const = default;
    };

    // Refusal of a merge that touches the meeting being recorded.
    class MergeError : public support::Error {
    public:
        QString description() const override;
    };

    // What the controller runs on besides its four services.
    struct Environment {
        support::Clock* clock = nullptr;     // none: the system clock
        CaptureFactory capture;              // none: PulseAudio sessions on the clock
        std::shared_ptr<QSettings> defaults; // "systemAudioConfirmed", "recordingConsentConfirmed"
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        // Where the Markdown mirror lives; files outside it are never deleted.
        QString mirrorRoot;
        // The retention purge once at construction; false: the owner calls purgeExpiredAudio
        // itself, later in the launch (it reads every meeting).
        bool purgeAtLaunch = true;
        // The library could not be opened and lives in memory: recordings stay in the recordings
        // folder for the next start that opens it to register; nothing there is registered or
        // purged meanwhile.
        bool libraryInMemory = false;
        // Recordings folders an earlier version recorded into (its in-memory fallback's, in the
        // private temporary folder): their sessions are moved into the recordings folder at the
        // start; one that cannot be moved stays there and is named.
        QStringList formerRecordingRoots;
    };

    static constexpr std::chrono::milliseconds finishLimit{8000};
    static constexpr std::chrono::milliseconds tickerPeriod{500};
    // How often the main thread collects the capture threads' levels while they keep coming.
    static constexpr std::chrono::milliseconds levelInterval{100};
    // How long final segments gather before they are stored together in one write.
    static constexpr std::chrono::milliseconds persistDelay{1000};
    static constexpr std::chrono::milliseconds retentionPeriod{3'600'000};
    static constexpr std::chrono::milliseconds saveDelay{1000};
    static constexpr std::chrono::milliseconds mirrorDelay{2000};
    static constexpr std::chrono::milliseconds switchNoticeLifetime{12'000};
    static constexpr std::chrono::milliseconds idleWait{20'000};
    static constexpr std::chrono::milliseconds idlePoll{150};
    static constexpr double shortestKeptSeconds = 10.0;
    // The first and the longest pause before an end that could not be stored is tried again.
    static constexpr std::chrono::milliseconds owedRetryFirst{1000};
    static constexpr std::chrono::milliseconds owedRetryLongest{30'000};
    // A manifest save that fails while recording is tried again with the same pauses.
    static_assert(owedRetryFirst == audiocapture::RecordingSession::manifestRetryFirst &&
                  owedRetryLongest == audiocapture::RecordingSession::manifestRetryLongest);
    static constexpr double recentInterruptedSeconds = 180.0;

    // Ends every session on disk whose end the library lacks (registering its meeting when the
    // library lacks that too), runs the retention purge once, starts the hourly purge and closes a
    // running capture when the application quits.
    RecorderController(RecordingStore store, std::shared_ptr<storage::AppDatabase> database,
                       MirrorWriter& mirror, TranscriptionSettings& settings, Environment environment,
                       QObject* parent = nullptr);
    ~RecorderController() override;

    // ---- state ----
    const Phase& phase() const { return phase_; }
    PhaseKind phaseKind() const { return phase_.kind; }
    QDateTime startedAt() const { return phase_.startedAt; }
    // Each track's latest level the main thread collected; levelsChanged tells only of levels that
    // look different (LevelMailbox::looksDifferent).
    const std::map<TrackKind, audiocapture::AudioLevel>& levels() const { return levels_; }
    const std::set<TrackKind>& silentTracks() const { return silentTracks_; }
    // How long each silent track has brought no sound, in whole seconds as of the last tick;
    // silentTracksChanged tells when a number changes.
    const std::map<TrackKind, int>& silentSeconds() const { return silentSeconds_; }
    const std::optional<MicrophoneNote>& microphoneNote() const { return microphoneNote_; }
    void setMicrophoneNote(const std::optional<MicrophoneNote>& note);
    const std::map<TrackKind, int>& driftingTracks() const { return driftingTracks_; }
    const std::map<TrackKind, QString>& trackFailures() const { return trackFailures_; }
    // The tracks of the running recording whose file takes no audio now (a full disk), with why.
    const std::map<TrackKind, audiocapture::AudioCaptureError>& unsavedTracks() const { return unsavedTracks_; }
    // The tracks whose device or sound server went away, until they record again.
    const std::map<TrackKind, audiocapture::RecordingSession::Loss>& lostTracks() const { return lostTracks_; }
    // The German notice for a stopped meeting whose end is not stored yet; none once it is.
    std::optional<QString> unsavedEndNotice(const QUuid& meetingId) const;
    QString lastUnsavedEndText() const;
    const std::map<TrackKind, livetranscription::LiveConnectionStatus>& liveStatus() const {
        return liveStatus_;
    }
    // The tracks of the running recording whose live transcriber could not be set up (no key, no
    // local model): their failed status is fixed in the settings' transcription area.
    const std::set<TrackKind>& liveSetupFailures() const { return liveSetupFailures_; }
    const livetranscription::LiveTranscript& transcript() const { return transcript_; }
    const std::optional<TranscriptionProvider>& liveProvider() const { return liveProvider_; }
    const QStringList& messages() const { return messages_; }
    int recoveredCount() const { return recoveredCount_; }
    void setRecoveredCount(int count);
    const std::optional<QString>& retentionMessage() const { return retentionMessage_; }
    void setRetentionMessage(const std::optional<QString>& message);
    const std::optional<QUuid>& lastFinishedMeetingID() const { return lastFinishedMeetingID_; }
    const std::optional<QString>& startError() const { return startError_; }
    QDateTime now() const { return now_; }
    const QString& meetingTitle() const { return meetingTitle_; }
    void setMeetingTitle(const QString& title);
    const QString& meetingNotes() const { return meetingNotes_; }
    void setMeetingNotes(const QString& notes);
    const std::optional<QUuid>& draftProjectId() const { return draftProjectId_; }
    void setDraftProjectId(const std::optional<QUuid>& id) { draftProjectId_ = id; }
    const std::optional<QUuid>& draftAreaId() const { return draftAreaId_; }
    void setDraftAreaId(const std::optional<QUuid>& id) { draftAreaId_ = id; }
    const QList<QUuid>& draftTagIDs() const { return draftTagIDs_; }
    void setDraftTagIDs(const QList<QUuid>& ids) { draftTagIDs_ = ids; }
    const std::optional<QUuid>& currentMeetingID() const { return currentMeetingID_; }
    const QList<storage::MeetingDocument::Line>& previousLines() const { return previousLines_; }
    const std::optional<QString>& previousSummary() const { return previousSummary_; }
    const std::optional<QDateTime>& continuedAt() const { return continuedAt_; }
    const std::optional<storage::ResumeWindow>& resumeWindow() const { return resumeWindow_; }
    bool consentNoticeShown() const { return consentNoticeShown_; }
    bool liveUsesApple() const { return liveUsesApple_; }
    // The recogniser language ("DE", "EN") while it serves, else none.
    std::optional<QString> languageBadge() const;
    // A recogniser recording: the language the badge switches to ("en", "de"), when the
    // recogniser has a model for it (switching to it starts the live transcript again).
    std::optional<QString> resumingLanguage() const;
    const storage::MeetingDiagnostics::StartSource& nextStartSource() const { return nextStartSource_; }
    void setNextStartSource(storage::MeetingDiagnostics::StartSource source) { nextStartSource_ = source; }
    void setNextEndSource(storage::MeetingDiagnostics::EndSource source) { nextEndSource_ = source; }
    const storage::MeetingDiagnostics::EndSource& nextEndSource() const { return nextEndSource_; }
    void setDetectedAt(const std::optional<QDateTime>& at) { detectedAt_ = at; }
    bool hasSession() const { return session_ != nullptr; }
    // The running capture session, for switching the microphone back.
    CaptureSession* session() const { return session_.get(); }

    // Set by the application after construction.
    AfterMeetingSeparation* separation = nullptr;
    Summaries* summaries = nullptr;
    CalendarLookup* calendar = nullptr;
    ConsentAnnouncement* consentAnnouncement = nullptr;
    std::function<void()> showMainWindow;
    // Whether the application is active with its main window in front (for the hot key).
    std::function<bool()> mainWindowIsKey;
    // How merge() writes the relabelled manifests; tests make it fail.
    std::function<void(const RecordingManifest&)> manifestSaver;

    // ---- entry points ----
    // Start a new recording when idle, stop a running one; nothing while starting or finishing.
    Q_INVOKABLE void toggle();
    // The global shortcut: starts when idle (and shows the note), stops when the main window is in
    // front, else only shows the note.
    void hotKeyPressed(const std::function<void()>& showNote);
    // Ends the recording; `done` when the controller is idle again. Nothing without a session.
    void stop(std::function<void()> done = {});
    Q_INVOKABLE void stopRecording() { stop(); }
    // Continues a stored meeting as a new recording part.
    void resume(const QUuid& meetingId, std::function<void()> done = {});
    // For views, which hold meeting ids as text.
    Q_INVOKABLE void resumeMeeting(const QString& meetingId) { resume(QUuid(meetingId)); }
    // Continues the meeting of the open resume window.
    Q_INVOKABLE void resumeJustStopped() { resumeJustStopped({}); }
    void resumeJustStopped(std::function<void()> done);
    // The meeting watcher's start: continues a meeting interrupted at most 180 s ago (true), else
    // starts a new one (false).
    void startOrContinueRecent(std::function<void(bool continued)> done);
    void switchToNewMeeting(std::function<void()> done = {});
    void waitUntilIdle(std::chrono::milliseconds limit, std::function<void()> done);
    // Merges one stored meeting into another; throws MergeError or the library's or the
    // recordings folder's error (the merge is then taken back).
    void merge(const QUuid& source, const QUuid& into);
    void closeResumeWindow(bool runAfterMeeting);
    Q_INVOKABLE void confirmConsentAndStart();
    Q_INVOKABLE void cancelConsent();
    // One retention run.
    void purgeExpiredAudio(const QDateTime& now);
    // Writes title and notes of the current meeting now.
    void saveNow();
    Q_INVOKABLE void toggleAppleLanguage();
    Q_INVOKABLE void dismissMicrophoneNote() { setMicrophoneNote(std::nullopt); }
    Q_INVOKABLE void switchMicrophoneBack();

    // ---- for views ----
    LiveTranscriptModel* transcriptModel() { return &transcriptModel_; }
    qint64 elapsedMs() const;
    double micLevel() const;
    double systemLevel() const;
    QVariantMap liveStatusMap() const;
    QVariantMap trackFailuresMap() const;
    QStringList silentTrackNames() const;
    QVariantMap driftingTracksMap() const;
    QString microphoneNoteKind() const;
    QString microphoneNoteDevice() const;
    QString retentionMessageText() const { return retentionMessage_.value_or(QString()); }
    void setRetentionMessageText(const QString& text);
    QString startErrorText() const { return startError_.value_or(QString()); }
    QString languageBadgeText() const { return languageBadge().value_or(QString()); }
    bool resumeWindowOpen() const { return resumeWindow_.has_value(); }
    QString liveProviderText() const;
    QString currentMeetingIdText() const {
        return currentMeetingID_ ? currentMeetingID_->toString(QUuid::WithoutBraces) : QString();
    }

signals:
    void phaseChanged();
    void nowChanged();
    void levelsChanged();
    void liveStatusChanged();
    void trackFailuresChanged();
    void silentTracksChanged();
    void driftingTracksChanged();
    void microphoneNoteChanged();
    void messagesChanged();
    void meetingTitleChanged();
    void meetingNotesChanged();
    void consentNoticeShownChanged();
    void recoveredCountChanged();
    void retentionMessageChanged();
    void startErrorChanged();
    void languageBadgeChanged();
    void resumeWindowChanged();
    void liveProviderChanged();
    void currentMeetingChanged();
    void lastFinishedMeetingChanged();
    void unsavedTracksChanged();
    void lostTracksChanged();
    void unsavedEndsChanged();
    // A recording heard the meeting app's sound for the first time ("systemAudioConfirmed").
    void meetingAudioConfirmed();

private:
    // One live transcriber of the running part and the reading of its events.
    struct EventTask;

    // start and its parts (RecorderController.cpp)
    void start(std::optional<storage::Meeting> continuing, std::function<void()> done);
    void startPastWaits(std::optional<storage::Meeting> continuing, std::function<void()> done);
    void startTranscribers(const QList<QUuid>& chain);
    audiocapture::RecordingSession::Callbacks captureCallbacks();
    void lookUpCalendar(const QUuid& meetingId, const QDateTime& start, bool titleGiven,
                        std::optional<CallHint> hint);
    void setPhase(Phase phase);
    void addMessage(const QString& text);
    void setMessages(const QStringList& messages);
    void setTrackFailures(std::map<TrackKind, QString> failures);
    void setLiveStatus(std::map<TrackKind, livetranscription::LiveConnectionStatus> status);
    void setCurrentMeetingID(const std::optional<QUuid>& id);
    void resetTranscript();

    // Every library write of a recording goes through here, in order; a locked library delays it
    // off the main thread and the live page says so.
    // `kept`: what the write stores, kept beside the session for the next start should the
    // library stay locked past the end (KeptWrites.cpp).
    void writeLibrary(LibraryWrites::Write write, LibraryWrites::Failed failed = {},
                      std::function<void()> done = {}, std::optional<QJsonObject> kept = {});
    void libraryWaitingChanged();
    // A meeting row that could not be written: the recording goes on, unregistered.
    void meetingNotStored(const QUuid& id, const QString& failure);

    // live events (RecorderLive.cpp)
    void run(MadeTranscriber made, TrackKind track);
    void setTranscribers(std::map<TrackKind, std::shared_ptr<EventTask>> transcribers);
    void receive(const livetranscription::LiveTranscriptionEvent& event, TrackKind track, EventTask& task);
    bool advisesOnDevice(const livetranscription::LiveConnectionStatus& status, const EventTask& task) const;
    // Queues the segment's row for the next write of the transcript.
    void persist(const livetranscription::TranscriptSegment& segment, qint64 offsetMs);
    // Stores the queued rows and the echo marks not yet stored, in one write.
    void flushTranscript();
    void markGap(TrackKind track, double at, double length);
    void fallBackToLocal(TrackKind track);
    void recordLiveCost(const RecordingManifest& manifest,
                        const std::vector<std::shared_ptr<EventTask>>& tasks);

    // stop (RecorderStop.cpp)
    void finishTranscribers(std::chrono::milliseconds limit, std::function<void()> done);
    // Ends a finish that waits once every transcriber it waits for has ended.
    void checkFinished();
    void endFinish(bool inTime);
    // Writes the meeting's end; one that fails is owed and tried again (RecorderFaults.cpp).
    void storeEnd(const RecordingManifest& manifest, const QUuid& id, storage::Meeting::Status status,
                  EndFacts facts = {});
    // An end the library refused for another reason than another program's lock: said and owed.
    void endNotStored(const RecordingManifest& manifest, const QUuid& id, storage::Meeting::Status status,
                      const support::Error& error, EndFacts facts);
    void completeStop(const RecordingManifest& manifest, std::vector<std::shared_ptr<EventTask>> billed,
                      std::function<void()> done);
    // The short-recording rule: a recording that holds a typed title or notes goes to the trash,
    // any other is deleted with its files. Returns the notice that says which.
    QString dropShortRecording(const QUuid& id);
    bool removeMirrorFile(const std::optional<QString>& path);

    // resume window (RecorderResume.cpp)
    void openResumeWindow(const QUuid& meetingId);
    struct IdleWait {
        QDateTime deadline;
        std::function<void()> done;
        std::unique_ptr<support::TimerHandle> timer;
    };
    void pollIdle(const std::shared_ptr<IdleWait>& wait);
    // Saves a relabelled manifest (the recordings folder's save unless a test replaces it).
    void saveManifest(const RecordingManifest& manifest);
    void runAfterMeeting(const QUuid& meetingId);

    // health (RecorderHealth.cpp)
    // A hand-over the capture threads asked for; nothing while the main thread collects anyway.
    void levelsHandedOver();
    // Takes what the mailbox holds and comes back after levelInterval while a level moved.
    void collectLevels();
    void receive(const LevelMailbox::Waiting& level, TrackKind track);
    void receive(const audiocapture::MicrophoneStatus& status);
    void startTicker();
    void tick();

    // faults of the disk and the devices (RecorderFaults.cpp)
    void trackStored(TrackKind track, const std::optional<audiocapture::AudioCaptureError>& failure);
    void trackPresence(TrackKind track, std::optional<audiocapture::RecordingSession::Loss> loss);
    // A manifest save while recording failed (the session tries again), or it holds again.
    void manifestStored(const std::optional<audiocapture::AudioCaptureError>& failure);
    // Keeps what the stop could not store (the manifest, the meeting's end) for the next tries.
    // What is owed already stays owed.
    void owe(const RecordingManifest& manifest, const QUuid& meetingId, storage::Meeting::Status status,
             bool manifestOwed, bool endOwed, const support::Error& error, EndFacts facts = {});
    // An owed end is no longer the meeting's end: it records again, or it was thrown away.
    void forgetOwedEnd(const QUuid& meetingId);
    void scheduleOwedRetry();
    void retryOwed();
    void setUnsavedTracks(std::map<TrackKind, audiocapture::AudioCaptureError> tracks);
    void setLostTracks(std::map<TrackKind, audiocapture::RecordingSession::Loss> tracks);

    // the sessions left on disk at the start (RecorderRecovery.cpp)
    // Every session with its row: a row missing or still recording gets the session's end, from
    // its manifest and audio; a row that holds its end gives the manifest its state.
    void reconcileSessions();
    // One message that names every session folder the start cannot take, and why.
    void nameUnreadableSessions();
    void takeInFormerSessions(const QStringList& roots);
    // A message that says something is owed: it goes once nothing is.
    void addOwedNotice(const QString& text);
    // While recording on the in-memory library: where the recording goes.
    static QString inMemoryRecordingText();
    void recordInterrupted(const RecordingManifest& manifest);

    // library upkeep (RecorderUpkeep.cpp)
    void startRetentionTimer();
    void scheduleSave();
    void closeForTermination();

    // title and notes until they are stored (RecorderDrafts.cpp)
    struct Draft {
        QUuid meetingId;
        QUuid sessionId; // whose folder keeps it on disk
        std::optional<QString> title;
        QString notes;
        quint64 serial = 0; // which save this is
        bool onDisk = false;
        bool failed = false; // its last save failed: tried again
    };
    // Writes `draft` to the library; kept among the owed drafts until a write of it commits.
    void writeDraft(const Draft& draft);
    void draftStored(const QUuid& meetingId, quint64 serial, bool meetingFound);
    void draftFailed(const QUuid& meetingId, quint64 serial, const QString& failure);
    void scheduleDraftRetry();
    // Every owed draft not yet on disk goes beside its session ("draft.json", 0600), for the next
    // start should the process end before the library takes it.
    void keepDraftsOnDisk();
    // The drafts an earlier run left on disk, written to the library.
    void applyKeptDrafts();
    void forgetDrafts(const QUuid& meetingId);

    // library writes another program's lock held past the end (KeptWrites.cpp)
    // Each still owed goes beside its session ("writes.json", 0600) for the next start.
    void keepWritesOnDisk(std::vector<LibraryWrites::Kept> owed);
    // The writes an earlier run kept on disk, stored; each leaves its file once it committed.
    void applyKeptWrites();
    void keptWriteStored(const QUuid& sessionId, const QJsonObject& record);
    // Whether the session keeps the continuation of `meetingId` that a lock held back: the
    // library never saw that part begin.
    bool keepsResumeOf(const QUuid& sessionId, const QUuid& meetingId) const;
    // The library file this process opened was deleted or another file put in its place: what is
    // written now goes into a file no later start opens.
    bool libraryFileReplaced() const;
    bool recordingConsentConfirmed() const;

    RecordingStore store_;
    std::shared_ptr<storage::AppDatabase> database_;
    std::unique_ptr<LibraryWrites> writes_;
    MirrorWriter& mirror_;
    TranscriptionSettings& settings_;
    support::Clock& clock_;
    CaptureFactory capture_;
    std::shared_ptr<QSettings> defaults_;
    QTimeZone timeZone_;
    QString mirrorRoot_;

    Phase phase_;
    std::map<TrackKind, audiocapture::AudioLevel> levels_;
    std::set<TrackKind> silentTracks_;
    std::map<TrackKind, int> silentSeconds_;
    std::optional<MicrophoneNote> microphoneNote_;
    std::map<TrackKind, int> driftingTracks_;
    std::map<TrackKind, QString> trackFailures_;
    std::map<TrackKind, audiocapture::AudioCaptureError> unsavedTracks_;
    std::map<TrackKind, audiocapture::RecordingSession::Loss> lostTracks_;
    // What stops left unstored, oldest first, and the next try.
    struct OwedEnd {
        RecordingManifest manifest;
        QUuid meetingId;
        storage::Meeting::Status status = storage::Meeting::Status::finished;
        bool manifestOwed = false;
        bool endOwed = false;
        bool diskFull = false;
        QString reason;
        EndFacts facts;
        QString manifestReason; // why the manifest could not be saved
    };
    std::vector<OwedEnd> owedEnds_;
    QStringList owedNotices_;
    // Sessions this run recovered or registered from disk: no retention run deletes their audio.
    QList<QUuid> recoveredThisRun_;
    // Meetings whose end waits among the library writes (another program's lock), with how many.
    std::map<QUuid, int> endsWaiting_;
    std::unique_ptr<support::TimerHandle> owedTimer_;
    std::chrono::milliseconds owedPause_ = owedRetryFirst;
    std::vector<Draft> owedDrafts_;
    std::unique_ptr<support::TimerHandle> draftTimer_;
    std::chrono::milliseconds draftPause_ = owedRetryFirst;
    quint64 draftSerial_ = 0;
    QString draftNotice_; // the failed save's message while one is shown
    std::optional<QUuid> draftSessionID_; // the session the current meeting's draft is kept beside
    std::optional<QUuid> lastSessionID_;  // the latest session: its folder keeps owed writes
    std::map<QUuid, QList<QJsonObject>> keptWrites_; // per session, those not yet stored
    QString libraryFile_;                 // the library's file, when it is one
    std::optional<std::pair<quint64, quint64>> libraryIdentity_; // its device and inode when opened
    std::map<TrackKind, livetranscription::LiveConnectionStatus> liveStatus_;
    std::set<TrackKind> liveSetupFailures_;
    livetranscription::LiveTranscript transcript_;
    LiveTranscriptModel transcriptModel_;
    std::optional<TranscriptionProvider> liveProvider_;
    QStringList messages_;
    int recoveredCount_ = 0;
    std::optional<QString> retentionMessage_;
    std::unique_ptr<support::TimerHandle> retentionTimer_;
    std::optional<QUuid> lastFinishedMeetingID_;
    std::optional<QString> startError_;
    QDateTime now_;
    bool libraryInMemory_ = false;
    QString meetingTitle_;
    QString meetingNotes_;
    std::optional<QUuid> draftProjectId_;
    std::optional<QUuid> draftAreaId_;
    QList<QUuid> draftTagIDs_;
    std::optional<QUuid> currentMeetingID_;
    QList<storage::MeetingDocument::Line> previousLines_;
    std::optional<QString> previousSummary_;
    std::optional<QDateTime> continuedAt_;
    std::optional<storage::ResumeWindow> resumeWindow_;
    std::unique_ptr<support::TimerHandle> afterMeetingTask_;
    std::unique_ptr<support::TimerHandle> saveTask_;
    qint64 partOffsetMs_ = 0;
    // The speakers of the running part by "<track>|<label>", known to the writes wherever they run.
    struct SpeakerIDs {
        std::mutex mutex;
        QHash<QString, QUuid> ids;
    };
    std::shared_ptr<SpeakerIDs> speakerIDs_ = std::make_shared<SpeakerIDs>();
    QSet<QUuid> storedEchoIDs_;
    QSet<QString> gapMessages_;
    QString manifestNotice_; // the failed manifest save said while recording
    std::unique_ptr<CaptureSession> session_;
    std::map<TrackKind, std::shared_ptr<EventTask>> transcribers_;
    std::vector<std::shared_ptr<EventTask>> eventTasks_;
    TranscriberRouter router_;
    bool liveUsesZenth_ = false;
    QList<QUuid> liveChain_;
    std::shared_ptr<TrackOffsets> offsets_ = std::make_shared<TrackOffsets>();
    std::shared_ptr<LevelMailbox> levelMailbox_ = std::make_shared<LevelMailbox>();
    std::unique_ptr<support::TimerHandle> levelTimer_;
    // Live segment rows waiting for the next write, and its timer.
    // A final segment waiting for the next write; its speaker id stays empty until a write that can
    // reach the library finds or makes the speaker.
    struct PendingSegment {
        storage::Segment row;
        QString speakerLabel;
    };
    QList<PendingSegment> pendingSegments_;
    std::unique_ptr<support::TimerHandle> persistTask_;
    std::map<TrackKind, audiocapture::SilenceMonitor> silence_;
    std::unique_ptr<support::TimerHandle> ticker_;
    storage::MeetingDiagnostics::StartSource nextStartSource_ =
        storage::MeetingDiagnostics::StartSource::manual;
    storage::MeetingDiagnostics::EndSource nextEndSource_ = storage::MeetingDiagnostics::EndSource::manual;
    std::optional<QDateTime> detectedAt_;
    bool consentNoticeShown_ = false;
    std::optional<std::optional<storage::Meeting>> consentPendingStart_;
    bool liveUsesApple_ = false;
    // The 12 s notice timers of microphone switches.
    std::vector<std::unique_ptr<support::TimerHandle>> noticeTimers_;
    // The transcribers a stop (or a failed start) is waiting for.
    struct FinishRun {
        std::vector<std::shared_ptr<EventTask>> tasks;
        std::unique_ptr<support::TimerHandle> limit;
        std::function<void()> done;
    };
    std::unique_ptr<FinishRun> finishing_;
    QMetaObject::Connection quitConnection_;
};

} // namespace app
