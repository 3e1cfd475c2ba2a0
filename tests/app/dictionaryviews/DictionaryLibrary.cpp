/*
 * Plants rows in a library database, lets the model over it catch up, and reads the results back
 * through a separate sqlite3 process. Changes to areas, projects and meetings end in settle(), so
 * the model has handled its queued deliveries on return; adding lines does not. Writes to the
 * library wait while holdWrites() occupies its writer from a second thread, until releaseWrites()
 * or the destructor lets go. Ids leave as text without braces and are parsed back into QUuid where
 * they come in.
 */
#include "DictionaryLibrary.h"

#include "Sql/Record.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QDir>
#include <QProcess>

namespace testviews {

namespace {

QString dictionaryIdText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

// QUuid parses malformed text to the null id, so empty and unreadable text both end up as nullopt.
std::optional<QUuid> optionalId(const QString& text) {
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

DictionaryLibrary::DictionaryLibrary(QObject* parent)
    : QObject(parent), library(std::make_unique<app::LibraryModel>(views.database, views.clock)) {
    settle();
}

// Destroying a std::thread that is still joinable terminates the process, so a hold left open is
// released and joined first.
DictionaryLibrary::~DictionaryLibrary() { releaseWrites(); }

namespace {
QString sharedFile(const ViewsLibrary& views) {
    return QDir(views.dataFolder()).filePath(QStringLiteral("kelto/dictionary.sqlite"));
}
} // namespace

bool DictionaryLibrary::openShare() {
    shareSettings_ = std::make_shared<QSettings>(QDir(views.dataFolder()).filePath(QStringLiteral("share.ini")),
                                                 QSettings::IniFormat);
    share_ = app::DictionaryShare::open(views.database, shareSettings_, sharedFile(views));
    // An empty result becomes false and leaves `share_` null, which sharePulling() checks for.
    return bool(share_);
}

void DictionaryLibrary::siblingPuts(const QString& term, const QString& aliasesJson) {
    // execute() blocks until the script ends. Each call passes a new id, so the same term put
    // twice arrives under two ids.
    QProcess::execute(QStringLiteral("python3"),
                      {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/storage/shared_dictionary_sibling.py"), QStringLiteral("put"),
                       sharedFile(views), QUuid::createUuid().toString(QUuid::WithoutBraces), term, aliasesJson});
}

void DictionaryLibrary::comeToTheFront() {
    // What the window system reports when the user brings a window of the application forward.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui) return;
    // Both signals are emitted by hand, without changing the real state. Inactive comes first so
    // that a listener comparing states sees a change to active.
    emit gui->applicationStateChanged(Qt::ApplicationInactive);
    emit gui->applicationStateChanged(Qt::ApplicationActive);
}

bool DictionaryLibrary::sharePulling() const { return share_ && share_->sync().isPulling(); }

void DictionaryLibrary::holdWrites() {
    // A second call during a hold does nothing; assigning over a joinable thread would terminate
    // the process.
    if (holder_.joinable()) return;
    // A promise can be fulfilled only once, so each hold starts with a new one.
    release_ = std::promise<void>();
    std::promise<void> held;
    std::future<void> heldNow = held.get_future();
    holder_ = std::thread([database = views.database, released = release_.get_future(), held = std::move(held)]() mutable {
        database->writer().write([&](sql::Connection&) {
            // Signalled from inside the write, so holdWrites() returns only once the writer is
            // really occupied. The closure then waits, which keeps it occupied.
            held.set_value();
            released.wait();
        });
    });
    heldNow.wait();
}

void DictionaryLibrary::releaseWrites() {
    if (!holder_.joinable()) return;
    // The order matters: joining before the promise is fulfilled would wait forever for a thread
    // that is itself waiting.
    release_.set_value();
    holder_.join();
}

QString DictionaryLibrary::addArea(const QString& name) {
    const QUuid id = views.database->createArea(name).id;
    settle();
    return dictionaryIdText(id);
}

QString DictionaryLibrary::addProject(const QString& name, const QString& areaId) {
    const QUuid id = views.database->createProject(name, QUuid(areaId)).id;
    settle();
    return dictionaryIdText(id);
}

void DictionaryLibrary::renameArea(const QString& areaId, const QString& name) {
    views.database->renameArea(QUuid(areaId), name);
    settle();
}

QString DictionaryLibrary::addMeeting(const QString& title, const QString& areaId, const QString& projectId) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = title;
    // Starts a day before the fixture's clock and lasts 1800 seconds, half an hour, so the
    // finished status agrees with the times.
    meeting.startedAt = views.clock.now().addDays(-1);
    meeting.endedAt = meeting.startedAt.addSecs(1800);
    meeting.status = storage::Meeting::Status::finished;
    meeting.areaId = optionalId(areaId);
    meeting.projectId = optionalId(projectId);
    views.database->writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
    settle();
    return dictionaryIdText(meeting.id);
}

void DictionaryLibrary::addLine(const QString& meetingId, const QString& text) {
    // No start time is set, so lines added this way tie on startMs and storedLines() orders them
    // by rowid.
    storage::Segment segment;
    segment.id = QUuid::createUuid();
    segment.meetingId = QUuid(meetingId);
    segment.trackKind = QStringLiteral("mic");
    segment.text = text;
    views.database->writer().write([&](sql::Connection& db) { sql::insert(db, segment); });
}

void DictionaryLibrary::addLines(const QString& meetingId, int count, const QStringList& texts) {
    views.database->writer().write([&](sql::Connection& db) {
        storage::Segment segment;
        segment.meetingId = QUuid(meetingId);
        segment.trackKind = QStringLiteral("mic");
        for (int i = 0; i < count; ++i) {
            // The one segment object is reused for all rows, so it needs a new id each time round.
            segment.id = QUuid::createUuid();
            segment.startMs = i * 1000;
            segment.endMs = segment.startMs + 900;
            segment.text = texts[i % texts.size()];
            sql::insert(db, segment);
        }
    });
}

void DictionaryLibrary::show(const QString& meetingId) {
    if (meetingId.isEmpty())
        library->setSelection(app::LibraryModel::Selection{app::LibraryModel::Page::tasks, {}});
    else
        library->setSelection(app::LibraryModel::Selection{app::LibraryModel::Page::meeting, QUuid(meetingId)});
}

void DictionaryLibrary::setDraft(const QString& wrong, const QString& line) {
    // A new id is made on each call, so setting the same words twice still yields two different
    // draft ids.
    library->setDictionaryDraft(app::LibraryModel::DictionaryDraft{QUuid::createUuid(), wrong, line});
}

QString DictionaryLibrary::draftId() const {
    return library->dictionaryDraftId();
}

QString DictionaryLibrary::storedTerms() const {
    // A scope id may be stored as a blob or as dashed text; both branches give the same 32
    // lower-case digits. NULL needs its own branch, because joining NULL with || would make the
    // whole row NULL.
    return sqlite(QStringLiteral(
        "SELECT term || '|' || aliases || '|' || CASE WHEN scopeId IS NULL THEN '' WHEN typeof(scopeId) = 'blob' "
        "THEN lower(hex(scopeId)) ELSE lower(replace(scopeId, '-', '')) END FROM dictionaryTerm ORDER BY term"));
}

QString DictionaryLibrary::storedLines(const QString& meetingId) const {
    // The first comparison matches ids stored as blobs, the second those stored as text. They
    // cannot be confused: hex() of a 36-character text has 72 digits, not 32.
    return sqlite(QStringLiteral("SELECT text FROM segment WHERE lower(hex(meetingId)) = '%1' "
                                 "OR lower(meetingId) = '%2' ORDER BY startMs, rowid")
                      .arg(QString(meetingId).remove(QLatin1Char('-')).toLower(), meetingId.toLower()));
}

void DictionaryLibrary::refuseTerms() {
    views.database->writer().write([](sql::Connection& db) {
        // The triggers live in the database file, so they apply to every connection. ABORT undoes
        // the refused statement; deleting terms still works.
        db.executeScript(QStringLiteral(
            "CREATE TRIGGER refuseTermInsert BEFORE INSERT ON dictionaryTerm BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER refuseTermUpdate BEFORE UPDATE ON dictionaryTerm BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    });
}

QString DictionaryLibrary::sqlite(const QString& query) const {
    QProcess process;
    // The query is passed as an argument without a shell, so its quotes need no escaping. Trimming
    // removes the final newline, and a query without rows gives an empty string.
    process.start(QStringLiteral("sqlite3"),
                  {QDir(views.dataFolder()).filePath(QStringLiteral("veskara.sqlite")), query});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void DictionaryLibrary::settle() const {
    // Later passes catch deliveries that earlier ones set off. Work still running on another
    // thread is not waited for.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace testviews
