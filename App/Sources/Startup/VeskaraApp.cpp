#include "App/Sources/Startup/VeskaraApp.h"

#include "App/Sources/Delivery/DeliverySetup.h"
#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Calendar/CalendarLookup.h"
#include "App/Sources/Remote/RemoteMCP.h"
#include "App/Sources/Startup/ConsentCopy.h"
#include "App/Sources/Dictionary/DictionaryShare.h"
#include "App/Sources/MainWindow/FileImport.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Permissions/PermissionCheck.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "App/Sources/Startup/AppFolders.h"
#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/UsageBackfill.h"
#include "App/Sources/Startup/Vocabulary.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "Intelligence/DefaultTemplate.h"
#include "Intelligence/SummaryExtractor.h"
#include "KeltoUI/Account/ZenthState.h"
#include "KeltoUI/Shell/AppLock.h"
#include "KeltoUI/Shell/AppShell.h"
#include "KeltoUI/Updater/AppUpdater.h"
#include "LiveTranscription/BeastSocketFactory.h"
#include "ZenthAccess/HalvorexAPI.h"
#include "ZenthAccess/ZenthDevice.h"
#include "Storage/Database/DefaultsMigration.h"
#include "Storage/Database/FillerFilter.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/APIKeys.h"
#include "Storage/Meetings/SpeakerTalk.h"
#include "ZenthAccess/HttpTransport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimeZone>
#include <utility>

Q_LOGGING_CATEGORY(lcStartup, "veskara.app")
// The time each start-up step takes: QT_LOGGING_RULES="veskara.startup.debug=true".
Q_LOGGING_CATEGORY(lcSteps, "veskara.startup", QtInfoMsg)

namespace app {

VeskaraApp::VeskaraApp(Options options, QObject* parent)
    : QObject(parent), defaults_(std::make_shared<QSettings>()),
      clock_(options.clock ? *options.clock : support::Clock::system()) {
    QElapsedTimer elapsed;
    elapsed.start();
    auto step = [&](int number) { qCDebug(lcSteps, "before step %d: %lld ms", number, elapsed.elapsed()); };
    step(1);
    // 1. The defaults an earlier release kept under its own domain, copied once.
    storage::DefaultsMigration::copyOnce(QString(storage::KeltoIDs::Legacy::veskara), *defaults_);
    step(2);
    // 2.-3. Brand and fonts: keltoui::startUp, run by main() before this object (the views need
    // them before any window exists).
    step(4);
    // 4. The app lock follows activation, sleep and the session's lock from now on.
    keltoui::AppLock::shared().start();
    step(5);
    // 5. Shell settings: a second start shows the main window; the process stays for the tray.
    keltoui::AppShell::hooks().reopenOpensSettings = false;
    keltoui::AppShell::hooks().keepAliveReason = QStringLiteral("erkennt Meetings");
    step(6);
    // 6. What a killed earlier run left in the private temporary folder (what an earlier version
    // recorded there is taken in by the recorder).
    AppFolders::removeTemporaryLeftovers();
    step(7);
    // 7. The user's own filler words.
    storage::FillerFilter::setCustomWords(defaults_->value(QStringLiteral("fillerWords")).toStringList());
    step(8);
    // 8.-9. The library, or an in-memory database when the file cannot be opened.
    const QString file = options.databaseFile.isEmpty() ? AppFolders::databaseFile() : options.databaseFile;
    model_ = std::make_unique<AppModel>(file, clock_);
    database_ = model_->database();
    step(10);
    // 10. The Markdown mirror writer.
    markdownRoot_ = AppFolders::markdownDirectory();
    mirror_ = std::make_unique<MirrorWriter>(database_, storage::MarkdownMirror(markdownRoot_), clock_);
    step(11);
    // 11.-13. API keys (their preload starts with the settings), the account session, the
    // transcription settings.
    const storage::APIKeys keys(QString(storage::KeltoIDs::veskara),
                                QString(storage::APIKeys::sharedService));
    zenth_ = std::make_unique<keltoui::ZenthState>();
    settings_ = std::make_unique<TranscriptionSettings>(keys, defaults_,
                                                        keltoui::ZenthState::sharedDefaults(), *zenth_);
    step(14);
    // 14. The library model and its observations, read on a worker thread: the main window's first
    // frame waits for none of the lists, which grow with the library.
    library_ = std::make_unique<LibraryModel>(database_, clock_, nullptr, LibraryModel::Reads::inBackground);
    step(15);
    // 15. The recordings folder, owner-only.
    store_ = std::make_unique<audiocapture::RecordingStore>(AppFolders::recordingsRoot());
    try {
        store_->tightenPermissions();
    } catch (const support::Error&) {
        // The folder does not exist yet; the first recording creates it 0700.
    }
    step(16);
    // 16. The general settings area for the shell's settings command.
    keltoui::AppShell::hooks().showGeneralSettings = [defaults = defaults_] {
        defaults->setValue(QStringLiteral("settingsPane"), QStringLiteral("general"));
    };
    step(17);
    // 17. The text input guard: installed by main() with the views.
    //
    // Steps of subsystems still to come, each added here in its place when it exists:
    step(18);
    // 18. Speaker separation, over the real recordings folder and the library.
    separation_ = std::make_unique<SpeakerSeparation>(database_, *store_, *mirror_, *settings_, clock_);
    step(19);
    // 19. Voice recognition: its two settings and the profile summary; the on-device engine and the
    // sound server are first reached when a meeting's voices are needed.
    VoiceRecognition::Services voiceServices;
    voiceServices.clock = &clock_;
    voiceServices.defaults = defaults_;
    voices_ = std::make_unique<VoiceRecognition>(database_, *store_, voiceServices);
    step(20);
    // 20. The summary runner, over the summary service of the meeting intelligence.
    summaries_ = std::make_unique<Summaries>(database_, *mirror_, *settings_,
                                             Summaries::summaryService(database_, clock_), clock_);
    step(21);
    // 21. The delivery centre. On the in-memory fallback its queue stays still: the meetings it
    // names are in the library file, and here every waiting delivery would fail for good.
    delivery_ = DeliverySetup::make(database_, *settings_, AppFolders::dataDirectory(), !model_->usesFallback(),
                                    clock_);
    step(22);
    // 22. A meeting's first summary goes to the delivery targets that take it. The centre writes
    // the queue before this returns; should the process end between the summary's commit and
    // that write, the meeting is not delivered by itself ("An Integrationen senden" still is).
    summaries_->onFirstSummary = [this](const QUuid& meetingId, const std::optional<QUuid>& templateId) {
        QList<QUuid> chain;
        try {
            chain = database_->dictionaryChain(meetingId);
        } catch (const std::exception&) {
            // Without its filing the meeting goes only to targets without an area filter.
        }
        delivery_->meetingSummarized(meetingId, templateId, chain);
    };
    step(23);
    // 23. Remote MCP access from its stored settings: the relay runs while sharing is on.
    {
        RemoteMCP::Services remote;
        remote.credential = [zenth = zenth_.get()] { return zenth->zenthCredential(); };
        remote.device = zenthaccess::ZenthDevice::shared();
        remote.sockets = std::make_shared<livetranscription::BeastSocketFactory>(clock_);
        remote.send = zenthaccess::NetworkTransport::shared().sender();
        remote.clock = &clock_;
        remote.readsLibrary = !model_->usesFallback();
        remote_ = std::make_unique<RemoteMCP>(file, zenthaccess::HalvorexAPI::base(), std::move(remote));
        remote_->update();
    }
    step(24);
    // 24. The recognition context of live and after-meeting transcription.
    settings_->setVocabulary([database = database_](const QList<QUuid>& chain, const QStringList& names) {
        return Vocabulary::terms(*database, chain, names);
    });
    step(25);
    // 25. The built-in summary template, when the library lacks it, written on a thread of its own:
    // a library another program keeps locked delays it there, not the first window. An error
    // leaves it out until the next start.
    templateWrite_ = std::thread([database = database_] {
        try {
            database->ensureTemplate(intelligence::DefaultTemplate::summaryTemplate());
        } catch (const support::Error& error) {
            qCWarning(lcSteps, "default template not stored: %s", error.what());
        }
    });
    step(26);
    // 26. Estimated usage of meetings from before the ledger, once; 28. notes tasks derived again,
    // then items of older summaries: startHousekeeping(), once the main window is on screen.
    step(27);
    // 27. The dictionary shared with the sibling dictation application; none when its file cannot
    // be opened.
    dictionaryShare_ = DictionaryShare::open(database_, defaults_, storage::SharedDictionary::defaultURL(), clock_);
    if (dictionaryShare_) dictionaryShare_->setMirror(mirror_.get());
    step(29);
    // 29. The separation hooks: the end of every full run, failed or not, goes through voice
    // recognition's own-voice step, which always ends, on to the automatic summary. A room pass the
    // user started goes through the same step.
    separation_->onFinished = [this](const QUuid& meetingId) {
        voices_->afterSeparation(meetingId, [this, meetingId] {
            if (recorder_ && recorder_->summaries) recorder_->summaries->runAfterMeeting(meetingId);
        });
    };
    // A new pass over the room's voices changes the speakers a stored summary names.
    separation_->onRoomFinished = [this](const QUuid& meetingId) {
        voices_->afterSeparation(meetingId, [summaries = summaries_.get(), meetingId] {
            summaries->speakersChanged(meetingId);
        });
    };
    step(30);
    // 30. The calendar lookup over the desktop's calendars, the ICS links and the Microsoft 365 sign-in
    // kept in the keychain, for the recorder (31), the file import (37) and the live page's briefing.
    {
        CalendarLookup::Services calendarServices;
        calendarServices.defaults = defaults_;
        calendarServices.links = std::make_unique<CalendarLinks>(
            storage::KeychainStore(QString(storage::KeltoIDs::veskara)),
            zenthaccess::NetworkTransport::shared().sender(), clock_);
        MicrosoftCalendar::Services microsoft;
        microsoft.send = zenthaccess::NetworkTransport::shared().sender();
        microsoft.clock = &clock_;
        calendarServices.microsoft = std::make_unique<MicrosoftCalendar>(std::move(microsoft));
        calendarServices.desktop = std::make_unique<DesktopCalendars>(clock_);
        calendar_ = std::make_unique<CalendarLookup>(std::move(calendarServices));
    }
    step(31);
    // 31. The recording controller. On the fallback it records into the recordings folder too,
    // where the next start that opens the library registers what it finds; until then it neither
    // registers interrupted sessions nor purges audio against a library that cannot hold them.
    RecorderController::Environment environment;
    environment.clock = &clock_;
    environment.defaults = defaults_;
    environment.mirrorRoot = markdownRoot_;
    environment.capture = std::move(options.capture);
    environment.libraryInMemory = model_->usesFallback();
    environment.formerRecordingRoots = {AppFolders::formerFallbackRecordings()};
    // Its launch purge reads every meeting: in startHousekeeping(), once the window is on screen.
    environment.purgeAtLaunch = false;
    const audiocapture::RecordingStore& recorderStore = *store_;
    recorder_ =
        std::make_unique<RecorderController>(recorderStore, database_, *mirror_, *settings_, environment);
    // On the fallback the recordings are temporary and the library in memory: nothing to separate.
    if (!model_->usesFallback()) recorder_->separation = separation_.get();
    // Without separation the end of a recording leads straight to the automatic summary.
    recorder_->summaries = summaries_.get();
    recorder_->calendar = calendar_.get();
    // The consent announcement is copied at the start of a new meeting when both switches say so.
    consentCopy_ = std::make_unique<ConsentCopy>(defaults_);
    recorder_->consentAnnouncement = consentCopy_.get();
    // The permission check the setup and the live page read: its meeting-audio row waits for a
    // recording to hear the meeting app, so it is asked again as soon as one first does.
    permissions_ = std::make_unique<PermissionCheck>();
    connect(recorder_.get(), &RecorderController::meetingAudioConfirmed, permissions_.get(),
            &PermissionCheck::refresh);
    step(32);
    // 32. Quitting stops and stores a running recording first, then closes its resume window.
    keltoui::AppShell::hooks().beforeQuit = [recorder = recorder_.get()](keltoui::AppShell::Action done) {
        recorder->stop([recorder, done] {
            recorder->closeResumeWindow(true);
            done();
        });
    };
    step(33);
    // 33.-34. The sync controller, its first-sync hook and the observation of synchronised
    // changes; on the fallback it keeps sync off.
    sync_ = SyncSetup::make(*zenth_, model_->fileDatabase(), model_->databasePath(), [recorder = recorder_.get()] {
        return recorder->phaseKind() == RecorderController::PhaseKind::recording;
    });
    step(35);
    // 35. Links the desktop hands over go to the account session (sign-in links); a taken link
    // brings the settings forward on the account area.
    keltoui::AppShell::hooks().onOpenURL = [zenth = zenth_.get(), defaults = defaults_](const QUrl& url) {
        if (!zenth->handle(url)) return;
        defaults->setValue(QStringLiteral("settingsPane"), QStringLiteral("account"));
        keltoui::AppShell::openSettings(true);
    };
    step(36);
    // 36. Transcript comparison: built by main() with the library views, which own its type.
    step(37);
    // 37. The file import.
    fileImport_ = std::make_unique<FileImport>(database_, recorderStore, *mirror_, *settings_,
                                               model_->usesFallback() ? nullptr : separation_.get(), clock_);
    fileImport_->library = library_.get();
    fileImport_->calendar = calendar_.get();
    step(38);
    // 38. The attachment mirror (the sync client only in builds with attachment sync).
    sync_.startAttachments(model_->fileDatabase(), AppFolders::attachmentsRoot(), clock_);
    // 39. The meeting chats: made by main() with the views, over the library and the settings.
    step(40);
    // 40. The meeting watcher over the recorder: who records from the microphone, every 2 s; no
    // polling under tests.
    {
        MeetingWatcher::Environment environment;
        environment.clock = &clock_;
        environment.defaults = defaults_;
        environment.polls = !keltoui::AppShell::isTestRun();
        watcher_ = std::make_unique<MeetingWatcher>(*recorder_, std::move(environment));
    }
    step(41);
    // 41. The update checker: the account session, the application id, the busy probe "a meeting
    // is being recorded"; not started under tests.
    updater_ = std::make_unique<keltoui::AppUpdater>(
        *zenth_, QStringLiteral("veskara"), [recorder = recorder_.get()] {
            return recorder->phaseKind() == RecorderController::PhaseKind::recording;
        });
    if (!keltoui::AppShell::isTestRun()) updater_->start();
    step(42);
    // 42. The trash and its hourly purge: built by main() with the library views.
    step(43);
    // 43. The recording overlay: made last, by main(), once the views exist.
    step(44);
    qCInfo(lcStartup, "started%s", model_->usesFallback() ? " on the in-memory library" : "");
}

VeskaraApp::~VeskaraApp() {
    // Quitting waits only for the back-fills' current short write.
    stopHousekeeping_->store(true);
    waitForHousekeeping();
    waitForTemplate();
}

void VeskaraApp::waitForTemplate() {
    if (templateWrite_.joinable()) templateWrite_.join();
}

void VeskaraApp::startHousekeeping() {
    if (!std::exchange(launchPurgeDone_, true)) recorder_->purgeExpiredAudio(clock_.now());
    // Never on the fallback, whose empty library would set the one-time flag for the real one.
    if (model_->usesFallback() || housekeeping_.joinable()) return;
    const bool usage = UsageBackfill::needed(*defaults_);
    QPointer<VeskaraApp> self(this);
    housekeeping_ = std::thread([database = database_, usage, self, stopFlag = stopHousekeeping_] {
        const auto stop = [stopFlag] { return stopFlag->load(); };
        if (usage && UsageBackfill::fill(*database, stop)) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
                if (self) UsageBackfill::markDone(*self->defaults_);
            });
        }
        try {
            database->backfillNotesTasks(stop);
        } catch (const support::Error&) {
            // Dropped: the tasks stay as they were.
        }
        if (!stop()) backfillSummaryItems(*database, QTimeZone::systemTimeZone(), stop);
        try {
            storage::SpeakerTalk::countPending(database->writer(), stop);
        } catch (const support::Error&) {
            // Dropped: the meetings left are read from their transcript and counted next start.
        }
    });
}

void VeskaraApp::backfillSummaryItems(storage::AppDatabase& database, const QTimeZone& zone,
                                      const std::function<bool()>& stop) {
    QList<storage::Meeting> meetings;
    try {
        meetings = database.summariesWithoutTasks(zone);
    } catch (const support::Error&) {
        return;
    }
    for (const storage::Meeting& meeting : meetings) {
        if (stop && stop()) return;
        if (!meeting.summaryMarkdown) continue;
        try {
            database.replaceScannedSummaryItems(
                intelligence::SummaryExtractor::extract(*meeting.summaryMarkdown, meeting.startedAt, zone),
                meeting, zone);
        } catch (const support::Error&) {
            // Dropped for this meeting; the next one follows.
        }
    }
}

void VeskaraApp::waitForHousekeeping() {
    if (housekeeping_.joinable()) housekeeping_.join();
}

} // namespace app
