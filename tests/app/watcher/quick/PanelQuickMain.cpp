/*
 * Runs the QML tests of the menu panel against real app objects that stand on the scripted watcher
 * fixture. Setup registers one PanelKit as a QML singleton; the tests call reset() to build a new
 * recorder, watcher, library, lock and panel state, then drive them through the kit's methods and
 * read the results from its properties. Properties that can change share the one signal changed(),
 * which tells QML to read them again. The fixture's clock is manual, so its time moves when a
 * method advances it.
 */
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MenuBar/MenuPanelState.h"
#include "App/Sources/Startup/Services.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "KeltoUI/Shell/AppLock.h"
#include "KeltoUI/Shell/IdentityCheck.h"
#include "WatcherFixture.h"

#include <QDir>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

using namespace std::chrono_literals;

namespace {

// A GoogleTest fixture used as a plain object, without a test runner: TestBody() has to exist for
// the class to be instantiated, and the using lines make the protected helpers public for
// PanelKit. SetUp() and TearDown() are therefore called by hand.
struct Fixture : watchertest::WatcherTest {
    void TestBody() override {}
    using WatcherTest::clock;
    using WatcherTest::database;
    using WatcherTest::db;
    using WatcherTest::dir;
    using WatcherTest::settle;
    using WatcherTest::defaults;
    using WatcherTest::engine;
    using WatcherTest::settings;
    using WatcherTest::pass;
    using WatcherTest::records;
    using WatcherTest::recorder;
    using WatcherTest::SetUp;
    using WatcherTest::startRecording;
    using WatcherTest::storedMeeting;
    using WatcherTest::storeKey;
    using WatcherTest::TearDown;
    using WatcherTest::waitForPhase;
    using WatcherTest::watcher;
};

// An identity check that never confirms: a closed lock stays closed.
struct NoCheck : keltoui::IdentityCheck {
    bool canEvaluate() override { return false; }
    // The callback is dropped unanswered, so a caller waiting for an outcome goes on waiting.
    void evaluate(QByteArray, QObject*, std::function<void(Outcome)>) override {}
};

} // namespace

// What the panel's tests drive: a recorder on the scripted fixture, the meeting watcher over a
// scripted microphone, the library, an app lock, and the panel state over them. A fresh set for
// every test function (reset()).
class PanelKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* state READ state NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(QString startSource READ startSource NOTIFY changed)
    // Where the pictures for looking go (VESKARA_SCREENSHOTS); empty: none are made.
    Q_PROPERTY(QString pictureFolder READ pictureFolder CONSTANT)
public:
    // `locked`: the app lock is switched on, so it is closed from the start.
    Q_INVOKABLE void reset(bool locked) {
        // The panel state is given pointers to the library, the lock, the recorder and the
        // watcher, so it goes first, and the fixture that owns the recorder and the watcher goes
        // last.
        state_.reset();
        library_.reset();
        lock_.reset();
        if (fixture_) fixture_->TearDown();
        fixture_ = std::make_unique<Fixture>();
        fixture_->SetUp();
        fixture_->storeKey("soniox", "key-1");
        shown_ = 0;
        lockSettings_ = std::make_unique<QSettings>(fixture_->dir.file("lock.conf"), QSettings::IniFormat);
        // Written before the lock is built over these settings, so that the lock finds it at
        // construction.
        lockSettings_->setValue("appLock.enabled", locked);
        lock_ = std::make_unique<keltoui::AppLock>(*lockSettings_, check_, fixture_->clock);
        library_ = std::make_unique<app::LibraryModel>(fixture_->database, fixture_->clock);
        app::MenuPanelState::Sources sources{&fixture_->recorder(), library_.get(), &fixture_->watcher(),
                                             lock_.get(), nullptr};
        // The first hook counts its calls in shown_, which a test reads through the property of
        // that name.
        app::MenuPanelState::Hooks hooks{[this] {
                                             ++shown_;
                                             emit changed();
                                         },
                                         {}, [] { return QStringLiteral("Strg+Alt+N"); }};
        state_ = std::make_unique<app::MenuPanelState>(sources, hooks);
        // Each reset() makes a new watcher, so the shared services must be given its address
        // again; tearDown() takes it out.
        app::Services::shared().watcher = &fixture_->watcher();
        connect(&fixture_->recorder(), &app::RecorderController::meetingNotesChanged, this, &PanelKit::changed);
        connect(library_.get(), &app::LibraryModel::selectionChanged, this, &PanelKit::changed);
        emit changed();
    }
    // The watcher hints at a meeting in `app` (detection mode "ask").
    Q_INVOKABLE void detect(const QString& app) {
        fixture_->records({app});
        fixture_->pass(8);
    }
    Q_INVOKABLE void startRecording() { fixture_->startRecording(); }
    Q_INVOKABLE bool waitForPhase(int phase) {
        return fixture_->waitForPhase(app::RecorderController::PhaseKind(phase));
    }
    // Stops with the live engine holding its end: the recorder stays finishing.
    Q_INVOKABLE void stopAndHold() {
        // Set before stop(), or the engine could end at once and the finishing phase would be over
        // before a test sees it.
        fixture_->engine(audiocapture::TrackKind::mic).holdFinish = true;
        fixture_->clock.advance(20s);
        fixture_->recorder().stop();
        fixture_->settle();
    }
    // Meetings that started `count`, `count - 1`, … hours ago, titled "<title> <n>".
    Q_INVOKABLE void storeMeetings(int count, const QString& title) {
        // Oldest first: with a count of 3, n = 1 lies 3 hours back and n = 3 one hour. An empty
        // title stays empty and gets no number.
        for (int n = 1; n <= count; ++n)
            fixture_->storedMeeting(fixture_->clock.now().addSecs(-3600 * (count - n + 1)), 60,
                                    title.isEmpty() ? title : title + u' ' + QString::number(n));
        // The library is waited for, so that a test finds the meetings in the list when the call
        // returns.
        testsupport::processEventsUntil([&] { return library_->items().size() >= count; });
    }
    Q_INVOKABLE void storeMeetingTitled(const QString& title) {
        fixture_->storedMeeting(fixture_->clock.now().addSecs(-60), 30, title);
        const qsizetype before = library_->items().size();
        testsupport::processEventsUntil([&] { return library_->items().size() > before; });
    }
    Q_INVOKABLE QString meetingIdAt(int index) const {
        // An index outside the list gives a default item instead of failing.
        return library_->items().value(index).id().toString(QUuid::WithoutBraces);
    }
    Q_INVOKABLE void advance(int ms) { fixture_->clock.advance(std::chrono::milliseconds(ms)); }
    Q_INVOKABLE void lockNow() { lock_->lock(); }
    Q_INVOKABLE void setTitle(const QString& title) { fixture_->recorder().setMeetingTitle(title); }
    Q_INVOKABLE void setNotes(const QString& notes) { fixture_->recorder().setMeetingNotes(notes); }
    Q_INVOKABLE void setDark(bool dark) {
        keltoui::Tokens::shared().apply(dark ? keltoui::Appearance::dark : keltoui::Appearance::light);
    }
    QString pictureFolder() const {
        const QString folder = qEnvironmentVariable("VESKARA_SCREENSHOTS");
        if (!folder.isEmpty()) QDir().mkpath(folder);
        return folder;
    }
    // The on-device recogniser for the live transcript, which the panel's badge switches.
    Q_INVOKABLE void useDeviceRecogniser() {
        fixture_->settings().setLiveProvider(app::TranscriptionProvider::apple);
    }
    Q_INVOKABLE QString recogniserLocale() const {
        return fixture_->engine(audiocapture::TrackKind::mic).locale;
    }
    Q_INVOKABLE void forgetConsent() { fixture_->defaults->setValue("recordingConsentConfirmed", false); }
    Q_INVOKABLE QString mode() const { return fixture_->watcher().modeRaw(); }
    Q_INVOKABLE QVariant stored(const QString& key) const { return fixture_->defaults->value(key); }
    Q_INVOKABLE void setIgnored(const QStringList& apps) { fixture_->watcher().setIgnoredApps(apps); }
    Q_INVOKABLE QStringList ignored() const { return fixture_->watcher().ignoredApps(); }

    QObject* state() const { return state_.get(); }
    // Before the first reset() and after tearDown() there is no fixture, and QML may still read
    // the property then.
    QString notes() const { return fixture_ ? fixture_->recorder().meetingNotes() : QString(); }
    QString page() const {
        return library_ ? library_->pageName() + u' ' + library_->selectedMeetingText() : QString();
    }
    int shown() const { return shown_; }
    QString startSource() const {
        // The result is empty without a current meeting, without stored diagnostics, or while
        // these name no start source.
        const auto id = fixture_ ? fixture_->recorder().currentMeetingID() : std::nullopt;
        if (!id) return {};
        const auto diagnostics = fixture_->db().diagnostics(*id);
        return diagnostics && diagnostics->startSource ? storage::toString(*diagnostics->startSource) : QString();
    }

    // Same order as in reset(), with the shared watcher pointer cleared before the watcher is
    // destroyed.
    void tearDown() {
        app::Services::shared().watcher = nullptr;
        state_.reset();
        library_.reset();
        lock_.reset();
        if (fixture_) fixture_->TearDown();
        fixture_.reset();
    }

signals:
    void changed();

private:
    // Declared first so that it is destroyed last, after the objects that refer into it.
    std::unique_ptr<Fixture> fixture_;
    NoCheck check_;
    std::unique_ptr<QSettings> lockSettings_;
    std::unique_ptr<keltoui::AppLock> lock_;
    std::unique_ptr<app::LibraryModel> library_;
    std::unique_ptr<app::MenuPanelState> state_;
    int shown_ = 0;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { keltoui::startUp(keltoui::Brand::veskara()); }
    // Qt Quick Test may call this for more than one engine; the kit is made once and the same
    // object registered each time.
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        if (!kit_) kit_ = new PanelKit;
        qmlRegisterSingletonInstance("PanelKit", 1, 0, "PanelKit", kit_);
    }
    void cleanupTestCase() {
        // The kit's objects are torn down while the application still exists; the slot runs after
        // the last test.
        if (kit_) kit_->tearDown();
        delete kit_;
        kit_ = nullptr;
    }

private:
    PanelKit* kit_ = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(watcherpanel, Setup)

#include "PanelQuickMain.moc"
