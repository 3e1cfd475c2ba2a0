/*
 * Moves meetings into and out of the trash, deletes them for good, and feeds the list for the
 * trash page. User actions run their database call inside record(), which turns an exception into
 * the stored error text; the list itself changes only when the database observation delivers new
 * rows. The timed purge deletes rows on a std::async thread, and finishPurge() then collects the
 * outcome and removes the files on the object's own thread. Permanent deletion takes rows before
 * files, because the returned meeting values tell removeFiles() what to delete.
 */
#include "App/Sources/LibraryViews/Trash.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "Storage/Reports/SafeFileRemoval.h"
#include "Support/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace app {

namespace {

// QUuid prints lowercase hex, while the folder names are built in upper case, which matters on a
// case-sensitive file system. IdRole hands out the lowercase form, and QUuid parses either.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

using support::describe;

} // namespace

// ---- the list ----

int TrashMeetingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(meetings_.size());
}

QVariant TrashMeetingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= meetings_.size()) return {};
    const storage::Meeting& meeting = meetings_.at(index.row());
    switch (role) {
    case IdRole:
        return meeting.id.toString(QUuid::WithoutBraces);
    case TitleRole:
        return meeting.displayTitle();
    case DetailRole:
        return detail(meeting);
    default:
        return {};
    }
}

QHash<int, QByteArray> TrashMeetingsModel::roleNames() const {
    return {{IdRole, "meetingId"}, {TitleRole, "title"}, {DetailRole, "detail"}};
}

bool TrashMeetingsModel::set(const QList<storage::Meeting>& meetings) {
    // An equal list skips the model reset, which would make attached views rebuild their rows, and
    // the false result keeps Trash from emitting meetingsChanged.
    if (meetings == meetings_) return false;
    beginResetModel();
    meetings_ = meetings;
    endResetModel();
    return true;
}

QString TrashMeetingsModel::detail(const storage::Meeting& meeting) {
    QStringList parts{MeetingFormat::day(meeting.startedAt), MeetingFormat::time(meeting.startedAt)};
    if (meeting.deletedAt) {
        // The day count is widened to 64 bits before it becomes seconds; 30 days, for example,
        // would give 2,592,000. These are elapsed seconds, so a daylight saving change shifts the
        // local hour.
        const QDateTime goes =
            meeting.deletedAt->addSecs(qint64(storage::AppDatabase::trashRetentionDays) * 86'400);
        parts << QCoreApplication::translate("LibraryViews", "wird am ") + MeetingFormat::dayMonth(goes) +
                     QCoreApplication::translate("LibraryViews", " gelöscht");
    }
    return parts.join(QStringLiteral(" · "));
}

// ---- the trash ----

Trash::Trash(std::shared_ptr<storage::AppDatabase> database, audiocapture::RecordingStore store,
             MirrorWriter* mirror, std::function<void(const QUuid&)> deletedForGood, support::Clock& clock,
             QObject* parent)
    : QObject(parent), database_(std::move(database)), store_(std::move(store)), mirror_(mirror),
      deletedForGood_(std::move(deletedForGood)), clock_(clock), model_(this) {
    // Both observation callbacks hold a QPointer, so a delivery that arrives after the trash is
    // destroyed does nothing.
    QPointer<Trash> self(this);
    observation_ = database_->observeTrash(
        [self](const QList<storage::Meeting>& meetings) {
            if (self && self->model_.set(meetings)) emit self->meetingsChanged();
        },
        // Aside: the list is read from every meeting's row, which the window's start need not wait for.
        sql::Scheduler::background(this),
        [self](std::exception_ptr error) {
            if (self) self->setError(describe(error));
        });
    timer_ = clock_.schedule(std::chrono::milliseconds(0), this, [this] { purgeAndWait(); });
}

Trash::~Trash() {
    // This must run before any member is destroyed: the purge thread still uses `this` to post its
    // queued call, and the outcome needs store_, mirror_ and the hook.
    finishPurge();
}

void Trash::purgeAndWait() {
    purgeAside();
    timer_ = clock_.schedule(purgeInterval, this, [this] { purgeAndWait(); });
}

void Trash::purgeAside() {
    // The one before started an hour ago (under a manual clock: at the last tick), so one after
    // the other as the clock says, never two at once.
    finishPurge();
    // The thread gets its own reference to the database and a time read beforehand, so it touches
    // neither database_ nor the clock. The earlier outcome has to be collected first, since
    // assigning over the future would drop it along with the list of files to remove.
    purging_ = std::async(std::launch::async, [this, database = database_, now = clock_.now()] {
        PurgeOutcome outcome;
        try {
            outcome.deleted = database->purgeTrash(false, now);
        } catch (...) {
            // An exception is carried to the other thread as a pointer, and finishPurge() rethrows
            // it inside record(), so it ends up as error text like any other failure.
            outcome.error = std::current_exception();
        }
        // Posted before the outcome is ready: the destructor waits for it, so `this` still lives.
        QMetaObject::invokeMethod(
            this, [this] { finishPurge(); }, Qt::QueuedConnection);
        return outcome;
    });
}

void Trash::finishPurge() {
    // The queued call, the next purge and the destructor all come here. get() leaves the future
    // invalid, so a later caller returns at once until another purge has started.
    if (!purging_.valid()) return;
    const PurgeOutcome outcome = purging_.get();
    record([&] {
        if (outcome.error) std::rethrow_exception(outcome.error);
        for (const storage::Meeting& meeting : outcome.deleted)
            removeFiles(meeting);
    });
}

template <typename F> void Trash::record(F&& operation) {
    try {
        operation();
        // Reached only when the operation did not throw, so a success also clears an error left by
        // a different, earlier operation.
        setError(std::nullopt);
    } catch (...) {
        setError(describe(std::current_exception()));
    }
}

void Trash::setError(const std::optional<QString>& error) {
    if (error_ == error) return;
    error_ = error;
    emit errorChanged();
}

void Trash::moveToTrash(const QUuid& id) {
    record([&] {
        const std::optional<storage::Meeting> meeting = database_->meeting(id);
        // The path is read up front because the last step clears it. If the database move throws,
        // the mirror file and its stored path both stay untouched.
        const std::optional<QString> path = meeting ? meeting->mirrorPath : std::nullopt;
        database_->moveToTrash(id, clock_.now());
        if (path && mirror_) storage::removeFileInside(mirror_->mirror().root(), *path);
        database_->setMirrorPath(std::nullopt, id);
    });
}

void Trash::moveAllToTrash(const QList<QUuid>& ids) {
    // Each moveToTrash() call overwrites error_, so the first failure is kept aside. With three
    // ids where only the second fails, the third clears the error and the last line puts the
    // second's text back.
    std::optional<QString> failure;
    for (const QUuid& id : ids) {
        moveToTrash(id);
        if (error_ && !failure) failure = error_;
    }
    if (failure) setError(failure);
}

void Trash::restore(const QUuid& id) {
    bool restored = false;
    record([&] {
        database_->restoreFromTrash(id);
        restored = true;
    });
    // A meeting still in the trash gets no mirror file: it would stay behind once it is purged.
    if (restored && mirror_) mirror_->writeNow(id);
}

void Trash::deleteForever(const QUuid& id) {
    record([&] {
        const std::optional<storage::Meeting> meeting = database_->deletePermanently(id);
        if (meeting) removeFiles(*meeting);
    });
}

void Trash::empty() {
    record([&] { purge(true); });
}

QString Trash::emptyMessage(int count) {
    if (count == 1)
        return QCoreApplication::translate(
            "LibraryViews",
            "1 Meeting wird mit Transkript, Notizen, Zusammenfassung, Audio und Markdown-Datei "
            "gelöscht. Das lässt sich nicht rückgängig machen.");
    return QCoreApplication::translate(
               "LibraryViews", "%1 Meetings werden mit Transkript, Notizen, Zusammenfassung, Audio und "
                               "Markdown-Datei gelöscht. Das lässt sich nicht rückgängig machen.")
        .arg(count);
}

void Trash::purge(bool everything) {
    // Unlike the timed purge, this deletes the rows on the calling thread, so the caller waits for
    // the database.
    const QList<storage::Meeting> deleted = database_->purgeTrash(everything, clock_.now());
    for (const storage::Meeting& meeting : deleted)
        removeFiles(meeting);
}

QString Trash::attachmentsRoot() const {
    // A recordings root of /data/Recordings gives /data/Attachments. The root must not end in a
    // slash, or QFileInfo would take the root itself as the folder above.
    return QFileInfo(store_.root).absoluteDir().filePath(QStringLiteral("Attachments"));
}

void Trash::removeFiles(const storage::Meeting& meeting) {
    if (deletedForGood_) deletedForGood_(meeting.id);
    const QString attachments = attachmentsRoot();
    removeFolderInside(attachments, QDir(attachments).filePath(uuidText(meeting.id)));
    // Folder names come from the ids, never from what a manifest or the library says of a path.
    for (const audiocapture::RecordingManifest& part : store_.parts(meeting.id))
        removeFolderInside(store_.root, QDir(store_.root).filePath(uuidText(part.id)));
    // If a part carries the meeting's own id, its folder is already gone here and the call just
    // returns false.
    removeFolderInside(store_.root, QDir(store_.root).filePath(uuidText(meeting.id)));
    if (meeting.mirrorPath && mirror_)
        storage::removeFileInside(mirror_->mirror().root(), *meeting.mirrorPath);
}

bool removeFolderInside(const QString& root, const QString& path) {
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder would pass it; the link test has to stand
    // beside it. A missing path returns false too.
    if (info.isSymLink() || !info.isDir()) return false;
    // Hidden and system entries are listed as well, since a single leftover dot file would make
    // the final rmdir fail. Leaving out "." and ".." keeps the recursion from climbing out of the
    // folder.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A skipped link keeps its folder non-empty, so that folder and every one around it stay,
        // while the plain files beside it are still removed.
        if (entry.isSymLink()) continue;
        if (entry.isDir())
            removeFolderInside(root, entry.absoluteFilePath());
        else
            storage::removeFileInside(root, entry.absoluteFilePath());
    }
    // rmdir removes only an empty, real folder; a symlink put in its place meanwhile is refused.
    return QDir().rmdir(path);
}

} // namespace app
