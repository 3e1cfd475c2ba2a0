/*
 * Copies files into a folder per meeting below root_, records them in the database and reads their
 * text; it also opens, reveals and removes them. An add becomes a job that step works through one
 * file at a time: copy on a worker thread, save the record on this object's thread, read the text
 * on a worker, then step again until finish reports the failures. keepPending mirrors the paths
 * not yet stored in a JSON file, from which the next start resumes. errors_ holds one message per
 * meeting, and readingText_ holds the budgets through which a running reading is cancelled.
 */
#include "App/Sources/Attachments/MeetingAttachments.h"

#include "Intelligence/AttachmentText.h"
#include "Storage/Meetings/AttachmentPolicy.h"
#include "Storage/Reports/SafeFileRemoval.h"
#include "Support/Error.h"
#include "Support/SystemErrorText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace attachments {

namespace {

QString attachText(const char* text) {
    return QCoreApplication::translate("MeetingAttachments", text);
}

// A missing file counts as 0 bytes, so callers can add sizes up without checking first.
qint64 bytes(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? std::max<qint64>(0, info.size()) : 0;
}

QString lastComponent(const QString& path) {
    return QFileInfo(path).fileName();
}

// One file copied and read on a worker thread.
struct Copied {
    QString failure; // empty: copied
    qint64 size = 0;
};

QString systemReason(int error) {
    return support::systemErrorText(error);
}

// A failure of one file of an add, named.
QString named(const QString& name, const QString& reason) {
    return attachText("„%1“: %2").arg(name, reason);
}

// Blocks for up to 3 seconds. An error answer or a timeout is no ReplyMessage and gives false, on
// which revealFile opens the containing folder instead.
bool showInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace

// Shared by the callbacks of one add, which keep it alive between steps. `next` moves on when a
// file is started, `stored` when its record is saved or the file is given up, so during a copy
// `next` is one ahead.
struct MeetingAttachments::AddJob {
    // Key of this job's entry in the pending file, so two adds to the same meeting keep separate
    // entries.
    QUuid id = QUuid::createUuid();
    QUuid meetingId;
    QStringList paths;
    int next = 0;
    // The files before this one have their records stored (or are given up).
    int stored = 0;
    QString folder;
    // Why the files that could not be attached were not, each naming its file.
    QStringList failures;
};

// `files` may be null, which means there is no sync; `clock` is used without a check and must be
// given. The pending list is read here at once, while the resuming waits for the event loop, so
// jobs started in between are not in the list it gets.
MeetingAttachments::MeetingAttachments(std::shared_ptr<storage::AppDatabase> database, QString root,
                                       AttachmentFileSource* files, support::Clock* clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), root_(std::move(root)), files_(files), clock_(clock) {
    openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    revealFile = [](const QString& path) {
        if (!showInFileManager(path))
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    pickFiles = [](const QString& message, const QString& filter) {
        QFileDialog dialog(nullptr, message);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setDirectory(startFolder());
        // The patterns spell every case ("*.[pP][dD][fF]"); the list shows the name only.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilter(filter);
        dialog.setLabelText(QFileDialog::Accept, attachText("Anhängen"));
        if (dialog.exec() != QDialog::Accepted) return QStringList();
        return dialog.selectedFiles();
    };
    // What the last run left unattached is taken up once the owner has set the model up (the
    // adds made meanwhile are not part of it).
    QMetaObject::invokeMethod(this, [this, left = readPending()] { resumePending(left); }, Qt::QueuedConnection);
}

// Each budget is shared with its worker and outlives this object, so a reading still running can
// see the cancellation.
MeetingAttachments::~MeetingAttachments() {
    // A reading still going on has no one to hand its text to.
    for (const auto& budget : std::as_const(readingText_)) budget->cancel();
}

QString MeetingAttachments::syncUnavailableMessage() {
    return attachText("Dieser Anhang liegt auf einem anderen Gerät, und der Abgleich der Anhänge ist hier nicht "
              "eingerichtet.");
}

QString MeetingAttachments::chooseMessage() {
    return attachText("Folien, PDFs, Dokumente, Tabellen oder Bilder zum Meeting wählen (bis 100 MB je Datei)");
}

QString MeetingAttachments::nameFilter() {
    QStringList extensions = storage::AttachmentPolicy::allowedExtensions().values();
    // Sorted, so that the patterns come in the same order whatever order values() returns.
    std::sort(extensions.begin(), extensions.end());
    // File choosers match patterns by case on Linux, so "Folien.Pptx" needs every spelling.
    QStringList patterns;
    for (const QString& extension : extensions) {
        QString pattern = QStringLiteral("*.");
        // Characters without case, such as digits, stay as they are: "mp3" would become
        // "*.[mM][pP]3".
        for (const QChar c : extension)
            pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
        patterns << pattern;
    }
    return attachText("Unterlagen") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString MeetingAttachments::startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

std::optional<QString> MeetingAttachments::error(const QUuid& meetingId) const {
    const auto found = errors_.constFind(meetingId);
    if (found == errors_.cend()) return std::nullopt;
    return *found;
}

void MeetingAttachments::setError(const QUuid& meetingId, std::optional<QString> error) {
    // Comparing first keeps errorChanged to real changes. The parameter hides the method of the
    // same name, hence `this->`.
    if (this->error(meetingId) == error) return;
    if (error)
        errors_.insert(meetingId, *error);
    else
        errors_.remove(meetingId);
    emit errorChanged(meetingId);
}

void MeetingAttachments::choose(const QUuid& meetingId) {
    const QStringList chosen = pickFiles(chooseMessage(), nameFilter());
    // A cancelled dialog gives an empty list; add is then not called, and an earlier error stays.
    if (!chosen.isEmpty()) add(chosen, meetingId);
}

// Returns whether a job was started, not whether a file got attached: that shows later, through
// addFinished and the meeting's error. Empty paths and folders are dropped without a message, and
// if nothing is left an earlier error is not cleared.
bool MeetingAttachments::add(const QStringList& given, const QUuid& meetingId) {
    QStringList paths;
    for (const QString& path : given)
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !QFileInfo(path).isDir()) paths << path;
    if (paths.isEmpty()) return false;
    setError(meetingId, std::nullopt);

    // What the meeting holds already: local copies are measured on disk, others count with their
    // recorded size, or 0 if none is known. A 2 MB local copy and a remote file recorded with 5 MB
    // make 7 MB.
    qint64 held = 0;
    try {
        if (const auto document = database_->meetingDocument(meetingId))
            for (const storage::Attachment& attachment : document->attachments)
                held += attachment.isLocal() ? bytes(attachment.storedPath) : attachment.size.value_or(0);
    } catch (const std::exception&) {
        // Drops a sum that broke off halfway; the new files are then checked as if the meeting
        // held nothing.
        held = 0;
    }
    QList<storage::AttachmentPolicy::File> candidates;
    // Built in the order of `paths`, because the indexes in `checked.accepted` are used on `paths`
    // below.
    for (const QString& path : paths) candidates.append({lastComponent(path), bytes(path)});
    const auto checked = storage::AttachmentPolicy::check(candidates, held);
    if (!checked.problems.isEmpty()) {
        QStringList lines;
        for (const auto& problem : checked.problems) lines << problem.message();
        // A problem does not stop the add: the accepted files go on, and finish puts any later
        // failures below this text.
        setError(meetingId, lines.join(QLatin1Char('\n')));
    }
    if (checked.accepted.isEmpty()) return false;

    auto job = std::make_shared<AddJob>();
    job->meetingId = meetingId;
    // Absolute, because the pending file may be read by a later run with another working
    // directory.
    for (const int index : checked.accepted) job->paths << QFileInfo(paths.at(index)).absoluteFilePath();
    job->folder = root_ + QLatin1Char('/') + meetingId.toString(QUuid::WithoutBraces).toUpper();
    // Noted before anything is copied, so a quit before the first step still leaves the whole list
    // to resume.
    keepPending(*job);
    reading_.insert(meetingId);
    emit readingChanged();

    if (!QDir().mkpath(job->folder) ||
        !QFile::setPermissions(job->folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        // errno can be 0 although the Qt call failed; EACCES then stands in so that the message
        // has a reason.
        const QString reason = systemReason(errno ? errno : EACCES);
        for (const QString& path : std::as_const(job->paths)) job->failures << named(lastComponent(path), reason);
        // Queued, so that addFinished comes after add has returned, here as on the normal way.
        QMetaObject::invokeMethod(this, [this, job] { finish(job, std::nullopt); }, Qt::QueuedConnection);
        return true;
    }
    QMetaObject::invokeMethod(this, [this, job] { step(job); }, Qt::QueuedConnection);
    return true;
}

// Each call starts one file or ends the job. With two paths, the first call takes `next` from 0 to
// 1, the second from 1 to 2, and the third finds 2 of 2 and goes on to the upload and finish.
void MeetingAttachments::step(std::shared_ptr<AddJob> job) {
    if (job->next >= job->paths.size()) {
        if (!files_) return finish(job, std::nullopt);
        // The upload may answer after this object is gone; the callback then does nothing.
        QPointer<MeetingAttachments> self(this);
        files_->uploadPending([self, job] {
            if (self) self->finish(job, std::nullopt);
        });
        return;
    }
    const QString source = job->paths.at(job->next++);
    // Chosen before the copy because it is part of the stored file name and becomes the record's
    // key. Two sources of the same name thus get different targets.
    const QUuid id = QUuid::createUuid();
    const QString name = lastComponent(source);
    const QString target = job->folder + QLatin1Char('/') + storedName(id, name);
    auto* watcher = new QFutureWatcher<Copied>(this);
    // Runs on this object's thread, so the job, the database and the members are not touched from
    // the worker.
    connect(watcher, &QFutureWatcher<Copied>::finished, this, [this, watcher, job, id, name, target] {
        const Copied copied = watcher->result();
        watcher->deleteLater();
        // A file that cannot be attached is named, and the rest of the add goes on.
        const auto skip = [this, job](const QString& failure) {
            job->failures << failure;
            // A file given up counts as stored, so the next start does not try it again.
            job->stored = job->next;
            keepPending(*job);
            step(job);
        };
        if (!copied.failure.isEmpty()) return skip(copied.failure);
        storage::Attachment record;
        record.id = id;
        record.meetingId = job->meetingId;
        record.fileName = name;
        record.storedPath = target;
        record.addedAt = clock_->now();
        record.size = copied.size;
        // Stored before its text is read, so that it shows and can be removed while a long file is
        // still being read; removing it ends the reading.
        try {
            database_->save(record);
        } catch (const support::Error& error) {
            // A copy without its record would be found by nothing; it goes.
            storage::removeFileInside(root_, target);
            return skip(named(name, error.description()));
        } catch (const std::exception&) {
            storage::removeFileInside(root_, target);
            return skip(named(name, attachText("Der Anhang ließ sich nicht speichern.")));
        }
        // Stored: a quit from here on leaves it attached (without text), so it is not pending.
        job->stored = job->next;
        keepPending(*job);
        readText(job, id, target);
    });
    watcher->setFuture(QtConcurrent::run([source, target] {
        // Nothing thrown here may leave the thread: the future would hand it on to the application.
        Copied copied;
        try {
            // add has checked the size already, but the file may have grown since, so the limit is
            // applied again to the bytes actually copied.
            copied.failure = copyFile(source, target, storage::AttachmentPolicy::maxFileBytes);
            if (!copied.failure.isEmpty()) return copied;
            copied.size = bytes(target);
        } catch (...) {
            ::unlink(QFile::encodeName(target).constData());
            copied.failure = named(lastComponent(source), attachText("Die Datei ließ sich nicht kopieren."));
        }
        return copied;
    }));
}

// Takes the job on from a stored record. The budget is filed under the attachment's id so that
// remove and the destructor can cancel the reading, and the worker's own reference keeps it alive
// after the entry is gone.
void MeetingAttachments::readText(std::shared_ptr<AddJob> job, const QUuid& id, const QString& path) {
    auto budget = std::make_shared<intelligence::ReadBudget>(*clock_);
    readingText_.insert(id, budget);
    auto* watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher, job, id, budget] {
        const std::optional<QString> text = watcher->result();
        watcher->deleteLater();
        readingText_.remove(id);
        // Text that arrives after a cancellation is thrown away, even if the reader got to its
        // end.
        if (text && !budget->cancelled()) {
            try {
                // Read again: the record may have changed meanwhile (uploaded), or gone.
                if (auto record = database_->attachment(id)) {
                    record->text = text;
                    database_->save(*record);
                }
            } catch (const std::exception&) {
                // The attachment stays without text, as one whose reader found none.
            }
        }
        // Reached with text, without it and after a cancellation alike; without this call the job
        // would stop here and finish would never run.
        step(job);
    });
    watcher->setFuture(QtConcurrent::run([path, budget]() -> std::optional<QString> {
        // A reader that throws ends this reading without text, never the application.
        try {
            return intelligence::AttachmentText::read(path, budget.get());
        } catch (...) {
            return std::nullopt;
        }
    }));
}

void MeetingAttachments::finish(std::shared_ptr<AddJob> job, std::optional<QString> failure) {
    // Counts all files as dealt with, which makes keepPending delete the job's entry. This also
    // holds when the folder could not be made and no file was started.
    job->stored = int(job->paths.size());
    keepPending(*job);
    if (failure) job->failures << *failure;
    if (!job->failures.isEmpty()) {
        QStringList lines;
        // Keeps what add or resumePending has already reported for this meeting and puts the new
        // failures below it.
        if (const auto before = error(job->meetingId)) lines << *before;
        for (const QString& one : std::as_const(job->failures)) lines << attachText("Anhängen fehlgeschlagen: ") + one;
        setError(job->meetingId, lines.join(QLatin1Char('\n')));
    }
    if (reading_.remove(job->meetingId)) emit readingChanged();
    emit addFinished(job->meetingId);
}

QString MeetingAttachments::pendingFile(const QString& root) {
    return root + QStringLiteral("/.pending.json");
}

// A file that is missing, unreadable or no JSON object gives an empty object, which callers take
// as nothing pending.
QJsonObject MeetingAttachments::readPending() const {
    QFile file(pendingFile(root_));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Reports no failure to the caller: if the new list cannot be written, the previous file stays in
// place.
void MeetingAttachments::writePending(const QJsonObject& pending) const {
    const QString path = pendingFile(root_);
    if (pending.isEmpty()) {
        QFile::remove(path);
        return;
    }
    if (!QFileInfo(root_).isDir() &&
        (!QDir().mkpath(root_) ||
         !QFile::setPermissions(root_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)))
        return;
    // Written whole beside it, then put in its place: a quit while writing leaves the last one.
    // Not synced to the disk: this runs on the main thread, and a power cut costs only the list.
    const QByteArray fresh = QFile::encodeName(path + QStringLiteral(".new"));
    const QByteArray bytes = QJsonDocument(pending).toJson(QJsonDocument::Compact);
    // O_TRUNC rather than O_EXCL, because a ".new" left behind by an interrupted write must not
    // block the next one.
    const int out = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) return;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(out, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        written += put;
    }
    const bool whole = written == bytes.size();
    // The rename comes last and needs both a clean close and the full byte count, so a partly
    // written list does not replace the old one.
    if (::close(out) == 0 && whole && ::rename(fresh.constData(), QFile::encodeName(path).constData()) == 0) return;
    ::unlink(fresh.constData());
}

// Rewrites the whole file but changes just this job's entry, so other jobs keep theirs. With 3
// paths and `stored` at 1, the second and third are listed; at 3 the entry goes. Reading and
// writing back are two steps, so calls must not overlap.
void MeetingAttachments::keepPending(const AddJob& job) {
    QJsonObject pending = readPending();
    const QString key = job.id.toString(QUuid::WithoutBraces);
    if (job.stored >= job.paths.size()) {
        if (!pending.contains(key)) return;
        pending.remove(key);
    } else {
        QJsonArray paths;
        for (qsizetype at = job.stored; at < job.paths.size(); ++at) paths.append(job.paths.at(at));
        pending.insert(key, QJsonObject{{QStringLiteral("meeting"), job.meetingId.toString(QUuid::WithoutBraces)},
                                        {QStringLiteral("paths"), paths}});
    }
    writePending(pending);
}

void MeetingAttachments::resumePending(const QJsonObject& pending) {
    if (pending.isEmpty()) return;
    // Read again because adds made since the constructor have entries of their own; just the keys
    // being resumed are taken out. They go before add is called, which files the same paths under
    // a new job id; otherwise the next start would add them twice.
    QJsonObject now = readPending();
    for (auto entry = pending.begin(); entry != pending.end(); ++entry) now.remove(entry.key());
    writePending(now);
    for (auto entry = pending.begin(); entry != pending.end(); ++entry) {
        const QJsonObject job = entry.value().toObject();
        const QUuid meetingId(job.value(QStringLiteral("meeting")).toString());
        // An entry whose meeting id cannot be parsed gives a null id and is dropped.
        if (meetingId.isNull()) continue;
        try {
            if (!database_->meetingDocument(meetingId)) continue; // the meeting is gone
        } catch (const std::exception&) {
            continue;
        }
        QStringList here, gone;
        for (const QJsonValue& value : job.value(QStringLiteral("paths")).toArray()) {
            const QString path = value.toString();
            if (path.isEmpty()) continue;
            (QFileInfo(path).isFile() ? here : gone) << path;
        }
        // Must come before the messages below, because add clears the meeting's error. What add
        // itself reports is then picked up as `before`, and the job's later failures are appended
        // by finish.
        if (!here.isEmpty()) add(here, meetingId);
        if (gone.isEmpty()) continue;
        QStringList lines;
        if (const auto before = error(meetingId)) lines << *before;
        for (const QString& path : gone)
            lines << attachText("„%1“ ist nicht angehängt: Das Programm wurde vorher beendet, und die Datei ist "
                                "nicht mehr da.")
                         .arg(lastComponent(path));
        setError(meetingId, lines.join(QLatin1Char('\n')));
    }
}

// Without an import function everything is attached. With one, sound and video go to it and the
// rest to add; the result is true if either took something.
bool MeetingAttachments::drop(const QStringList& paths, const QUuid& meetingId, const AudioImport& audio) {
    if (!audio) return add(paths, meetingId);
    QStringList media, others;
    for (const QString& path : paths) (isAudioOrVideo(path) ? media : others) << path;
    if (!media.isEmpty()) audio(media);
    // With no other files this returns false at once and leaves the meeting's error alone.
    const bool attached = add(others, meetingId);
    return attached || !media.isEmpty();
}

void MeetingAttachments::open(const storage::Attachment& attachment) {
    if (attachment.isLocal()) {
        // The path comes from a record, so it is opened only if it really leads to a file below
        // root_.
        if (inside(root_, attachment.storedPath))
            openFile(attachment.storedPath);
        else
            setError(attachment.meetingId, attachText("Der Anhang ließ sich nicht öffnen."));
        return;
    }
    if (!files_) return setError(attachment.meetingId, syncUnavailableMessage());
    QPointer<MeetingAttachments> self(this);
    // Copied, because `attachment` is a reference that may no longer be valid when the answer
    // comes.
    const QUuid meetingId = attachment.meetingId;
    files_->localUrl(attachment, [self, meetingId](AttachmentFileSource::LocalFile result) {
        if (!self) return;
        if (!result.path) return self->setError(meetingId, result.problem);
        // A success clears what an earlier attempt reported.
        self->setError(meetingId, std::nullopt);
        if (inside(self->root_, *result.path)) self->openFile(*result.path);
    });
}

// Unlike open, sets no error: an attachment that is not local or lies outside root_ is passed
// over.
void MeetingAttachments::reveal(const storage::Attachment& attachment) {
    if (attachment.isLocal() && inside(root_, attachment.storedPath)) revealFile(attachment.storedPath);
}

// The record goes before the file: if the database refuses, the file stays and the record still
// has its content. A running reading is cancelled first, so that its text is not saved.
void MeetingAttachments::remove(const storage::Attachment& attachment) {
    if (const auto reading = readingText_.value(attachment.id)) reading->cancel();
    std::optional<storage::Attachment> removed;
    try {
        removed = database_->deleteAttachment(attachment.id);
    } catch (const std::exception&) {
        return;
    }
    if (!removed) return;
    // Uses the path of the record just deleted, since the caller's copy may be out of date.
    if (!removed->storedPath.isEmpty()) storage::removeFileInside(root_, removed->storedPath);
    if (files_) {
        const storage::Attachment gone = *removed;
        // Watched, because the file source may be destroyed before the queued call runs.
        QPointer<AttachmentFileSource> files(files_);
        QMetaObject::invokeMethod(
            this, [files, gone] { if (files) files->deleted(gone); }, Qt::QueuedConnection);
    }
}

bool MeetingAttachments::isAudioOrVideo(const QString& path) {
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(path);
    if (!type.isValid()) return false;
    // A subtype need not carry "audio/" or "video/" in its own name, so the types it derives from
    // are tested too.
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/"))) return true;
    return false;
}

// Puts the id before the name and keeps the whole within 255 bytes of UTF-8. The prefix takes 37
// bytes, so 300 letters "a" with ".pdf" are cut to 214 letters: 37 + 214 + 4 = 255.
QString MeetingAttachments::storedName(const QUuid& id, const QString& name) {
    constexpr qsizetype limit = 255;
    const QString prefix = id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-');
    QString whole = prefix + name;
    if (whole.toUtf8().size() <= limit) return whole;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The 16 characters include the dot. A leading dot, as in ".profile", starts no extension, and
    // a longer ending counts as part of the base and can be cut.
    QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString base = name.left(name.size() - extension.size());
    while (!base.isEmpty() && (prefix + base + extension).toUtf8().size() > limit) {
        base.chop(1);
        // chop removes one UTF-16 unit. If that was the second half of a pair, as in an emoji, the
        // first half must go too, or the name would end in a broken character.
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return prefix + base + extension;
}

// Returns an empty string on success and otherwise the message to show. The target must not exist,
// and a partial copy is removed.
QString MeetingAttachments::copyFile(const QString& source, const QString& target, qint64 limit) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const QString name = lastComponent(source);
    // Non-blocking, so that opening a pipe cannot hang; what is not a regular file is refused.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) return named(name, systemReason(errno));
    struct stat info{};
    // Asks the open descriptor rather than the path, so what is checked is the very file that is
    // read.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return attachText("„%1“ ist keine gewöhnliche Datei.").arg(name);
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        // Saved first, because close may change errno. The target is not unlinked here: this call
        // did not create it.
        const int code = errno;
        ::close(in);
        return named(name, systemReason(code));
    }
    QString failure;
    qint64 total = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = named(name, systemReason(errno));
            break;
        }
        if (got == 0) break;
        total += got;
        // Counted before writing, and a file of exactly `limit` bytes passes. With full 1 MiB
        // reads and a limit of 2.5 MiB, the third block makes 3 MiB and stops the copy with 2 MiB
        // written.
        if (total > limit) {
            failure = storage::AttachmentPolicy::Problem::tooLarge(name).message();
            break;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer.data() + written, size_t(got - written));
            if (put < 0) {
                if (errno == EINTR) continue;
                failure = named(name, systemReason(errno));
                break;
            }
            written += put;
        }
        // The break after a failed write leaves just the inner loop; this one ends the copying.
        if (!failure.isEmpty()) break;
    }
    ::close(in);
    // A failing close counts as a failed copy, but does not replace an earlier reason.
    if (::close(out) != 0 && failure.isEmpty()) failure = named(name, systemReason(errno));
    if (!failure.isEmpty()) ::unlink(to.constData());
    return failure;
}

// Canonical paths have symbolic links and ".." resolved, so a link below the root that points
// elsewhere is outside. A path that does not exist resolves to an empty string and gives false.
bool MeetingAttachments::inside(const QString& root, const QString& path) {
    const QString folder = QFileInfo(root).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty() || file.isEmpty()) return false;
    // The slash keeps out siblings with the same beginning: "/data/att" does not contain
    // "/data/attic/x". The root itself is not inside either.
    return file.startsWith(folder + QLatin1Char('/'));
}

} // namespace attachments
