/*
 * Imports queued audio and video files as meetings, one at a time. run() fills the queue and calls
 * next(), which hands one file to importOne(); that decodes on a pool thread and posts the outcome
 * back to the main thread as stored(), fail() or given(). A stored file passes through the
 * optional calendar lookup and afterCalendar(). Whichever way a file goes, its path must end in a
 * single call of next(): without it the batch stays running for good, with two of them two files
 * would be read at once. Members are touched on the main thread only; failures collect in
 * problems_ and keyMissing_ until next() finds the queue empty and joins them into one message.
 */
#include "App/Sources/MainWindow/FileImport.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Calendar/CalendarLookup.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "AudioCapture/AudioCaptureError.h"
#include "AudioCapture/AudioImport.h"
#include "Sql/Record.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QThreadPool>

namespace app {

namespace {

QString quoted(const QString& name) {
    return QStringLiteral("\u201E") + name + QStringLiteral("\u201C");
}

// The meeting's title from the file's name, which may hold anything but "/" and NUL: line breaks
// and tabs become spaces, other control characters (C0, C1) and direction marks go, so that the
// title reads on one line as it is stored.
QString titleOf(const QString& path) {
    // Direction marks are format characters, not Other_Control, so they need their own test ahead
    // of the control one. A tab or line break becomes a space, so that "Team\nJour fixe" keeps its
    // words apart; simplified() then trims the ends and folds runs of spaces into one.
    QString title;
    for (QChar ch : QFileInfo(path).completeBaseName()) {
        if (support::isBidiControl(ch)) continue;
        if (ch.category() == QChar::Other_Control) {
            if (ch.isSpace()) title += QLatin1Char(' ');
            continue;
        }
        title += ch;
    }
    return title.simplified();
}

// A length as the import's notes say it: "28 s", "60 s", "2 min", "61 min 5 s".
QString lengthText(std::int64_t ms) {
    // Fractions of a second are cut off, not rounded. Seconds alone are used up to 119: 119999 ms
    // gives "119 s", 120000 ms gives "2 min", and 3665000 ms gives "61 min 5 s", since there is no
    // unit for hours.
    const std::int64_t seconds = ms / 1000;
    if (seconds < 120) return QStringLiteral("%1 s").arg(seconds);
    if (seconds % 60 == 0) return QStringLiteral("%1 min").arg(seconds / 60);
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
}

} // namespace

// The mirror, the settings and the clock are held by reference and must outlive the import; the
// clock must outlive a running worker as well, which reads it from its own thread. `separation`
// may be null, in which case no after-meeting step is started.
FileImport::FileImport(std::shared_ptr<storage::AppDatabase> database, audiocapture::RecordingStore store,
                       MirrorWriter& mirror, TranscriptionSettings& settings,
                       AfterMeetingSeparation* separation, support::Clock& clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), store_(std::move(store)), mirror_(mirror),
      settings_(settings), separation_(separation), clock_(clock) {}

FileImport::~FileImport() {
    // At quit the worker gives up its file at once instead of holding the process.
    stop_.request_stop();
}

// Asks the MIME database for the types AudioImport conforms to, so the panel's filter and the
// importer follow the same rule. Several types can share a pattern, hence the removal of
// duplicates.
QString FileImport::nameFilter() {
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        if (audiocapture::AudioImport::conforms(type)) patterns << type.globPatterns();
    patterns.removeDuplicates();
    return tr("Audio- oder Videodatei") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

QString FileImport::startFolder() {
    // The reported Documents location need not exist on disk, so it is tested before use.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void FileImport::choose() {
    QFileDialog dialog(nullptr, tr("Audio- oder Videodatei eines Meetings wählen"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(startFolder());
    dialog.setNameFilter(nameFilter());
    dialog.setLabelText(QFileDialog::Accept, tr("Transkribieren"));
    // exec() runs its own event loop, so a batch may start or end while the panel is open. Whether
    // one is running is therefore decided by run() after the panel closes, not here.
    if (dialog.exec() != QDialog::Accepted) return;
    run(dialog.selectedFiles());
}

QStringList FileImport::acceptedFiles(const QList<QUrl>& urls) {
    QStringList accepted;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        // check() returns something only when it refuses a file, so an empty result means
        // accepted.
        if (!audiocapture::AudioImport::check(info.absoluteFilePath())) accepted << info.absoluteFilePath();
    }
    return accepted;
}

bool FileImport::run(const QStringList& paths) {
    if (paths.isEmpty()) return false;
    if (isRunning_) {
        // Refused files are put into the running batch's problems_, and failed_ is set, so that
        // next() lists them when that batch ends. The message set here shows just the last of them
        // and gives way to the next progress report.
        for (const QString& path : paths)
            problems_ << quoted(titleOf(path)) +
                             tr(" ist nicht importiert: Es lief gerade ein anderer Import. Bitte nach seinem Ende "
                                "noch einmal wählen oder ablegen.");
        setFailed(true);
        setMessage(problems_.last());
        return false;
    }
    // The previous batch's results are cleared before next() runs, because next() picks the
    // closing message from failed_, problems_ and keyMissing_.
    setRunning(true);
    setFailed(false);
    problems_.clear();
    keyMissing_.reset();
    queue_ = paths;
    count_ = int(paths.size());
    done_ = 0;
    // A stop_source that was asked to stop stays stopped. Without a new one, every batch after a
    // cancelled one would be given up at once.
    stop_ = std::stop_source();
    next();
    return true;
}

void FileImport::dismiss() {
    // problems_ is kept: if a later file of the same batch fails, the closing message lists the
    // earlier failures too.
    setMessage(std::nullopt);
    setFailed(false);
}

void FileImport::cancel() {
    if (!isRunning_) return;
    // The running state stays set until the worker has answered. The cancelled file comes back
    // through given(), whose next() finds the empty queue and ends the batch. A file that was
    // already decoded when the stop came is still stored as usual.
    queue_.clear();
    stop_.request_stop();
}

void FileImport::next() {
    if (queue_.isEmpty()) {
        current_ = {};
        setRunning(false);
        if (!failed_) {
            setMessage(std::nullopt);
        } else {
            // Every file that failed keeps its line, not only the last one.
            QStringList lines = problems_;
            // The hint about the key is one optional, not a line per file, so three files without
            // a key add it once, naming the last of them.
            if (keyMissing_) lines << *keyMissing_;
            if (!lines.isEmpty()) setMessage(lines.join(QLatin1Char('\n')));
        }
        // Emitted last, when the message is final and isRunning_ is false, so a slot may start a
        // new batch from here.
        emit finished();
        return;
    }
    const QString path = queue_.takeFirst();
    ++done_;
    // The second of three files is shown as "2/3 " before its name; a single file gets no counter.
    const QString position = count_ == 1 ? QString() : QStringLiteral("%1/%2 ").arg(done_).arg(count_);
    importOne(path, position);
}

void FileImport::importOne(const QString& path, const QString& position) {
    const QString name = titleOf(path);
    const QUuid id = QUuid::createUuid();
    // The id is made before anything is read: it names the session folder, later the meeting row,
    // and marks whose progress reports count.
    current_ = id;
    const QString reading = position + quoted(name) + tr(" wird gelesen …");
    setMessage(reading);
    QPointer<FileImport> self(this);
    auto store = store_;
    support::Clock* clock = &clock_;
    const std::stop_token stop = stop_.get_token();
    // Decoding runs off the main thread; every report comes back through the application object,
    // which outlives the import, and is dropped once the import is gone.
    QThreadPool::globalInstance()->start([self, store, clock, path, position, name, id, reading, stop] {
        const QDateTime startedAt = audiocapture::AudioImport::recordingDate(path, *clock);
        auto progress = [self, id, reading](double fraction) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, id, reading, fraction] {
                // A report is dropped unless its file is still the current one, so it can't
                // overwrite a later message. The percentage is cut off: 0.429 shows as 42 %.
                if (!self || self->current_ != id) return;
                self->setMessage(reading + QLatin1Char(' ') + QString::number(int(fraction * 100)) +
                                 QStringLiteral(" %"));
            });
        };
        try {
            auto manifest = audiocapture::AudioImport::importFile(path, store, id, startedAt, progress, stop);
            // The audio retention counts from today, not from the file's own recording date.
            manifest.receivedAt = clock->now();
            // The manifest is saved with its receivedAt before stored() is posted, so it is on
            // disk by the time the meeting row is written.
            store.save(manifest);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, path, position, id, startedAt, manifest] {
                if (self) self->stored(path, position, id, startedAt, manifest);
            });
        } catch (const audiocapture::AudioCaptureError& error) {
            // Cancelling is not a failure: given() adds no line to the result and leaves failed_
            // alone.
            if (error.kind == audiocapture::AudioCaptureError::Kind::cancelled) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), [self, id] {
                    if (self) self->given(id);
                });
                return;
            }
            const QString reason = error.description();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, name, id, reason] {
                // `false` because no meeting row exists yet: stored() writes it, and only after a
                // successful read.
                if (self) self->fail(name, id, reason, false);
            });
        } catch (const support::Error& error) {
            const QString reason = error.description();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, name, id, reason] {
                if (self) self->fail(name, id, reason, false);
            });
        } catch (...) {
            // Nothing thrown may leave the worker thread: that would end the application.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, name, id] {
                if (self) self->fail(name, id, tr("Beim Lesen ist ein unerwarteter Fehler aufgetreten."), false);
            });
        }
    });
}

void FileImport::stored(const QString& path, const QString&, const QUuid& id, const QDateTime& startedAt,
                        const audiocapture::RecordingManifest& manifest) {
    const QString name = titleOf(path);
    bool rowWritten = false;
    try {
        storage::Meeting meeting;
        meeting.id = id;
        meeting.title = name;
        meeting.startedAt = startedAt;
        meeting.status = storage::Meeting::Status::recording;
        database_->startMeeting(meeting, {}, true);
        // Set directly after startMeeting(), so that fail() knows whether there is a row to delete
        // if one of the following steps throws.
        rowWritten = true;
        storage::AudioTrackRecord track;
        track.meetingId = id;
        track.kind = QStringLiteral("system");
        track.filePath = store_.fileURL(id, audiocapture::TrackKind::system);
        // Frames count at 16000 a second. Multiplying first keeps the milliseconds: 24000 frames
        // give 1500 ms, while dividing first would give 1000. Without a track or a frame count the
        // duration stays unset.
        if (!manifest.tracks.isEmpty() && manifest.tracks.front().frames)
            track.durationMs = *manifest.tracks.front().frames * 1000 / 16000;
        track.startOffsetMs = 0;
        database_->endMeeting(id, manifest.endedAt.value_or(startedAt), storage::Meeting::Status::finished,
                              {track});
        database_->updateTitle(name, id, true);
    } catch (const support::Error& error) {
        // fail() already moves on to the next file, so this function has to end here.
        return fail(name, id, error.description(), rowWritten);
    }
    if (manifest.declaredMs) noteCutShort(name, id, manifest);
    current_ = {};
    if (calendar && calendar->isEnabled()) {
        QPointer<FileImport> self(this);
        // The batch waits for this answer, since next() is reached through afterCalendar(). The
        // callback must run exactly once, with or without an event, and the import may be gone by
        // then.
        calendar->event(startedAt, std::nullopt, [self, name, id](std::optional<CalendarEvent> event) {
            if (!self) return;
            if (event) {
                try {
                    // An event without a title leaves the file's name in place; its invitees are
                    // still taken over.
                    if (!event->title.isEmpty()) self->database_->updateTitle(event->title, id, false);
                    QList<storage::Invitee> invitees;
                    for (const auto& person : event->invitees)
                        invitees << storage::Invitee{id, person.name, person.email};
                    self->database_->setInvitees(invitees, id);
                } catch (const support::Error&) {
                    // The file name stays the title.
                }
            }
            self->afterCalendar(name, id);
        });
        // The callback carries on from here; falling through would call afterCalendar() twice.
        return;
    }
    afterCalendar(name, id);
}

void FileImport::afterCalendar(const QString& name, const QUuid& id) {
    // Runs after the calendar step, so the title and the invitees are settled when the mirror file
    // is written.
    mirror_.writeNow(id);
    if (library) library->setSelection(LibraryModel::Selection{LibraryModel::Page::meeting, id});
    // The meeting itself is complete at this point. failed_ is set only so that next() keeps the
    // hint on screen instead of clearing the message.
    if (!settings_.hasKey(settings_.batchProvider())) {
        setFailed(true);
        keyMissing_ = quoted(name) + tr(" ist importiert. Für das Transkript fehlt ein Schlüssel oder das lokale "
                                        "Modell (Einstellungen › Transkription).");
        setMessage(keyMissing_);
    } else if (separation_) {
        separation_->runAfterMeeting(id);
    }
    next();
}

void FileImport::noteCutShort(const QString& name, const QUuid& id, const audiocapture::RecordingManifest& manifest) {
    // 448000 frames are 28000 ms; with 60000 ms declared, the marker reads "[Nur 28 s von 60 s der
    // Datei lesbar, der Rest fehlt]". Without a track or a frame count the length is 0 and the
    // marker sits at the start. The caller must have checked that declaredMs is set.
    const std::int64_t readMs =
        manifest.tracks.isEmpty() ? 0 : manifest.tracks.front().frames.value_or(0) * 1000 / 16000;
    const QString read = lengthText(readMs);
    const QString declared = lengthText(*manifest.declaredMs);
    // On the meeting: a notice line where the readable audio ends, as the transcript shows gaps;
    // stored text, so fixed German as the other markers.
    const storage::Segment marker{.id = QUuid::createUuid(),
                                  .meetingId = id,
                                  .trackKind = QStringLiteral("system"),
                                  .speakerId = std::nullopt,
                                  .startMs = readMs,
                                  .endMs = readMs,
                                  .text = QStringLiteral("[Nur %1 von %2 der Datei lesbar, der Rest fehlt]")
                                              .arg(read, declared),
                                  .source = storage::Segment::Source::live,
                                  .provider = QString(storage::Segment::gapProvider),
                                  .language = std::nullopt,
                                  .isEcho = false};
    try {
        database_->writer().write([&](sql::Connection& db) { sql::insert(db, marker); });
    } catch (const support::Error&) {
        // The import's result still says it.
    }
    // The meeting stays and the import goes on; failed_ makes next() show this line at the end of
    // the batch.
    setFailed(true);
    problems_ << quoted(name) + tr(" ist importiert, aber nur %1 von %2 sind lesbar; der Rest der Datei fehlt.")
                                    .arg(read, declared);
}

void FileImport::fail(const QString& name, const QUuid& id, const QString& reason, bool rowWritten) {
    current_ = {};
    // Nothing half-made stays: neither the session folder nor a meeting left in `recording`.
    QDir(store_.folder(id)).removeRecursively();
    // Only a failure inside stored() can have left a row; for the worker's failures there is
    // nothing to delete.
    if (rowWritten) {
        try {
            database_->deletePermanently(id);
        } catch (const support::Error&) {
            // The recorder's recovery finds a meeting without its folder at the next start.
        }
    }
    setFailed(true);
    problems_ << quoted(name) + tr(" konnte nicht importiert werden: ") + reason;
    setMessage(problems_.last());
    // One bad file doesn't stop the batch. The message set above is soon replaced by the next
    // file's, but its line stays in problems_.
    next();
}

void FileImport::given(const QUuid& id) {
    current_ = {};
    // The import removed what it had written; the batch ends without a word about this file.
    QDir(store_.folder(id)).removeRecursively();
    next();
}

void FileImport::setMessage(const std::optional<QString>& message) {
    // The notify signal goes out only on a real change, and after the new value is in place, so a
    // binding that reads it back gets the current text. The two setters below work the same way.
    if (message_ == message) return;
    message_ = message;
    emit messageChanged();
}

void FileImport::setFailed(bool failed) {
    if (failed_ == failed) return;
    failed_ = failed;
    emit failedChanged();
}

void FileImport::setRunning(bool running) {
    if (isRunning_ == running) return;
    isRunning_ = running;
    emit isRunningChanged();
}

} // namespace app
