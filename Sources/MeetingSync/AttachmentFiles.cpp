/*
 * Moves attachment files between this device and the synchronised blob store, and clears away
 * folders whose meeting is gone. Public calls check state and fetch the client on the caller's
 * thread, then queue a job on a one-thread pool; its results are posted back through the
 * application object, where the problem, the uploading flag and the set of loading ids are
 * changed. Uploads run as one pass over the pending rows, downloads as one job per request. Remote
 * deletions go through the same queue and report nothing back.
 */
#include "MeetingSync/AttachmentFiles.h"

#include "Storage/Database/AppDatabase.h"
#include "Support/TemporaryFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <sys/stat.h>

namespace meetingsync {

using syncing::SyncBlobProblem;
using syncing::SyncProblem;
using Kind = SyncBlobProblem::Kind;

namespace {

QString idText(const QUuid& id) {
    // Blob ids, blob groups and folder names are all derived from this upper-case form without
    // braces, so changing it would lead away from files and blobs already stored.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool isConnection(const SyncProblem& problem) {
    return problem.kind() == SyncProblem::Kind::offline || problem.kind() == SyncProblem::Kind::unreachable;
}

bool isSymLink(const QString& path) {
    struct stat info {};
    // lstat looks at the link itself, so a link with a missing target still counts. A path that
    // does not exist gives false.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

AttachmentFiles::AttachmentFiles(std::shared_ptr<storage::AppDatabase> database, QString root, Client client,
                                 QObject* parent)
    : QObject(parent), database_(std::move(database)), root_(std::move(root)), client_(std::move(client)) {
    // One thread runs the jobs one after another in the order they were queued, so a transfer and
    // a deletion never overlap.
    worker_.setMaxThreadCount(1);
}

AttachmentFiles::~AttachmentFiles() {
    // Jobs that have not started are dropped, and their callbacks never run.
    worker_.clear();
    // A transfer under way waits for the transport on this thread.
    QDeadlineTimer deadline(30000);
    // Waiting in slices of 20 ms lets events be processed in between; one long wait would block
    // the very transfer it waits for.
    while (!worker_.waitForDone(20) && !deadline.hasExpired() && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void AttachmentFiles::work(std::function<void()> job) {
    worker_.start(std::move(job));
}

QStringList AttachmentFiles::loadingIds() const {
    QStringList ids;
    for (const QUuid& id : loading_)
        ids << idText(id);
    // The set has no fixed order, so sorting keeps the list the same for the same ids.
    ids.sort();
    return ids;
}

QString AttachmentFiles::message(const Problem& problem) {
    switch (problem.kind()) {
    case Kind::sync:
        if (isConnection(problem.problem()))
            return tr("Keine Verbindung. Der Anhang lädt, sobald du wieder online bist.");
        return tr("Der Abgleich der Anhänge klappt gerade nicht.");
    case Kind::tooLarge:
        return tr("Ein Anhang ist für den Abgleich zu groß (über 100 MB). Er bleibt auf diesem Gerät.");
    case Kind::meetingFull:
        return tr("Die Anhänge dieses Meetings sind zusammen über 250 MB. Weitere bleiben auf diesem Gerät.");
    case Kind::quotaExceeded:
        return tr("Speicher für Anhänge voll (10 GB). Neue Anhänge bleiben auf diesem Gerät.");
    case Kind::missing:
        return tr("Dieser Anhang ist noch nicht abgeglichen. Öffne ihn auf dem Gerät, auf dem er angehängt wurde.");
    case Kind::unreadable:
        return tr("Der Anhang ließ sich nicht öffnen.");
    }
    return {};
}

QString AttachmentFiles::folder(const QString& root, const QUuid& meetingId) {
    return root + QLatin1Char('/') + idText(meetingId);
}

QString AttachmentFiles::safeName(const QString& fileName) {
    QString name;
    for (QChar c : fileName) {
        // Separators become "-", so the name stays a single path component. Control and format
        // characters are dropped; the latter include the bidirectional marks that change how a
        // name is displayed.
        if (c == QLatin1Char('/') || c == QLatin1Char(':'))
            name += QLatin1Char('-');
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            name += c;
    }
    // Tested after the dropping, so a name such as a control character followed by ".x" is caught
    // too. This also covers "." and "..".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) return QStringLiteral("Anhang");
    // 255 bytes per name: the id, "-" and the rest, kept with its extension where it fits.
    constexpr int budget = 255 - 37;
    // The budget is 218 bytes of UTF-8, not characters. With 300 letters "a" and ".pdf", the 4
    // bytes of the extension stay and the stem is cut to 214.
    if (name.toUtf8().size() > budget) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // At most 16 UTF-16 units including the dot count as an extension, which is under 50 bytes
        // and so fits the budget. A longer tail is cut like the rest of the name.
        const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        QString stem = name.left(name.size() - extension.size());
        while (!stem.isEmpty() && (stem + extension).toUtf8().size() > budget)
            stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
        name = stem + extension;
    }
    return name;
}

void AttachmentFiles::setProblem(const std::optional<Problem>& problem) {
    if (problem == problem_) return;
    problem_ = problem;
    emit problemChanged();
}

void AttachmentFiles::setUploading(bool uploading) {
    if (uploading == uploading_) return;
    uploading_ = uploading;
    emit uploadingChanged();
}

void AttachmentFiles::clearProblem() {
    setProblem(std::nullopt);
}

void AttachmentFiles::uploadPending() {
    // One pass at a time: the flag stays set until the posted result clears it. Rows added after
    // the pass has read its list wait for a later call.
    if (uploading_ || !database_) return;
    const auto client = client_ ? client_() : nullptr;
    if (!client) return;
    setUploading(true);
    QPointer<AttachmentFiles> self(this);
    auto database = database_;
    // The worker edits its own copy; problem_ itself is touched only on the object's thread.
    const std::optional<Problem> before = problem_;
    work([self, database, client, before] {
        std::optional<Problem> problem = before;
        bool whole = true;
        QList<storage::Attachment> rows;
        try {
            // Blob ids are keyed by the space: files uploaded into another one are not in this.
            try {
                database->bindBlobSpace(client->rid(QStringLiteral("space"), QStringLiteral("blobs")));
            } catch (const SyncProblem&) {
            }
            rows = database->attachmentsToUpload();
        } catch (const std::exception&) {
        }
        for (const storage::Attachment& row : rows) {
            QFile file(row.storedPath);
            // A file that cannot be opened is passed over without a problem, and the pass still
            // counts as whole.
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            QString blobId, group;
            try {
                blobId = client->blobId(idText(row.id));
                group = client->blobGroup(idText(row.meetingId));
            } catch (const SyncProblem& failure) {
                // A lost connection leaves the shown problem as it was. The pass ends here either
                // way, and the remaining rows are left for a later call.
                if (!isConnection(failure)) problem = Problem(failure);
                whole = false;
                break;
            }
            try {
                client->uploadBlob(bytes, blobId, group);
                try {
                    database->markUploaded(row.id, bytes.size(), QDateTime::currentDateTimeUtc());
                } catch (const std::exception&) {
                }
                // One success clears other problems but not a full quota, since a small file may
                // fit where the next does not. That one is lifted only after the loop.
                if (problem && problem->kind() != Kind::quotaExceeded) problem.reset();
            } catch (const SyncBlobProblem& failure) {
                // These limits concern one file or one meeting, so other rows may still go through
                // and the pass is not marked as broken off.
                if (failure.kind() == Kind::tooLarge || failure.kind() == Kind::meetingFull) {
                    problem = failure;
                    continue;
                }
                // The other failures would meet the following rows as well, so the pass stops.
                whole = false;
                if (failure.kind() == Kind::sync && isConnection(failure.problem()))
                    problem.reset();
                else
                    problem = failure;
                break;
            }
        }
        // Only a pass that reached the end of its list lifts the quota message. If it was shown
        // before and row 2 of 3 hits the quota again, it stays, even though row 1 was uploaded.
        if (whole && problem && problem->kind() == Kind::quotaExceeded) problem.reset();
        // Posted to the application object because this one may be destroyed before the job ends;
        // the guarded pointer is tested on the receiving thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, problem] {
                if (!self) return;
                // The problem is set before the flag falls, so a listener to uploadingChanged sees
                // the result. The flag is down before uploadEnded, so a slot there can start the
                // next pass.
                self->setProblem(problem);
                self->setUploading(false);
                emit self->uploadEnded();
            },
            Qt::QueuedConnection);
    });
}

void AttachmentFiles::localUrl(const storage::Attachment& attachment, LocalUrl done) {
    // Answers known at once are queued too, so a caller on the application's thread gets them only
    // after this call has returned.
    auto answer = [done](std::optional<QString> path, std::optional<Problem> problem) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, path, problem] { done(path, problem); }, Qt::QueuedConnection);
    };
    // A local copy needs neither client nor network, so it is checked first.
    if (attachment.isLocal()) return answer(attachment.storedPath, std::nullopt);
    if (!attachment.uploadedAt) return answer(std::nullopt, Problem(Kind::missing));
    const auto client = client_ && database_ ? client_() : nullptr;
    // Without sync the file cannot come from anywhere: shown as not synchronised yet.
    if (!client) return answer(std::nullopt, Problem(Kind::missing));
    loading_.insert(attachment.id);
    emit loadingChanged();
    QPointer<AttachmentFiles> self(this);
    auto database = database_;
    const QString root = root_;
    work([self, database, client, attachment, root, done] {
        std::optional<QString> path;
        std::optional<Problem> problem;
        try {
            const QString blobId = client->blobId(idText(attachment.id));
            const QByteArray bytes = client->downloadBlob(blobId);
            // The id in front keeps two attachments called "report.pdf" in one meeting apart.
            const QString meetingFolder = folder(root, attachment.meetingId);
            const QString target = meetingFolder + QLatin1Char('/') + idText(attachment.id) + QLatin1Char('-') +
                                   safeName(attachment.fileName);
            // Never through a link: the folder is ours and only ours.
            if (isSymLink(meetingFolder) || isSymLink(target)) throw Problem(Kind::unreadable);
            if (!QDir().mkpath(meetingFolder)) throw Problem(Kind::unreadable);
            // Set on each download, so a folder that already existed also ends up open to its
            // owner alone.
            QFile::setPermissions(meetingFolder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            const support::TemporaryNames names{QByteArrayLiteral(".fetch."), QByteArrayLiteral("XXXXXX")};
            // The bytes go to a temporary name in the same folder and take the target name only
            // after they are written and synced, so a failed write leaves no partial file under
            // the final name.
            auto file = support::TemporaryFile::create(meetingFolder, names);
            if (!file || !file->writeAndSync(bytes) || !file->replace(target)) throw Problem(Kind::unreadable);
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            try {
                // Recorded only once the file is in place, so the database does not point at a
                // file still being written. If recording fails, the caller gets a problem although
                // the file exists.
                database->setLocalCopy(attachment.id, target);
            } catch (const std::exception&) {
                throw Problem(Kind::unreadable);
            }
            // Set last, so the callback receives either a path or a problem, not both.
            path = target;
        } catch (const SyncProblem& failure) {
            problem = Problem(failure);
        } catch (const SyncBlobProblem& failure) {
            problem = failure;
        } catch (const std::exception&) {
            // Unexpected exceptions count as unreachable, which message() words as a missing
            // connection.
            problem = Problem(SyncProblem::unreachable());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, path, problem, id = attachment.id] {
                // If the same attachment was requested twice, the first job to finish removes the
                // id and the second emits nothing.
                if (self && self->loading_.remove(id)) emit self->loadingChanged();
                // Runs even when this object is gone, so the callback must not rely on it.
                done(path, problem);
            },
            Qt::QueuedConnection);
    });
}

void AttachmentFiles::deleted(const storage::Attachment& attachment) {
    if (!attachment.uploadedAt) return;
    const auto client = client_ ? client_() : nullptr;
    if (!client) return;
    // A failed deletion is swallowed and not tried again here.
    work([client, id = idText(attachment.id)] {
        try {
            client->deleteBlob(client->blobId(id));
        } catch (const std::exception&) {
        }
    });
}

void AttachmentFiles::meetingDeleted(const QUuid& meetingId) {
    const auto client = client_ ? client_() : nullptr;
    if (!client) return;
    // Queued behind an upload pass already under way, so blobs which that pass sends for this
    // meeting are there before the group is deleted.
    work([client, id = idText(meetingId)] {
        try {
            client->deleteBlobGroup(client->blobGroup(id));
        } catch (const std::exception&) {
        }
    });
}

void AttachmentFiles::removeOrphans() {
    // On the fallback no meeting exists: every folder would read as an orphan.
    if (!database_) return;
    QDir dir(root_);
    if (!dir.exists()) return;
    // Hidden and system entries are included because Qt lists broken links only with the system
    // filter.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QUuid id = QUuid::fromString(name);
        // Names that are not an id are left alone, so only entries named like a meeting folder can
        // be removed.
        if (id.isNull()) continue;
        try {
            if (database_->meeting(id)) continue;
        } catch (const std::exception&) {
            // After a database error an unknown meeting cannot be told from a deleted one, so the
            // whole sweep stops rather than remove a folder still in use.
            return;
        }
        const QString path = dir.filePath(name);
        // A link goes as a link: what it points at is not ours to remove.
        if (isSymLink(path) || !QFileInfo(path).isDir())
            QFile::remove(path);
        else
            QDir(path).removeRecursively();
    }
}

} // namespace meetingsync
