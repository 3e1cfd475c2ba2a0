// Qt Quick tests of the meeting organiser, the split and the notes editor over the recorder's own
// fixture: a real library (in memory), the recorder whose draft the live page files, the main
// window's central state over that library and the fixture's manual clock as the views' clock. A
// fresh fixture for every test function (NotesKit.reset()).
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingNotes/MeetingNotesServices.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/UiClock.h"
#include "LiveFixture.h"
#include "Sql/Connection.h"
#include "Storage/Database/AppDatabase.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

// These libraries are linked statically, so each QML plugin has to be named here. Without its
// import macro the linker may drop it, and the tests' QML imports would then fail at run time.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)

using namespace std::chrono_literals;

namespace {

// Borrows the recorder's gtest fixture outside a gtest run. The empty TestBody() makes the
// abstract class instantiable, and the using lines turn inherited members public so that NotesKit
// can reach them and call SetUp() and TearDown() by hand.
struct Fixture : livetest::LiveTest {
    void TestBody() override {}
    using LiveTest::clock;
    using LiveTest::db;
    using LiveTest::database;
    using LiveTest::recorder;
    using LiveTest::SetUp;
    using LiveTest::startRecording;
    using LiveTest::storedMeeting;
    using LiveTest::TearDown;
};

QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }
// An absent id becomes an empty string, which QML can compare with "" instead of handling an
// optional.
QString text(const std::optional<QUuid>& id) { return id ? text(*id) : QString(); }

} // namespace

// The singleton through which the QML tests fill the library, drive the recorder and read results
// back. Ids cross into QML as text without braces, a form that QUuid parses again on the way in.
class NotesKit : public QObject {
    Q_OBJECT
public:
    ~NotesKit() override { clear(); }
    // The order matters: the installed services and the UI clock hold raw pointers into the model
    // and the fixture, so they are withdrawn first. The model was built on the fixture's database
    // and clock and goes next, the fixture last. With no fixture yet, as on the first reset(),
    // TearDown() is skipped.
    void clear() {
        meetingnotes::MeetingNotesServices::install({});
        keltoui::setUiClock(nullptr);
        model_.reset();
        if (fixture_) fixture_->TearDown();
        fixture_.reset();
    }
    // Clears first, so the global services don't point at the old library while the new one is
    // built. Recorder, model and views then share one database and one clock.
    Q_INVOKABLE void reset() {
        clear();
        fixture_ = std::make_unique<Fixture>();
        fixture_->SetUp();
        model_ = std::make_unique<app::LibraryModel>(fixture_->database, fixture_->clock);
        keltoui::setUiClock(&fixture_->clock);
        meetingnotes::MeetingNotesServices::install({fixture_->database, model_.get(), &fixture_->recorder()});
    }
    // The start lies an hour before the fixture clock's present, so the meeting is in the past for
    // views that run on the same clock.
    Q_INVOKABLE QString storedMeeting(const QString& title) {
        return text(fixture_->storedMeeting(fixture_->clock.now().addSecs(-3600), 600, title));
    }
    Q_INVOKABLE QString addArea(const QString& name) { return text(db().createArea(name).id); }
    Q_INVOKABLE QString addProject(const QString& name, const QString& areaId) {
        return text(db().createProject(name, QUuid(areaId)).id);
    }
    Q_INVOKABLE QString addTag(const QString& name) { return text(db().tag(name).id); }
    Q_INVOKABLE void attachTag(const QString& tagId, const QString& meetingId) {
        db().addTag(QUuid(tagId), QUuid(meetingId));
    }
    Q_INVOKABLE QString addContact(const QString& name, const QString& role = {}) {
        storage::Contact contact;
        contact.id = QUuid::createUuid();
        contact.name = name;
        // An empty role stays unset instead of being stored as an empty string.
        if (!role.isEmpty()) contact.role = role;
        contact.createdAt = fixture_->clock.now();
        return text(db().createContact(contact).id);
    }
    // What the library holds, read back with plain SQL.
    Q_INVOKABLE QString column(const QString& sql) {
        // Takes the first column of each row and joins the rows with "|", NULL counting as empty:
        // Anna, NULL, Ben gives "Anna||Ben". No row at all and a single empty value both give "".
        QString result;
        db().writer().read([&](sql::Connection& c) {
            QStringList rows;
            c.query(sql, {}, [&](const sql::Row& row) { rows << row.get<std::optional<QString>>(0).value_or(QString()); });
            result = rows.join(QLatin1Char('|'));
        });
        return result;
    }
    // The id must belong to a stored meeting, because the result is dereferenced without a check.
    Q_INVOKABLE QString projectOf(const QString& meetingId) { return text(db().meeting(QUuid(meetingId))->projectId); }
    Q_INVOKABLE QString areaOf(const QString& meetingId) { return text(db().meeting(QUuid(meetingId))->areaId); }
    Q_INVOKABLE QStringList tagsOf(const QString& meetingId) {
        QStringList names;
        // Kept in a local so that the tags outlive the loop: ranging over a member of the returned
        // temporary would dangle before C++23.
        const auto document = db().meetingDocument(QUuid(meetingId));
        for (const auto& tag : document->tags)
            names << tag.name;
        return names;
    }
    Q_INVOKABLE QStringList tagNames() {
        QStringList names;
        const storage::LibraryStructure structure = db().libraryStructure();
        for (const auto& entry : structure.tags)
            names << entry.tag.name;
        return names;
    }
    Q_INVOKABLE QStringList areaNames() {
        QStringList names;
        const storage::LibraryStructure structure = db().libraryStructure();
        for (const auto& node : structure.areas)
            names << node.area.name;
        return names;
    }
    Q_INVOKABLE QStringList contactNames() {
        QStringList names;
        const QList<storage::Contact> contacts = db().searchContacts(QString());
        for (const auto& contact : contacts)
            names << contact.name;
        return names;
    }
    Q_INVOKABLE QString draftProject() { return text(fixture_->recorder().draftProjectId()); }
    Q_INVOKABLE QString draftArea() { return text(fixture_->recorder().draftAreaId()); }
    Q_INVOKABLE int draftTagCount() { return int(fixture_->recorder().draftTagIDs().size()); }
    Q_INVOKABLE void startRecording() { fixture_->startRecording(); }
    Q_INVOKABLE QString currentMeeting() { return text(fixture_->recorder().currentMeetingID()); }
    Q_INVOKABLE void advance(int ms) { fixture_->clock.advance(std::chrono::milliseconds(ms)); }
    // Makes inserts of tag links fail inside SQLite, so a test can watch how the application copes
    // with a failed write. Calls must alternate: creating the trigger twice, or dropping it when
    // it isn't there, is itself an SQL error.
    Q_INVOKABLE void refuseTagLinks(bool refuse) {
        db().writer().write([&](sql::Connection& c) {
            c.execute(refuse ? "CREATE TRIGGER refuseTagLink BEFORE INSERT ON meetingTag BEGIN SELECT "
                               "RAISE(ABORT, 'kein Platz'); END"
                             : "DROP TRIGGER refuseTagLink");
        });
    }
    Q_INVOKABLE QDateTime now() { return fixture_->clock.now(); }

private:
    storage::AppDatabase& db() { return fixture_->db(); }
    // Declared before the model, which therefore is destroyed first, the same order as in clear().
    std::unique_ptr<Fixture> fixture_;
    std::unique_ptr<app::LibraryModel> model_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    // Sets the German locale before anything is formatted, so that expected texts and dates don't
    // depend on the machine's settings.
    void applicationAvailable() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        keltoui::startUp(keltoui::Brand::veskara());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        keltoui::setUpEngine(*engine);
        // This slot can run again for a further QML test file with its own engine. The kit is made
        // once, and the same object is registered each time.
        if (!kit_) kit_ = new NotesKit;
        qmlRegisterSingletonInstance("NotesKit", 1, 0, "NotesKit", kit_);
    }
    // Releases the last test's library and withdraws its pointers; reset() would do so only if
    // another test followed.
    void cleanupTestCase() { kit_->clear(); }

private:
    NotesKit* kit_ = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(meetingnotes, Setup)

#include "NotesQuickMain.moc"
