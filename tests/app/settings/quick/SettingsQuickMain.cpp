// Qt Quick Test of the settings window's application panes, over the start-up's objects on a real
// library file in a private home, with a private session bus on which a stand-in file manager
// (org.freedesktop.FileManager1) records what it is asked to show. The views' clock is manual.
#include "App/Sources/Calendar/CalendarLookup.h"
#include "DisclosureStates.h"
#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingWatcher/MeetingWatcher.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Remote/RemoteMCP.h"
#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "KeltoUI/Account/ZenthState.h"
#include "App/Sources/LivePage/LiveContext.h"
#include "App/Sources/MainWindow/FileImport.h"
#include "App/Sources/MainWindow/HotKey.h"
#include "App/Sources/Permissions/PermissionCheck.h"
#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/VeskaraApp.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "App/Sources/Startup/Services.h"
#include "App/Sources/Settings/SettingsView.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "KeltoUI/Settings/SettingsPanes.h"
#include "KeltoUI/Settings/TextInputGuard.h"
#include "KeltoUI/Shell/AppLock.h"
#include "KeltoUI/Design/UiClock.h"
#include "SessionServices.h"
#include "Storage/Database/AppSettings.h"
#include "Support/Clock.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <csignal>

// Runs QML tests against the real settings panes, with the QML modules linked in statically.
// Setup's constructor redirects the home and XDG folders while no application object exists yet.
// Qt Quick Test then calls its slots by name: applicationAvailable starts the bus, builds the
// application object, fills the shared Services record and registers the sections, and
// qmlEngineAvailable gives QML the object kit. Tests act through kit on the same clock, library
// and settings that the panes use. The bus has to come first, because a connection made earlier
// would reach the real desktop.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LivePagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_IntegrationSettingsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_DictionaryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SettingsPanesPlugin)

// The desktop's file manager as the folder row reaches it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // URIs in the order asked for; they pile up until shownFiles takes them.
    QStringList shown;
public slots:
    // The string list and the string make up the D-Bus signature the caller sends, so both must
    // stay although the second argument is ignored.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// What QML sees as kit. The pointers are borrowed and null until applicationAvailable has run; the
// methods that use them do not check.
class SettingsKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString databaseFile READ databaseFile CONSTANT)
    // Where pictures for looking go (VESKARA_SCREENSHOTS); empty: none are made.
    Q_PROPERTY(QString pictureFolder READ pictureFolder CONSTANT)
public:
    QString pictureFolder() const { return qEnvironmentVariable("VESKARA_SCREENSHOTS"); }
    Q_INVOKABLE QStringList disclosureStates(QObject* item) const { return testsupport::disclosureStates(item); }
    // Acts on the shared tokens, so a look stays in force for later tests until this is called
    // again.
    Q_INVOKABLE void appear(bool dark) const {
        keltoui::Tokens::shared().apply(dark ? keltoui::Appearance::dark : keltoui::Appearance::light);
    }
    // One time source for the views, the application object and the stored summaries, so ages
    // computed by one agree with the others.
    support::ManualClock clock;
    FakeFileManager files;
    app::VeskaraApp* veskara = nullptr;
    app::PermissionCheck* permissions = nullptr;
    QString databaseFile() const { return veskara->model().databasePath(); }

    // The application's entries: {area, anchor, title, reaches}.
    Q_INVOKABLE QVariantList entries() const {
        // An entry without an anchor gets an empty string. The value of reaches comes from the
        // shared panes, so it means something only after registerSections.
        QVariantList list;
        for (const auto& entry : app::SettingsView::entries())
            list << QVariantMap{{"area", keltoui::toString(entry.area)},
                                {"anchor", entry.anchor.value_or(QString())},
                                {"title", entry.title},
                                {"reaches", keltoui::SettingsPanes::shared().reaches(entry)}};
        return list;
    }
    // Hands over the list and empties it, so a test sees only what was asked since the previous
    // call.
    Q_INVOKABLE QStringList shownFiles() { return std::exchange(files.shown, {}); }
    // `count` finished meetings, `days` old, each with a summary.
    Q_INVOKABLE void storeOldMeetings(int count, int days) {
        const auto db = veskara->database();
        for (int n = 0; n < count; ++n) {
            storage::Meeting meeting;
            // A fresh id for each meeting lets a test call this repeatedly without collisions.
            meeting.id = QUuid::createUuid();
            meeting.title = QStringLiteral("Alt %1").arg(n);
            // Age counts from the manual clock: with days = 31 the meeting began 31 days before
            // its present time and ended 600 seconds, ten minutes, later.
            meeting.startedAt = clock.now().addDays(-days);
            meeting.endedAt = meeting.startedAt.addSecs(600);
            meeting.status = storage::Meeting::Status::finished;
            db->startMeeting(meeting, {}, true);
            db->endMeeting(meeting.id, *meeting.endedAt, storage::Meeting::Status::finished, {});
            db->saveSummary(QStringLiteral("# Zusammenfassung"), std::nullopt, meeting.id, std::nullopt, clock);
        }
    }
    Q_INVOKABLE int contentRetentionDays() const { return veskara->settings().contentRetentionDays(); }
    Q_INVOKABLE void setContentRetentionDays(int days) { veskara->settings().setContentRetentionDays(days); }
    // Reads the settings file in the private home. A missing key and an empty value both come back
    // as an empty string.
    Q_INVOKABLE QString stored(const QString& key) const { return QSettings().value(key).toString(); }
    Q_INVOKABLE void store(const QString& key, const QVariant& value) const { QSettings().setValue(key, value); }
    Q_INVOKABLE QString shortcut() const {
        const auto& s = app::HotKeyController::shared().shortcut();
        // Key code in decimal, modifiers in hexadecimal, then the key: code 49, modifiers 2304 and
        // key Space give 49/0x900/Space.
        return QStringLiteral("%1/0x%2/%3").arg(s.keyCode).arg(s.modifiers, 0, 16).arg(s.key);
    }
    Q_INVOKABLE void standardShortcut() const { app::HotKeyController::shared().change(app::Shortcut()); }
    Q_INVOKABLE void permissionsFor(const QString& mic, const QString& audio) {
        const auto status = [](const QString& name) {
            using S = app::PermissionCheck::Status;
            // Any other word, a misspelt one included, counts as unknown.
            return name == "granted" ? S::granted : name == "denied" ? S::denied : S::unknown;
        };
        // The path is fixed, so the items do not depend on which tools the machine has installed.
        permissions->setItems(app::PermissionCheck::itemsFor({status(mic), status(audio)}, "/x/pavucontrol.desktop"));
    }
};

// Qt Quick Test finds these methods through the meta-object, so they must remain slots with
// exactly these names.
class Setup : public QObject {
    Q_OBJECT
public:
    // The macro at the end constructs Setup ahead of the application object, so Qt and the
    // libraries find these variables already set when they first look up their folders.
    Setup() {
        const QDir home(home_.path());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
        qputenv("VESKARA_TEST_RUN", "1");
        // No dconf: its bus connection would end the process when the private bus goes at exit.
        qputenv("GSETTINGS_BACKEND", "memory");
        QDir().mkpath(home.filePath("run"));
        // The XDG rules require a runtime folder that only its owner can enter, mode 0700.
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // SQLite creates a missing database file but not a missing folder.
        QDir().mkpath(home.filePath("data/veskara"));
    }

public slots:
    void applicationAvailable() {
        QString error;
        // qFatal ends the process, so no test goes on against the user's own bus.
        if (!testsupport::PrivateBus::start(&error)) qFatal("session bus: %s", qPrintable(error));
        storage::AppSettings::setUp();
        // Set before the start-up and the first view, so no view begins on the real clock.
        keltoui::setUiClock(&kit_.clock);
        keltoui::startUp(keltoui::Brand::veskara());
        keltoui::TextInputGuard::install();
        veskara_ = std::make_unique<app::VeskaraApp>(
            app::VeskaraApp::Options{QDir(home_.path()).filePath("data/veskara/veskara.sqlite"), &kit_.clock});
        veskara_->model().acknowledgeConsent();
        veskara_->model().saveSelfName(QStringLiteral("Ada Lovelace"));
        // Services holds plain pointers. What they point to belongs to veskara_, to this object or
        // to process-wide singletons, and the record must be filled before a pane is created.
        app::Services& services = app::Services::shared();
        services.model = &veskara_->model();
        services.library = &veskara_->library();
        services.recorder = &veskara_->recorder();
        services.settings = &veskara_->settings();
        services.hotKey = &app::HotKeyController::shared();
        services.lock = &keltoui::AppLock::shared();
        services.zenth = &veskara_->zenth();
        services.voices = &veskara_->voices();
        services.calendar = &veskara_->calendar();
        services.remote = &veskara_->remote();
        services.watcher = &veskara_->watcher();
        services.permissions = &permissions_;
        // The main window's menu bar reads whether an import runs.
        services.fileImport = &veskara_->fileImport();
        // Every call opens the default settings anew, so the live page reads the same private file
        // as stored and store.
        livepage::LiveContext::shared().settings = [] { return std::make_unique<QSettings>(); };
        livepage::LiveContext::shared().refreshOverlay = [this] { ++refreshes_; };
        integrationsettings::IntegrationServices::install({&veskara_->delivery(), &veskara_->library()});
        app::SettingsView::registerSections(keltoui::SettingsPanes::shared());
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Callers address the file manager by this name and path, so both must match the
        // desktop's. Exporting all slots is what makes ShowItems callable.
        if (!bus.registerService("org.freedesktop.FileManager1") ||
            !bus.registerObject("/org/freedesktop/FileManager1", &kit_.files, QDBusConnection::ExportAllSlots))
            qFatal("the stand-in file manager could not be registered");
        kit_.veskara = veskara_.get();
        kit_.permissions = &permissions_;
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        // A context property does not pass ownership: kit_ remains a member here and has to
        // outlive the engine.
        engine->rootContext()->setContextProperty(QStringLiteral("kit"), &kit_);
    }
    void cleanupTestCase() {
        // The private bus ends with the application object; the desktop calendar client's
        // connection then raises SIGTERM on the process (exit on close). The tests are over.
        std::signal(SIGTERM, SIG_IGN);
        // The clock lives in kit_ and the callback below captures this object, so both are
        // withdrawn before Setup is destroyed.
        keltoui::setUiClock(nullptr);
        livepage::LiveContext::shared().refreshOverlay = nullptr;
    }

private:
    // Members are destroyed from the bottom up: the application object goes before the permissions
    // and the clock it was given, and the folder with the library file goes last.
    QTemporaryDir home_;
    SettingsKit kit_;
    app::PermissionCheck permissions_;
    std::unique_ptr<app::VeskaraApp> veskara_;
    int refreshes_ = 0;
};

QUICK_TEST_MAIN_WITH_SETUP(settings_view, Setup)

#include "SettingsQuickMain.moc"
