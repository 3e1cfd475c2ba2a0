#pragma once

#include "App/Sources/Startup/SyncSetup.h"

#include "App/Sources/MeetingWatcher/MeetingWatcher.h"
#include "App/Sources/Recorder/CaptureSession.h"
#include "App/Sources/Recorder/LaterServices.h"
#include "AudioCapture/RecordingStore.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QObject>
#include <QSettings>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace keltoui {
class AppUpdater;
class ZenthState;
} // namespace keltoui

namespace delivery {
class DeliveryCenter;
}

namespace app {

class AppModel;
class CalendarLookup;
class ConsentCopy;
class DictionaryShare;
class FileImport;
class LibraryModel;
class MirrorWriter;
class PermissionCheck;
class RecorderController;
class SpeakerSeparation;
class Summaries;
class RemoteMCP;
class TranscriptionSettings;
class VoiceRecognition;

// The one place where the application's long-lived objects are built: each once, in a fixed order
// (the numbered steps of the constructor), handed what it needs as constructor arguments and
// connected through hooks. Nothing is torn down before the process ends; the shell's before-quit
// hook is the only shutdown step. Main thread.
class VeskaraApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The library file; the data folder's when empty.
        QString databaseFile;
        // Hourly upkeep and other background work; off under tests that drive time themselves.
        support::Clock* clock = nullptr;
        // The recorder's capture sessions; none: PulseAudio's.
        CaptureFactory capture = {};
    };

    explicit VeskaraApp(Options options, QObject* parent = nullptr);
    VeskaraApp() : VeskaraApp(Options{}) {}
    ~VeskaraApp() override;

    AppModel& model() const { return *model_; }
    const std::shared_ptr<storage::AppDatabase>& database() const { return database_; }
    MirrorWriter& mirror() const { return *mirror_; }
    TranscriptionSettings& settings() const { return *settings_; }
    keltoui::ZenthState& zenth() const { return *zenth_; }
    LibraryModel& library() const { return *library_; }
    RecorderController& recorder() const { return *recorder_; }
    // What a recording needs of the desktop; checked again when a recording first hears the meeting app.
    PermissionCheck& permissions() const { return *permissions_; }
    FileImport& fileImport() const { return *fileImport_; }
    MeetingWatcher& watcher() const { return *watcher_; }
    CalendarLookup& calendar() const { return *calendar_; }
    const audiocapture::RecordingStore& store() const { return *store_; }
    SpeakerSeparation& separation() const { return *separation_; }
    Summaries& summaries() const { return *summaries_; }
    RemoteMCP& remote() const { return *remote_; }
    keltoui::SyncController& sync() const { return *sync_.controller; }
    meetingsync::AttachmentFiles& attachments() const { return *sync_.attachments; }
    keltoui::AppUpdater& updater() const { return *updater_; }
    VoiceRecognition& voices() const { return *voices_; }
    delivery::DeliveryCenter& delivery() const { return *delivery_; }
    // Nothing when the shared dictionary file cannot be opened.
    DictionaryShare* dictionaryShare() const { return dictionaryShare_.get(); }

    // Launch housekeeping that reads the whole library (the usage back-fill once, the notes tasks of
    // meetings changed since the last pass, then the summaries without tasks) runs on a thread of
    // its own, in that order, so that
    // the main window does not wait for it; its commits reach the views through the observations.
    // Skipped on the in-memory fallback; runs once. Before it, on this thread and also on the
    // fallback, the recording controller's launch purge of expired audio and content. The start-up
    // calls it once the main window is on screen: a long write of it would otherwise hold up the writes of the start (the library has
    // one writer).
    void startHousekeeping();
    // Waits for the end of a running pass. Destroying the application does not: the pass stops at
    // its next short write, and the next start goes on with what was left.
    void waitForHousekeeping();
    // Waits until the built-in template is stored (or its write has failed).
    void waitForTemplate();
    // The tasks and decisions of every summary that has neither (summaries older than their
    // extraction), read from its text with the meeting's start and `zone`. A meeting that fails
    // is left as it was; the next one follows. `stop` is asked before each meeting. Any thread.
    static void backfillSummaryItems(storage::AppDatabase& database, const QTimeZone& zone,
                                     const std::function<bool()>& stop = {});

private:
    std::shared_ptr<QSettings> defaults_;
    support::Clock& clock_;
    std::unique_ptr<AppModel> model_;
    std::shared_ptr<storage::AppDatabase> database_;
    std::unique_ptr<MirrorWriter> mirror_;
    std::unique_ptr<keltoui::ZenthState> zenth_;
    std::unique_ptr<TranscriptionSettings> settings_;
    std::unique_ptr<LibraryModel> library_;
    std::unique_ptr<audiocapture::RecordingStore> store_;
    std::unique_ptr<SpeakerSeparation> separation_;
    std::unique_ptr<VoiceRecognition> voices_;
    std::unique_ptr<Summaries> summaries_;
    std::unique_ptr<delivery::DeliveryCenter> delivery_;
    std::unique_ptr<RemoteMCP> remote_;
    std::unique_ptr<DictionaryShare> dictionaryShare_;
    std::unique_ptr<CalendarLookup> calendar_;
    std::unique_ptr<ConsentCopy> consentCopy_;
    std::unique_ptr<RecorderController> recorder_;
    std::unique_ptr<PermissionCheck> permissions_;
    SyncSetup sync_;
    std::unique_ptr<FileImport> fileImport_;
    std::unique_ptr<MeetingWatcher> watcher_;
    std::unique_ptr<keltoui::AppUpdater> updater_;
    bool launchPurgeDone_ = false;
    std::thread housekeeping_;
    // Stores the built-in summary template off the main thread.
    std::thread templateWrite_;
    std::shared_ptr<std::atomic<bool>> stopHousekeeping_ = std::make_shared<std::atomic<bool>>(false);
    QString markdownRoot_;
};

} // namespace app
