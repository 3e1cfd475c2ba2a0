/*
 * Runs the live page's QML tests against a scripted recording. Setup starts the UI toolkit and
 * hands the same LiveKit to the QML engines as a singleton. A test first calls reset() or
 * resetEnglishOnly(), because the invokables that drive the fixture dereference it unchecked. From
 * there calls go down to the fixture's clock, recorder, permissions, database or engine, while
 * hooks placed during the rebuild write what the page asked for into calls, which the test reads
 * back.
 */
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingNotes/MeetingNotesServices.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "LiveFixture.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Reports/MeetingConsent.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

// The QML plugins are linked statically. These lines refer to their symbols so that the linker
// keeps them; without them the import fails when the page is loaded, not at build time.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LivePagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)

using namespace std::chrono_literals;

namespace {

// The empty TestBody() makes the test fixture a concrete class, so LiveKit can create it outside
// the GoogleTest runner. The using declarations turn the inherited members public; LiveKit then
// calls SetUp() and TearDown() by hand.
struct Fixture : livetest::LiveTest {
    void TestBody() override {}
    using LiveTest::clock;
    using LiveTest::db;
    using LiveTest::engine;
    using LiveTest::permissions;
    using LiveTest::pilot;
    using LiveTest::recorder;
    using LiveTest::resumeMeeting;
    using LiveTest::SetUp;
    using LiveTest::appleLocales;
    using LiveTest::settings;
    using LiveTest::startRecording;
    using LiveTest::stopRecording;
    using LiveTest::storedMeeting;
    using LiveTest::TearDown;
    std::shared_ptr<storage::AppDatabase> db_shared() { return database; }
};

} // namespace

// What the rows' tests drive: a recorder on the scripted fixture, the watcher's state, the
// permissions, and what the rows asked of them. A fresh fixture for every test function (reset()).
class LiveKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QStringList calls READ calls NOTIFY changed)
public:
    // The installed services hold plain pointers to the library and the recorder, so they are
    // cleared before the members die.
    ~LiveKit() override { meetingnotes::MeetingNotesServices::install({}); }
    Q_INVOKABLE void reset() { rebuild(false); }
    // A fresh fixture whose on-device recogniser has its English model only (a page made before
    // it follows the fixture it replaced: make the page again).
    Q_INVOKABLE void resetEnglishOnly() { rebuild(true); }
    // Takes the old set down in reverse order of use: services first, then the library, then the
    // fixture beneath both. Only then is a new one built. On the first call there is no fixture,
    // hence the check before TearDown().
    void rebuild(bool englishOnly) {
        meetingnotes::MeetingNotesServices::install({});
        library_.reset();
        if (fixture_) fixture_->TearDown();
        fixture_ = std::make_unique<Fixture>();
        // Has to be in place before SetUp(), so that whatever is built there already sees the
        // short list.
        if (englishOnly) fixture_->appleLocales = [] { return QStringList{"en-US"}; };
        fixture_->SetUp();
        // The page's organisers and notes editor over the fixture's library and recorder.
        library_ = std::make_unique<app::LibraryModel>(fixture_->db_shared(), fixture_->clock);
        meetingnotes::MeetingNotesServices::install({fixture_->db_shared(), library_.get(), &fixture_->recorder()});
        calls_.clear();
        // Belongs to the fixture just replaced: the next expectMeeting() has to store the contact
        // again.
        knowsAda_ = false;
        Fixture& f = *fixture_;
        // The hooks log instead of acting, as a verb and its argument: an app called "A" gives
        // "record A", "switch A" or "ignore A".
        f.pilot.hooks.recordDetected = [this](const QString& app) { calls_ << "record " + app; };
        f.pilot.hooks.acceptSwitch = [this](const QString& app) { calls_ << "switch " + app; };
        f.pilot.hooks.ignore = [this](const QString& app) { calls_ << "ignore " + app; };
        f.permissions.open = [this](const QUrl& url) { calls_ << "open " + url.toString(); };
        // Tells bindings about the emptied calls and the new recorder's notes. The hooks append
        // later without this signal, so a binding does not follow them, but a direct read does.
        emit changed();
    }
    Q_INVOKABLE void startRecording() { fixture_->startRecording(); }
    Q_INVOKABLE void stopRecording() {
        // The fixture's clock is moved by hand, which gives the recording eleven seconds of length
        // without waiting.
        fixture_->clock.advance(11s);
        fixture_->stopRecording();
    }
    // Records a short meeting, gives it `summary` and continues it: the page then offers the
    // earlier summary.
    Q_INVOKABLE void continueWithSummary(const QString& summary) {
        fixture_->startRecording();
        // Read while the recording still runs: the ID is optional and is dereferenced here, and it
        // is needed after the stop to save the summary and resume the same meeting.
        const QUuid id = *fixture_->recorder().currentMeetingID();
        stopRecording();
        fixture_->recorder().closeResumeWindow(false);
        fixture_->db().saveSummary(summary, std::nullopt, id, std::nullopt, fixture_->clock);
        fixture_->resumeMeeting(id);
    }
    Q_INVOKABLE void setHint(const QString& app) { fixture_->pilot.setHint(app); }
    Q_INVOKABLE void setOffer(const QString& app) { fixture_->pilot.setSwitchOffer(app); }
    Q_INVOKABLE void denyMicrophone(bool withSettings) {
        // Replaces the whole list with one entry for the microphone. Without settings the entry
        // carries an empty URL.
        fixture_->permissions.setItems(
            {{"Mikrofon", "deine Beiträge aufnehmen",
              withSettings ? QUrl("settings://privacy/microphone") : QUrl(), true, true}});
    }
    Q_INVOKABLE void allowMicrophone() { fixture_->permissions.setItems({}); }
    // A calendar event in five minutes with a person met two days ago: the brief has content
    // from the next refresh on; `gone` takes the event away again.
    Q_INVOKABLE void expectMeeting(bool gone = false) {
        Fixture& f = *fixture_;
        // exchange() returns the old flag and sets it, so the contact and her earlier meeting are
        // stored once per fixture. A test can call this again with `gone` and gets no duplicates.
        if (!std::exchange(knowsAda_, true)) {
            storage::Contact ada;
            ada.id = QUuid::createUuid();
            ada.name = "Ada Lovelace";
            ada.email = "ada@example.org";
            ada.createdAt = f.clock.now();
            f.db().save(ada);
            f.db().addParticipant(ada.id, f.storedMeeting(f.clock.now().addDays(-2), 600, "Planung"));
        }
        const QDateTime start = f.clock.now().addSecs(300);
        // Start and `gone` are captured by value because the callback outlives this call. The
        // start stays fixed: 300 seconds ahead now, 180 seconds ahead once the clock below has
        // moved by 120.
        livepage::LiveContext::shared().upcoming = [start, gone](int, const QDateTime&,
                                                                 std::function<void(std::optional<livepage::UpcomingEvent>)> done) {
            if (gone) return done(std::nullopt);
            done(livepage::UpcomingEvent{"Sprint", start, {{"Ada Lovelace", "ada@example.org"}}});
        };
        f.clock.advance(120s);
    }
    Q_INVOKABLE void reconnect() {
        fixture_->engine(audiocapture::TrackKind::system)
            .status(livetranscription::LiveConnectionStatus::reconnecting(1, "Zeitüberschreitung"));
    }
    Q_INVOKABLE void failLive(const QString& text) {
        fixture_->engine(audiocapture::TrackKind::system)
            .status(livetranscription::LiveConnectionStatus::failed(text));
    }
    Q_INVOKABLE void connected() {
        fixture_->engine(audiocapture::TrackKind::system)
            .status(livetranscription::LiveConnectionStatus::connected());
    }
    Q_INVOKABLE void refuseConsent(bool refuse) {
        // A trigger makes SQLite itself abort the insert, so the page meets a real storage error.
        // Calls must alternate, beginning with true: creating an existing trigger or dropping an
        // absent one is an error in SQL.
        fixture_->db().writer().write([&](sql::Connection& c) {
            c.execute(refuse ? "CREATE TRIGGER refuseConsent BEFORE INSERT ON meetingConsent BEGIN SELECT "
                               "RAISE(ABORT, 'voll'); END"
                             : "DROP TRIGGER refuseConsent");
        });
    }
    Q_INVOKABLE bool consentStored() {
        // Needs a meeting in progress, since the current ID is dereferenced; meetingTags() has the
        // same condition.
        return fixture_->db().consent(*fixture_->recorder().currentMeetingID()).has_value();
    }
    Q_INVOKABLE QString addTag(const QString& name) {
        return fixture_->db().tag(name).id.toString(QUuid::WithoutBraces);
    }
    Q_INVOKABLE QStringList meetingTags() {
        QStringList names;
        const auto document = fixture_->db().meetingDocument(*fixture_->recorder().currentMeetingID());
        for (const auto& tag : document->tags)
            names << tag.name;
        return names;
    }
    // The on-device recogniser, recording in English.
    Q_INVOKABLE void startInEnglish() {
        Fixture& f = *fixture_;
        // Provider and language are stored before the start so that the recording begins with
        // them.
        f.settings().setLiveProvider(livetranscription::TranscriptionProvider::apple);
        f.settings().setAppleLanguage("en");
        f.startRecording();
    }
    Q_INVOKABLE void toggleLanguage() { fixture_->recorder().toggleAppleLanguage(); }
    // A final line of the meeting track's current engine.
    Q_INVOKABLE void finalLine(const QString& text) {
        fixture_->engine(audiocapture::TrackKind::system).final(0, 900, text);
    }
    Q_INVOKABLE void advance(int ms) { fixture_->clock.advance(std::chrono::milliseconds(ms)); }
    // Empty before the first reset, because a binding may read the property before there is a
    // fixture.
    QString notes() const { return fixture_ ? fixture_->recorder().meetingNotes() : QString(); }
    QStringList calls() const { return calls_; }

signals:
    void changed();

private:
    // Declared before the library, so it is destroyed after it; the library was built on this
    // fixture's database and clock.
    std::unique_ptr<Fixture> fixture_;
    std::unique_ptr<app::LibraryModel> library_;
    bool knowsAda_ = false;
    QStringList calls_;
};

// Qt Quick Test finds these slots by name: applicationAvailable() runs once the application
// exists, qmlEngineAvailable() for each engine it creates, and cleanupTestCase() at the end.
// Renaming one silently disconnects it.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { keltoui::startUp(keltoui::Brand::veskara()); }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        // Several engines can come and go in one run, so the kit is made once and kept. The
        // engines do not own it; cleanupTestCase() deletes it.
        if (!kit_) kit_ = new LiveKit;
        qmlRegisterSingletonInstance("LiveKit", 1, 0, "LiveKit", kit_);
    }
    void cleanupTestCase() {
        delete kit_;
        kit_ = nullptr;
    }

private:
    LiveKit* kit_ = nullptr;
};

// Expands to main(). The moc file is included below because the Q_OBJECT classes are defined in
// this .cpp.
QUICK_TEST_MAIN_WITH_SETUP(livepage, Setup)

#include "LiveQuickMain.moc"
