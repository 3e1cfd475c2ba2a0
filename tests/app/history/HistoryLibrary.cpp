/*
 * Plants meetings, areas, projects and tags in a real library database and reads page state back
 * for the tests. Writes go through the library's own calls or as SQL on its writer, while sqlite()
 * reaches the same file from a separate process. The model sits over that database and takes
 * changes in through the event loop, so a caller has to deliver events, for instance with
 * settle(), before reading what the model made of them. Ids go out as text without braces and are
 * parsed back into QUuid on the way in.
 */
#include "HistoryLibrary.h"

#include "App/Sources/History/HistoryServices.h"
#include "KeltoUI/Design/UiClock.h"
#include "Sql/Record.h"

#include <QDir>
#include <QProcess>

// Both members are fully built before this body runs, so the pointers handed out here already
// refer to live objects.
HistoryLibrary::HistoryLibrary() {
    app::HistoryServices::install({&model, &views.clock});
    keltoui::setUiClock(&views.clock);
}

HistoryLibrary::~HistoryLibrary() {
    // The body runs before `model` and `views` are destroyed, so the installed pointers are
    // withdrawn while their targets still exist.
    keltoui::setUiClock(nullptr);
    app::HistoryServices::install({});
}

QStringList HistoryLibrary::addMeetings(int count, const QString& title, int daysAgo) {
    QList<storage::Meeting> meetings;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        storage::Meeting meeting;
        meeting.id = QUuid::createUuid();
        meeting.title = title + QLatin1Char(' ') + QString::number(i + 1);
        // With count 3 and daysAgo 200, "<title> 1" starts 200 days back and "<title> 3" 202 days
        // back: the returned ids run from newest to oldest.
        meeting.startedAt = views.clock.now().addDays(-(daysAgo + i));
        meeting.endedAt = meeting.startedAt.addSecs(1800);
        meeting.status = storage::Meeting::Status::finished;
        meetings.append(meeting);
        ids.append(meeting.id.toString(QUuid::WithoutBraces));
    }
    views.database->writer().write([&](sql::Connection& db) {
        for (const auto& meeting : meetings)
            sql::insert(db, meeting);
    });
    return ids;
}

QString HistoryLibrary::addMeetingAt(const QString& title, const QString& start, double seconds) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = title;
    meeting.startedAt = QDateTime::fromString(start, Qt::ISODate);
    // Multiplying before the cast keeps fractions: 1.5 becomes 1500 ms. A negative value leaves
    // the end unset, though the status is still finished.
    if (seconds >= 0) meeting.endedAt = meeting.startedAt.addMSecs(qint64(seconds * 1000));
    meeting.status = storage::Meeting::Status::finished;
    views.database->writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
    return meeting.id.toString(QUuid::WithoutBraces);
}

void HistoryLibrary::settle() {
    // A fixed number of rounds, because handling one delivered event can queue another.
    for (int i = 0; i < 5; ++i)
        testviews::deliver();
}

void HistoryLibrary::setNotes(const QString& meetingId, const QString& notes) {
    views.database->updateNotes(notes, QUuid(meetingId));
}

void HistoryLibrary::rename(const QString& meetingId, const QString& title) {
    views.database->writer().write([&](sql::Connection& db) {
        db.execute("UPDATE meeting SET title = ? WHERE id = ?", sql::args(title, QUuid(meetingId)));
    });
}

QString HistoryLibrary::addArea(const QString& name) {
    return views.database->createArea(name).id.toString(QUuid::WithoutBraces);
}

QString HistoryLibrary::addProject(const QString& name, const QString& areaId) {
    return views.database->createProject(name, QUuid(areaId)).id.toString(QUuid::WithoutBraces);
}

QString HistoryLibrary::addTag(const QString& name) {
    return views.database->tag(name).id.toString(QUuid::WithoutBraces);
}

void HistoryLibrary::tag(const QString& meetingId, const QString& tagId) {
    views.database->addTag(QUuid(tagId), QUuid(meetingId));
}

void HistoryLibrary::file(const QString& meetingId, const QString& areaId, const QString& projectId) {
    // An empty id becomes an empty optional, not a null QUuid. Both columns are written on each
    // call, so leaving out the project replaces an earlier one.
    const auto optionalId = [](const QString& id) { return id.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid(id)); };
    views.database->writer().write([&](sql::Connection& db) {
        db.execute("UPDATE meeting SET areaId = ?, projectId = ? WHERE id = ?",
                   sql::args(optionalId(areaId), optionalId(projectId), QUuid(meetingId)));
    });
}

void HistoryLibrary::presetHistory(const QString& search, const QString& areaId) {
    storage::HistoryQuery query;
    query.search = search;
    // Left unset for an empty id; a null QUuid would count as a chosen area.
    if (!areaId.isEmpty()) query.areaId = QUuid(areaId);
    model.setHistoryPreset(query);
}

QString HistoryLibrary::historyScope() const {
    const auto& scope = model.historyScope();
    if (!scope) return {};
    using Kind = app::LibraryModel::Filter::Kind;
    const QString kind = scope->kind == Kind::area ? QStringLiteral("area")
                         : scope->kind == Kind::project ? QStringLiteral("project")
                                                        : QStringLiteral("tag");
    return kind + QLatin1Char(':') + scope->id.toString(QUuid::WithoutBraces);
}

QString HistoryLibrary::databasePath() const {
    return QDir(views.dataFolder()).filePath(QStringLiteral("veskara.sqlite"));
}

QString HistoryLibrary::sqlite(const QString& sql) const {
    QProcess process;
    // The SQL travels as one argument without a shell, so quotes and semicolons in it need no
    // escaping.
    process.start(QStringLiteral("sqlite3"), {databasePath(), sql});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Nothing renames the table back, so a library is of no further use for meeting reads after this.
void HistoryLibrary::breakMeetingTable() {
    // Another program renames the table under the running library.
    sqlite(QStringLiteral("ALTER TABLE meeting RENAME TO meetingGone;"));
}
