#include "App/Sources/AfterMeeting/AfterMeetingServices.h"
#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/MeetingAttachments.h"
#include "App/Sources/Attachments/SyncedAttachmentFiles.h"
#include "App/Sources/Attachments/MeetingChats.h"
#include "App/Sources/Startup/AppFolders.h"
#include "Intelligence/BriefingDigest.h"
#include "Support/PrivateTemporaryFolder.h"
#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Shell/DesktopEntry.h"
#include "App/Sources/Shell/KeltoAppDelegate.h"
#include "App/Sources/Dictionary/WordCorrection.h"
#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/MeetingSections/MeetingSectionsServices.h"
#include "App/Sources/MeetingNotes/MeetingNotesServices.h"
#include "App/Sources/History/HistoryServices.h"
#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/SpeakerAssignment/SeparationAdapter.h"
#include "App/Sources/SpeakerAssignment/SpeakerServices.h"
#include "App/Sources/SpeakerAssignment/VoiceAdapter.h"
#include "App/Sources/LibraryViews/TranscriptComparison.h"
#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/Shell/LinkChannel.h"
#include "App/Sources/Shell/WindowDrawing.h"
#include "App/Sources/Shell/PoolAtExit.h"
#include "App/Sources/LivePage/DetectionPrompt.h"
#include "App/Sources/MenuBar/MenuBarIcon.h"
#include "App/Sources/MenuBar/MenuPanelState.h"
#include "App/Sources/LivePage/IndicatorBoard.h"
#include "App/Sources/LivePage/LiveContext.h"
#include "App/Sources/LivePage/RecordingOverlay.h"
#include "App/Sources/MainWindow/FileImport.h"
#include "App/Sources/MainWindow/HotKey.h"
#include "App/Sources/MainWindow/ModulePreload.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "App/Sources/Startup/AfterFirstScreen.h"
#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/StartupMarks.h"
#include "App/Sources/Remote/RemoteMCP.h"
#include "App/Sources/Permissions/PermissionCheck.h"
#include "App/Sources/Startup/VeskaraApp.h"
#include "App/Sources/Calendar/CalendarLookup.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "App/Sources/MainWindow/AppWindows.h"
#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "App/Sources/Startup/Services.h"
#include "App/Sources/Settings/SettingsView.h"
#include "App/Sources/Sidebar/SidebarView.h"
#include "App/Sources/People/PeopleServices.h"
#include "KeltoUI/Account/ZenthState.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/Sync/EmergencyCodeExport.h"
#include "KeltoUI/Design/Fonts.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Shell/MenuBarPanel.h"
#include "KeltoUI/Design/Palette.h"
#include "KeltoUI/Settings/APIKeyFieldState.h"
#include "KeltoUI/Settings/SettingsPanes.h"
#include "KeltoUI/Settings/PasteBounds.h"
#include "KeltoUI/Settings/TextInputGuard.h"
#include "KeltoUI/Settings/TextMenu.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/AppLock.h"
#include "KeltoUI/Shell/AppShell.h"
#include "KeltoUI/Shell/IndicatorSpace.h"
#include "KeltoUI/Design/Tokens.h"
#include "KeltoUI/Updater/AppUpdater.h"
#include "Storage/Database/AppSettings.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/People/DateScanner.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QApplication>
#include <QFontInfo>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QQmlExtensionPlugin>
#include <QSystemTrayIcon>
#include <QPointer>
#include <QQuickWindow>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LivePagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingSectionsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AfterMeetingPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_DictionaryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_HistoryPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_IntegrationSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SettingsPanesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AttachmentsPlugin)

namespace {

constexpr auto relaunchedArgument = "--relaunched";

// Another instance runs: it comes forward, this one ends. A relaunched instance waits for the one
// before it to leave the name.
bool claimOrHandOver(app::LinkChannel& channel, bool relaunched) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return true; // no session bus: nothing to share the name with
    for (int attempt = 0; attempt < (relaunched ? 100 : 1); ++attempt) {
        if (channel.claim()) return true;
        if (relaunched) QThread::msleep(100);
    }
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QString(app::LinkChannel::serviceName), QString(app::LinkChannel::objectPath),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    bus.call(activate, QDBus::Block, 2000);
    return false;
}

// The overlay's indicator list is the one shared with the sibling applications.
class SharedIndicatorBoard : public livepage::IndicatorBoard {
public:
    QList<QRectF> otherFrames() override { return keltoui::IndicatorSpace::others(); }
    void publish(const std::optional<QRectF>& frame) override { keltoui::IndicatorSpace::publish(frame); }
    void observe(std::function<void()> handler) override {
        keltoui::IndicatorSpace::observe(std::move(handler));
    }
};

livepage::LibraryLink::Selection linkSelection(const std::optional<app::LibraryModel::Selection>& selection) {
    if (!selection) return {};
    return {livepage::LibraryLink::Page(int(selection->page) + 1), selection->meeting};
}

std::optional<app::LibraryModel::Selection>
librarySelection(const livepage::LibraryLink::Selection& selection) {
    if (selection.page == livepage::LibraryLink::Page::none) return std::nullopt;
    return app::LibraryModel::Selection{app::LibraryModel::Page(int(selection.page) - 1), selection.meeting};
}

// VESKARA_REPORT_FRAMES: once a second, the frames every Qt Quick window has drawn so far
// ("frames N" on standard error), for the recording benchmark.
void reportFrames(QObject* context) {
    auto frames = std::make_shared<std::atomic<qint64>>(0);
    auto counted = std::make_shared<QList<QPointer<QQuickWindow>>>();
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [frames, counted] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (!quick || counted->contains(quick)) continue;
            counted->append(quick);
            // The render thread may draw: counted where the frame is swapped.
            QObject::connect(quick, &QQuickWindow::frameSwapped, quick, [frames] { ++*frames; }, Qt::DirectConnection);
        }
        std::fprintf(stderr, "frames %lld\n", static_cast<long long>(frames->load()));
        std::fflush(stderr);
    });
    timer->start(1000);
}

} // namespace

int main(int argc, char** argv) {
    app::StartupMarks::mark("main");
    app::WindowDrawing drawing;
    QApplication app(argc, argv);
    drawing.settle();
    app::PoolAtExit poolAtExit;
    app::StartupMarks::mark("application");
    storage::AppSettings::setUp();
    QTextStream err(stderr);
    // The desktop starts this program with the links of its scheme (sign-in links among them).
    app::DesktopEntry::install(QCoreApplication::applicationFilePath());
    const QStringList arguments = app.arguments().mid(1);
    const QList<QUrl> links = app::LinkChannel::links(arguments);
    if (!links.isEmpty()) {
        if (app::LinkChannel::forward(QDBusConnection::sessionBus(), links)) return 0;
        err << "Der Link kann nur an ein laufendes veskara übergeben werden." << Qt::endl;
        return 1;
    }
    app::LinkChannel channel(QDBusConnection::sessionBus());
    if (!claimOrHandOver(channel, arguments.contains(QLatin1String(relaunchedArgument)))) return 0;
    // Qt's plugins for the first screen open beside what follows, before the engine asks for them.
    const app::ModulePreload viewModules(app::ModulePreload::firstScreen());

    // Views first: brand, language, fonts and appearance, and the guard of every text input.
    keltoui::startUp(keltoui::Brand::veskara());
    keltoui::TextInputGuard::install();
    // A paste is cut to its input's bound before it arrives, and the cut is said.
    keltoui::PasteBounds::install();
    // Selectable text gets its context menu, with the term correction on top; the correction and
    // its command read the selection of the text item itself.
    keltoui::TextMenu::install();
    keltoui::TextMenu::setLeadingAction(QCoreApplication::translate("WordCorrection", "Begriff korrigieren …"),
                                        QStringLiteral("character.book.closed"),
                                        [](const QString& selection) { app::WordCorrection::shared().open(selection); });
    app::WordCorrection::shared().setSelectionSource([] { return keltoui::TextMenu::selectedText(); });
    app::KeltoAppDelegate::Options options;
    options.lock = &keltoui::AppLock::shared();
    app::KeltoAppDelegate delegate(app, options);
    delegate.follow(&channel);

    // The running build, for the update checker.
    QCoreApplication::setApplicationVersion(QStringLiteral(VESKARA_VERSION));
    QCoreApplication::instance()->setProperty("buildVersion", QStringLiteral("%1").arg(VESKARA_BUILD));
    keltoui::IndicatorSpace::setIdentifier(QString(storage::KeltoIDs::veskara));

    // Every long-lived object, in its order.
    app::StartupMarks::mark("views");
    // Reads of every meeting the first screen does not show wait until the window shows its first
    // rows: on a large library they would hold up the window's start beside them.
    app::AfterFirstScreen::hold();
    // The first screen's views are read beside the objects below.
    auto windowEngine = std::make_unique<app::WindowEngine>();
    windowEngine->importModules(app::ModulePreload::firstScreen());
    windowEngine->prepare({QStringLiteral("MainWindow.qml"), QStringLiteral("ReadyView.qml"),
                           QStringLiteral("LivePage/RecordingView.qml")});
    app::VeskaraApp veskara;
    app::StartupMarks::mark("objects");
    keltoui::APIKeyFieldState::useKeys(veskara.settings().keys());
    veskara.model().relaunch = [] {
        keltoui::relaunchApplication({}, {QString::fromLatin1(relaunchedArgument)});
    };
    veskara.model().quitApplication = [] { keltoui::AppShell::quit(); };

    // What the pages read outlives their windows: the trash (its hourly purge included), the
    // transcript comparison, the main window's undo history, the live side's links.
    QUndoStack undoStack;
    app::Trash trash(veskara.database(), veskara.store(), &veskara.mirror(),
                     [&veskara](const QUuid& meeting) { veskara.attachments().meetingDeleted(meeting); });
    app::TranscriptComparison comparison(veskara.database(), veskara.store(), &veskara.settings());
    livepage::MeetingPilot pilot;
    livepage::LibraryLink libraryLink;
    livepage::PermissionState permissions;

    app::SidebarView sidebar(veskara.library(), &veskara.recorder(), &trash);
    sidebar.merge = [&veskara](const QUuid& source, const QUuid& into) { veskara.recorder().merge(source, into); };
    sidebar.generalRetention = [&veskara] { return veskara.settings().contentRetentionDays(); };
    sidebar.purgeExpired = [&veskara](const QDateTime& now) { veskara.recorder().purgeExpiredAudio(now); };
    app::AppWindows windows(veskara, std::move(windowEngine));
    app::Services& services = app::Services::shared();
    services.model = &veskara.model();
    services.library = &veskara.library();
    services.recorder = &veskara.recorder();
    services.settings = &veskara.settings();
    services.mirror = &veskara.mirror();
    services.fileImport = &veskara.fileImport();
    services.hotKey = &app::HotKeyController::shared();
    services.sidebar = &sidebar;
    services.lock = &keltoui::AppLock::shared();
    services.windows = &windows;
    services.updater = &veskara.updater();
    services.zenth = &veskara.zenth();
    services.voices = &veskara.voices();
    services.calendar = &veskara.calendar();
    services.remote = &veskara.remote();
    services.wordCorrection = &app::WordCorrection::shared();
    services.watcher = &veskara.watcher();
    services.sync = &veskara.sync();
    // Another device signed out of the account: the remaining devices get a new sync key.
    QObject::connect(&veskara.zenth(), &keltoui::ZenthState::otherDeviceSignedOut, &veskara.sync(),
                     &keltoui::SyncController::deviceSignedOut);
    // The emergency-code page is saved where the user chooses.
    keltoui::EmergencyCodeExport::setSaveDialog([](const QString& name) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(nullptr, QString(), folder + u'/' + name, QStringLiteral("PDF (*.pdf)"));
    });

    // The settings panes: every section in its place, then the search entries of their rows.
    integrationsettings::IntegrationServices::install({&veskara.delivery(), &veskara.library()});
    app::SettingsView::registerSections(keltoui::SettingsPanes::shared());

    // The library views.
    app::LibraryServices& libraryServices = app::LibraryServices::shared();
    libraryServices.setDatabase(veskara.database());
    libraryServices.setUndoStack(&undoStack);
    libraryServices.setRecorder(&veskara.recorder());
    libraryServices.setComparison(&comparison);
    libraryServices.setTrash(&trash);
    QObject::connect(&libraryServices, &app::LibraryServices::openMeetingRequested, &veskara.library(),
                     [&](const QUuid& id) {
                         veskara.library().setSelection(
                             app::LibraryModel::Selection{app::LibraryModel::Page::meeting, id});
                     });
    app::Pages::add(QStringLiteral("tasks"),
                    QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LibraryViews/TasksPage.qml")));
    app::Pages::add(QStringLiteral("trash"),
                    QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LibraryViews/TrashPage.qml")));
    // The page of a stored meeting.
    app::MeetingPageServices::install(
        {veskara.database(), &veskara.mirror(), &support::Clock::system(), &veskara.summaries(),
         &veskara.separation(), &veskara.settings(), &veskara.library(), &veskara.delivery(),
         &veskara.remote()});
    // Its after-meeting flow: the summary runner, the separation's states and its retry.
    {
        app::AfterMeetingServices& flow = app::AfterMeetingServices::shared();
        flow.setSummaries(&veskara.summaries());
        app::SpeakerSeparation* separation = &veskara.separation();
        flow.separationState = [separation](const QUuid& id) -> std::optional<app::SeparationState> {
            const auto state = separation->state(id);
            if (!state) return std::nullopt;
            using Kind = app::SpeakerSeparation::State::Kind;
            const auto kind = state->kind == Kind::running  ? app::SeparationState::Kind::running
                              : state->kind == Kind::failed ? app::SeparationState::Kind::failed
                                                            : app::SeparationState::Kind::done;
            return app::SeparationState{kind, state->text};
        };
        flow.runSeparation = [separation](const QUuid& id, batchtranscription::BatchProvider provider) {
            separation->run(id, provider, std::nullopt, false);
        };
        QObject::connect(separation, &app::SpeakerSeparation::stateChanged, &flow,
                         &app::AfterMeetingServices::changed);
        flow.contacts = [library = &veskara.library()] { return library->contacts(); };
        QObject::connect(&veskara.library(), &app::LibraryModel::peopleChanged, &flow,
                         &app::AfterMeetingServices::contactsChanged);
    }
    // Its tasks, participants and quality sections.
    app::MeetingSectionsServices::install(
        {veskara.database(), &veskara.library(), &undoStack, &support::Clock::system()});
    // The meeting organiser and the notes editor of both meeting pages (the live one files the
    // recorder's draft).
    meetingnotes::MeetingNotesServices::install({veskara.database(), &veskara.library(), &veskara.recorder()});
    app::Pages::add(QStringLiteral("meeting"), QUrl(QStringLiteral("qrc:/qt/qml/Veskara/MeetingPageHost.qml")));
    // The history page.
    app::HistoryServices::install({&veskara.library(), &support::Clock::system()});
    app::Pages::add(QStringLiteral("history"), QUrl(QStringLiteral("qrc:/qt/qml/Veskara/History/HistoryView.qml")));
    // The people views.
    app::PeopleServices::install({&veskara.library(), &veskara.voices(), &support::Clock::system()});
    app::Pages::add(QStringLiteral("people"), QUrl(QStringLiteral("qrc:/qt/qml/Veskara/People/PeopleView.qml")));
    // The speaker views of a stored meeting.
    speakerassignment::SeparationAdapter separationForViews(veskara.separation(), veskara.settings());
    speakerassignment::VoiceAdapter voicesForViews(veskara.voices());
    {
        speakerassignment::SpeakerServices speakers;
        speakers.database = veskara.database();
        speakers.separation = &separationForViews;
        speakers.voices = &voicesForViews;
        speakers.suggestNames = speakerassignment::suggesterOfIntelligence();
        speakers.speakersChanged = [&summaries = veskara.summaries()](const QUuid& id) { summaries.speakersChanged(id); };
        speakers.scheduleMirror = [&mirror = veskara.mirror()](const QUuid& id, std::chrono::milliseconds after) {
            mirror.schedule(id, after);
        };
        speakers.systemTrackExists = [store = veskara.store()](const QUuid& id) {
            return QFileInfo::exists(store.fileURL(id, audiocapture::TrackKind::system));
        };
        speakerassignment::SpeakerServices::install(speakers);
    }

    // The live side: the page of the current recording and what its rows read.
    auto showNote = [&] {
        veskara.library().setSelection(app::LibraryModel::Selection{app::LibraryModel::Page::current, {}});
        windows.showMain();
    };
    livepage::LiveContext& live = livepage::LiveContext::shared();
    live.recorder = &veskara.recorder();
    // The banners, the capsule and the overlay show the meeting watcher's hint and offer and
    // answer through it.
    {
        app::MeetingWatcher* watcher = &veskara.watcher();
        const auto showWatcher = [&pilot, watcher] {
            pilot.setHint(watcher->hintName());
            pilot.setSwitchOffer(watcher->switchOfferName());
        };
        showWatcher();
        QObject::connect(watcher, &app::MeetingWatcher::pilotChanged, &pilot, showWatcher);
        pilot.hooks.recordDetected = [watcher](const QString&) { watcher->recordDetected(); };
        pilot.hooks.acceptSwitch = [watcher](const QString&) { watcher->acceptSwitch(); };
        pilot.hooks.ignore = [watcher](const QString& app) { watcher->ignore(app); };
        pilot.hooks.dismissDetected = [watcher] { watcher->dismissDetected(); };
        pilot.hooks.declineSwitch = [watcher] { watcher->declineSwitch(); };
    }
    live.pilot = &pilot;
    live.library = &libraryLink;
    live.permissions = &permissions;
    // The permission check: refreshed on the main window's first frame, whenever the application
    // becomes active, and (by the application itself) when a recording first hears the meeting
    // app; the live page's banner reads what it found.
    app::PermissionCheck& permissionCheck = veskara.permissions();
    services.permissions = &permissionCheck;
    QObject::connect(&permissionCheck, &app::PermissionCheck::itemsChanged, &permissions, [&] {
        QList<livepage::PermissionState::Item> items;
        for (const auto& item : permissionCheck.items())
            items.append({item.title, item.purpose,
                          item.settingsURL.isEmpty() ? QUrl() : QUrl::fromLocalFile(item.settingsURL), item.required,
                          item.status == app::PermissionCheck::Status::denied});
        permissions.setItems(items);
    });
    permissions.open = [&permissionCheck](const QUrl& entry) {
        if (permissionCheck.launch) permissionCheck.launch(entry.toLocalFile());
    };
    QObject::connect(&windows, &app::AppWindows::firstFrameShown, &permissionCheck, &app::PermissionCheck::refresh);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &permissionCheck,
                     [&permissionCheck](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) permissionCheck.refresh();
                     });
    live.database = veskara.database();
    // The briefing's next meeting comes from the calendar lookup.
    live.upcoming = [calendar = &veskara.calendar()](int window, const QDateTime& now,
                                                     std::function<void(std::optional<livepage::UpcomingEvent>)> done) {
        calendar->upcoming(window, now, [done](std::optional<app::CalendarEvent> event) {
            if (!event) return done(std::nullopt);
            livepage::UpcomingEvent upcoming{event->title, event->start, {}};
            for (const auto& invitee : event->invitees)
                upcoming.invitees.append({invitee.name, invitee.email});
            done(upcoming);
        });
    };
    live.showNote = showNote;
    live.setSelfName(veskara.model().selfName());
    QObject::connect(&veskara.model(), &app::AppModel::stateChanged, &live,
                     [&] { live.setSelfName(veskara.model().selfName()); });
    // The page switch and the live side's link hold the same selection.
    libraryLink.setSelection(linkSelection(veskara.library().selection()));
    QObject::connect(&veskara.library(), &app::LibraryModel::selectionChanged, &libraryLink,
                     [&] { libraryLink.setSelection(linkSelection(veskara.library().selection())); });
    QObject::connect(&libraryLink, &livepage::LibraryLink::selectionChanged, &veskara.library(), [&] {
        const auto wanted = librarySelection(libraryLink.selection());
        if (wanted != veskara.library().selection()) veskara.library().setSelection(wanted);
    });
    app::Pages::add(QStringLiteral("current"),
                    QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LivePage/RecordingView.qml")));

    QObject::connect(&windows, &app::AppWindows::firstFrameShown, &veskara,
                     &app::VeskaraApp::startHousekeeping);
    // What waits for the first screen starts with the frame that shows the meeting list; when the
    // list cannot be read or the window is drawn no more after its first frame (or never), a
    // moment later all the same.
    QObject::connect(&windows, &app::AppWindows::listFrameShown, &windows, [] { app::AfterFirstScreen::shown(); });
    QObject::connect(&windows, &app::AppWindows::firstFrameShown, &windows,
                     [&windows] { QTimer::singleShot(2000, &windows, [] { app::AfterFirstScreen::shown(); }); });
    QTimer::singleShot(15000, &windows, [] { app::AfterFirstScreen::shown(); });
    // The notes' date phrases: their pattern is compiled aside once the window shows, not when the
    // first line is typed.
    QObject::connect(&windows, &app::AppWindows::firstFrameShown, &windows,
                     [] { QThreadPool::globalInstance()->start([] { storage::DateScanner::prepare(); }); });
    QObject::connect(&delegate, &app::KeltoAppDelegate::reopenRequested, &windows,
                     &app::AppWindows::showMain);
    // The status item opens its panel; the panel's own button brings the main window.
    app::MenuPanelState panelState(
        {&veskara.recorder(), &veskara.library(), &veskara.watcher(), &keltoui::AppLock::shared(), &veskara.updater()},
        {[&windows] { windows.showMain(); },
         // On the general area, or the open settings window brought to the front.
         [&windows] { keltoui::AppShell::openSettings(false, [&windows] { windows.openSettings(); }); },
         [] { return app::HotKeyController::shared().displayText(); }});
    QObject::connect(&app::HotKeyController::shared(), &app::HotKeyController::shortcutChanged, &panelState,
                     &app::MenuPanelState::shortcutChanged);
    services.menuPanel = &panelState;
    // Made at the first click: the first frame waits for no window it does not show.
    std::unique_ptr<keltoui::MenuBarPanel> panel;
    QObject::connect(&delegate, &app::KeltoAppDelegate::statusItemClicked, &delegate, [&panel, &delegate, &windows] {
        if (!panel)
            panel = std::make_unique<keltoui::MenuBarPanel>(
                windows.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LockableMenuBarPanel.qml")));
        QSystemTrayIcon* item = delegate.statusItem();
        panel->toggle(QCursor::pos(), item ? item->geometry() : QRect());
    });
    // Meeting attachments (the stored page's row and drop target, the sidebar's meeting rows) and
    // the meeting chats (the questions page, the meeting's chat tab); their files travel through the
    // attachment mirror.
    attachments::SyncedAttachmentFiles attachmentFiles(veskara.attachments());
    attachments::MeetingAttachments meetingAttachments(veskara.database(), app::AppFolders::attachmentsRoot(),
                                                       &attachmentFiles);
    attachments::MeetingChats meetingChats(
        veskara.database(),
        {[&veskara] { return veskara.settings().llmClient(); }, [&veskara] { return veskara.settings().llmModel(); },
         [&veskara] { return veskara.settings().usesZenthLLM(); }});
    attachments::AttachmentServices::install(
        {&meetingAttachments, &meetingChats, &veskara.library(),
         [&veskara](const QStringList& paths) { veskara.fileImport().run(paths); },
         [] { return support::privateTemporaryFolder().value_or(QString()); }});
    sidebar.setAttachments([&meetingAttachments](const QList<QUrl>& files, const QUuid& meetingId) {
        QStringList paths;
        for (const QUrl& file : files) paths << file.toLocalFile();
        const bool any = meetingAttachments.add(paths, meetingId);
        return app::SidebarView::FilesTaken{any, meetingAttachments.errorText(meetingId)};
    });
    app::Pages::add(QStringLiteral("chat"), QUrl(QStringLiteral("qrc:/qt/qml/Veskara/Attachments/ChatPage.qml")));
    // The briefing card's digest, offered while an AI client is available.
    live.digest = [&veskara]() -> std::optional<livepage::LiveContext::DigestWriter> {
        if (!veskara.settings().llmClient()) return std::nullopt;
        return [&veskara](const storage::MeetingBriefing& briefing, const QString& title,
                          std::function<void(std::optional<QString>)> done) {
            const auto client = veskara.settings().llmClient();
            if (!client) return done(std::nullopt);
            intelligence::BriefingDigest::write(*client, veskara.settings().llmModel(), briefing, title,
                                                [done](intelligence::AIOutcome<QString> outcome) {
                                                    done(outcome.ok() ? std::optional<QString>(outcome.value())
                                                                      : std::nullopt);
                                                });
        };
    };
    app::StartupMarks::mark("services");
    delegate.applicationWillFinishLaunching();
    app::StartupMarks::mark("shell");
    windows.showMain();
    app::StartupMarks::mark("window");
    delegate.applicationDidFinishLaunching();
    // The status item draws its state (ready, recording, busy) and names a running recording.
    const auto showStatus = [&] {
        QSystemTrayIcon* item = delegate.statusItem();
        if (!item) return;
        using Phase = app::RecorderController::PhaseKind;
        const Phase phase = veskara.recorder().phaseKind();
        bool separating = false, summarizing = false;
        for (const auto& state : veskara.separation().states())
            separating = separating || state.kind == app::SpeakerSeparation::State::Kind::running;
        for (const auto& state : veskara.summaries().states())
            summarizing = summarizing || state.kind == app::Summaries::State::Kind::running;
        const auto iconPhase = phase == Phase::recording  ? app::RecorderPhaseForIcon::recording
                               : phase == Phase::starting ? app::RecorderPhaseForIcon::starting
                               : phase == Phase::finishing ? app::RecorderPhaseForIcon::finishing
                                                           : app::RecorderPhaseForIcon::idle;
        const bool dark = keltoui::Tokens::shared().dark();
        const app::MenuBarIcon::Colors colors{
            keltoui::Palette::color(keltoui::Token::ink, dark), keltoui::Palette::color(keltoui::Token::graphite, dark),
            keltoui::Palette::color(keltoui::Token::ribbon, dark)};
        const QFont letters = keltoui::Fonts::wordmark(13);
        const bool hasFace = QFontInfo(letters).family() == letters.family();
        QIcon icon;
        for (const qreal scale : {1.0, 2.0})
            icon.addPixmap(QPixmap::fromImage(app::MenuBarIcon::image(
                app::menuBarState(iconPhase, separating, summarizing), colors, scale, hasFace ? &letters : nullptr)));
        item->setIcon(icon);
        item->setToolTip(phase == Phase::recording ? QStringLiteral("veskara, Aufnahme läuft")
                                                   : QStringLiteral("veskara"));
    };
    showStatus();
    QObject::connect(&veskara.recorder(), &app::RecorderController::phaseChanged, &delegate, showStatus);
    QObject::connect(&veskara.separation(), &app::SpeakerSeparation::statesChanged, &delegate, showStatus);
    QObject::connect(&veskara.separation(), &app::SpeakerSeparation::stateChanged, &delegate, showStatus);
    QObject::connect(&veskara.summaries(), &app::Summaries::stateChanged, &delegate, showStatus);
    QObject::connect(&keltoui::Tokens::shared(), &keltoui::Tokens::changed, &delegate, showStatus);
    // Last: the recording overlay, on the list of indicators the sibling applications share.
    SharedIndicatorBoard board;
    livepage::RecordingOverlay overlay(veskara.recorder(), pilot, libraryLink, board, showNote);
    // The design pane's changes move, show or hide the capsule at once.
    live.refreshOverlay = [&overlay] { overlay.refresh(); };
    // The detection prompt, made when the watcher first has a meeting to offer.
    std::unique_ptr<livepage::DetectionPrompt> detectionPrompt;
    veskara.watcher().setPrompt([&](const std::optional<meetingdetection::MeetingApp>& detected) {
        if (!detectionPrompt && !detected) return;
        if (!detectionPrompt) detectionPrompt = std::make_unique<livepage::DetectionPrompt>(veskara.watcher());
        detectionPrompt->update(detected);
    });
    if (qEnvironmentVariableIsSet("VESKARA_REPORT_FRAMES")) reportFrames(&app);
    return poolAtExit.code = app.exec();
}
