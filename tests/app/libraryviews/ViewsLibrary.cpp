#include "ViewsLibrary.h"

#include "App/Sources/LibraryViews/LibraryServices.h"
#include "Sql/Record.h"
#include "Storage/Reports/MarkdownMirror.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace testviews {

namespace {

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

} // namespace

ViewsLibrary::ViewsLibrary(bool withTrash, QObject* parent) : QObject(parent) {
    QDir(dir_.path()).mkpath(QStringLiteral("data/Recordings"));
    QDir(dir_.path()).mkpath(QStringLiteral("data/Attachments"));
    QDir(dir_.path()).mkpath(QStringLiteral("Documents/veskara"));
    QDir(dir_.path()).mkpath(QStringLiteral("outside"));
    writeFile(QDir(outside()).filePath(QStringLiteral("keep.txt")), "not the library's");
    database = storage::AppDatabase::open(QDir(dataFolder()).filePath(QStringLiteral("veskara.sqlite")));
    mirror = std::make_unique<app::MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot()), clock);
    app::LibraryServices& services = app::LibraryServices::shared();
    services.setDatabase(database);
    services.setClock(clock);
    services.setUndoStack(&undo);
    if (withTrash) {
        trash = std::make_unique<app::Trash>(
            database, store(), mirror.get(), [this](const QUuid& id) { deletedForGood.append(id); }, clock);
        services.setTrash(trash.get());
    }
}

ViewsLibrary::~ViewsLibrary() {
    app::LibraryServices& services = app::LibraryServices::shared();
    services.setTrash(nullptr);
    services.setUndoStack(nullptr);
    services.setClock(support::Clock::system());
    services.setDatabase(nullptr);
}

QString ViewsLibrary::dataFolder() const {
    return QDir(dir_.path()).filePath(QStringLiteral("data"));
}
QString ViewsLibrary::mirrorRoot() const {
    return QDir(dir_.path()).filePath(QStringLiteral("Documents/veskara"));
}
QString ViewsLibrary::outside() const {
    return QDir(dir_.path()).filePath(QStringLiteral("outside"));
}
audiocapture::RecordingStore ViewsLibrary::store() const {
    return audiocapture::RecordingStore(QDir(dataFolder()).filePath(QStringLiteral("Recordings")));
}

QString ViewsLibrary::addMeeting(const QString& title, int daysAgo) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = title;
    meeting.startedAt = clock.now().addDays(-daysAgo);
    meeting.endedAt = meeting.startedAt.addSecs(1800);
    meeting.status = storage::Meeting::Status::finished;
    database->writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
    return meeting.id.toString(QUuid::WithoutBraces);
}

QString ViewsLibrary::addContact(const QString& name, bool isSelf) {
    storage::Contact contact;
    contact.id = QUuid::createUuid();
    contact.name = name;
    contact.isSelf = isSelf;
    contact.createdAt = clock.now();
    database->save(contact);
    return contact.id.toString(QUuid::WithoutBraces);
}

QString ViewsLibrary::addTask(const QString& meetingId, const QString& text, const QString& assignee,
                              int dueInDays, bool done, const QString& source) {
    storage::ActionItem task;
    task.id = QUuid::createUuid();
    task.meetingId = QUuid(meetingId);
    if (!assignee.isEmpty()) task.assigneeContactId = QUuid(assignee);
    task.text = text;
    if (dueInDays > -1000) task.dueDate = clock.now().addDays(dueInDays);
    task.done = done;
    task.source = storage::fromString(source, std::type_identity<storage::ActionItem::Source>())
                      .value_or(storage::ActionItem::Source::manual);
    database->writer().write([&](sql::Connection& db) { sql::insert(db, task); });
    return task.id.toString(QUuid::WithoutBraces);
}

void ViewsLibrary::setSummary(const QString& meetingId, const QString& markdown) {
    database->writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET summaryMarkdown = ? WHERE id = ?"),
                   sql::args(markdown, QUuid(meetingId)));
    });
}

QString ViewsLibrary::summary(const QString& meetingId) const {
    const std::optional<storage::Meeting> meeting = database->meeting(QUuid(meetingId));
    return meeting ? meeting->summaryMarkdown.value_or(QString()) : QString();
}

int ViewsLibrary::taskCount() const {
    return database->writer().read([](sql::Connection& db) {
        return int(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM actionItem")).value_or(0));
    });
}

QString ViewsLibrary::writeMirror(const QString& meetingId) {
    mirror->writeNow(QUuid(meetingId));
    const std::optional<storage::Meeting> meeting = database->meeting(QUuid(meetingId));
    return meeting ? meeting->mirrorPath.value_or(QString()) : QString();
}

void ViewsLibrary::setMirrorPath(const QString& meetingId, const QString& path) {
    database->setMirrorPath(path, QUuid(meetingId));
}

QString ViewsLibrary::addRecording(const QString& meetingId, const QString& partOf) {
    audiocapture::RecordingManifest manifest;
    manifest.id = partOf.isEmpty() ? QUuid(meetingId) : QUuid::createUuid();
    manifest.startedAt = clock.now();
    manifest.state = audiocapture::RecordingManifest::State::finished;
    manifest.endedAt = clock.now();
    if (!partOf.isEmpty()) manifest.partOf = QUuid(partOf);
    const audiocapture::RecordingStore recordings = store();
    recordings.save(manifest);
    writeFile(QDir(recordings.folder(manifest.id)).filePath(QStringLiteral("mic.caf")), "caff");
    return recordings.folder(manifest.id);
}

QString ViewsLibrary::addAttachments(const QString& meetingId) {
    const QString folder =
        QDir(dataFolder()).filePath(QStringLiteral("Attachments/") + idText(QUuid(meetingId)));
    QDir().mkpath(folder);
    writeFile(QDir(folder).filePath(QStringLiteral("slides.pdf")), "%PDF");
    return folder;
}

bool ViewsLibrary::symlink(const QString& target, const QString& link) const {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool ViewsLibrary::exists(const QString& path) const {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool ViewsLibrary::meetingExists(const QString& meetingId) const {
    return database->meeting(QUuid(meetingId)).has_value();
}

void ViewsLibrary::advanceSeconds(double seconds) {
    clock.advance(std::chrono::milliseconds(qint64(seconds * 1000)));
    // A purge the clock started deletes aside: the checks after a step of time see its end.
    if (trash) trash->finishPurge();
}

} // namespace testviews
