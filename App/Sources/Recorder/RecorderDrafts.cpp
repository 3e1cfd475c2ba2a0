/*
 * Keeps notes and titles in owedDrafts_ until a library write has taken them. writeDraft queues
 * the write and its outcome comes back to draftStored, which drops the entry, or to draftFailed,
 * which shows a notice, copies the draft to disk and arms a shared retry timer. At a start,
 * applyKeptDrafts feeds the files left on disk into the same path. An outcome counts only if its
 * serial still matches the entry, so a draft has to be in owedDrafts_ before writeDraft runs.
 */
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "AudioCapture/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

QString draftFileOf(const RecordingStore& store, const QUuid& sessionId) {
    return store.folder(sessionId) + QStringLiteral("/draft.json");
}

QString draftNoticeFor(const QString& failure) {
    return recorderText("Notizen konnten nicht gespeichert werden: ") + failure +
           recorderText(" veskara versucht es weiter, bis sie gespeichert sind.");
}

} // namespace

// Compares device and inode, since a new file under the same path would pass a check by name. With
// no recorded identity the answer is false; a stat that fails for whatever reason counts as
// replaced.
bool RecorderController::libraryFileReplaced() const {
    if (!libraryIdentity_) return false;
    struct stat info {};
    if (::stat(QFile::encodeName(libraryFile_).constData(), &info) != 0) return true;
    return std::pair<quint64, quint64>(quint64(info.st_dev), quint64(info.st_ino)) != *libraryIdentity_;
}

void RecorderController::writeDraft(const Draft& draft) {
    // Kept beside the session instead, for the next start, which opens what is there then.
    if (libraryFileReplaced())
        return draftFailed(draft.meetingId, draft.serial,
                           recorderText("Die Datei der Bibliothek wurde gelöscht oder ersetzt."));
    QPointer<RecorderController> self(this);
    // Shared by two callbacks: the write clears it and the success callback reads it, after this
    // function's locals may be gone.
    auto found = std::make_shared<bool>(true);
    writeLibrary(
        [id = draft.meetingId, notes = draft.notes, title = draft.title, found](storage::AppDatabase& db) {
            // A meeting the library lacks (its row could not be written) takes its draft at the
            // next start, which registers it.
            if (!db.meeting(id)) {
                *found = false;
                return;
            }
            db.updateNotes(notes, id);
            // An unset title leaves the one in the library as it is.
            if (title) db.updateTitle(*title, id, false);
        },
        [self, id = draft.meetingId, serial = draft.serial](const QString& failure) {
            if (self) self->draftFailed(id, serial, failure);
        },
        [self, id = draft.meetingId, serial = draft.serial, found] {
            if (self) self->draftStored(id, serial, *found);
        },
        // The draft file beside the session keeps it past the end.
        QJsonObject());
}

void RecorderController::draftStored(const QUuid& meetingId, quint64 serial, bool meetingFound) {
    const auto owed = std::find_if(owedDrafts_.begin(), owedDrafts_.end(),
                                   [&](const Draft& d) { return d.meetingId == meetingId; });
    // A newer save of the same meeting is on its way.
    if (owed == owedDrafts_.end() || owed->serial != serial) return;
    owed->failed = false;
    // The entry stays in owedDrafts_ with failed cleared, so the retry timer passes over it and
    // its file waits for the next start.
    if (!meetingFound) return keepDraftsOnDisk();
    mirror_.schedule(meetingId, mirrorDelay);
    // A library in memory is gone with the process: the draft goes to disk with the stop.
    if (libraryInMemory_) return;
    // Also a file an earlier save left that could not be written over.
    ::unlink(QFile::encodeName(draftFileOf(store_, owed->sessionId)).constData());
    owedDrafts_.erase(owed);
    // The notice, the timer and the lengthened pause serve all drafts together, so they are reset
    // only once no remaining draft is marked failed.
    if (std::none_of(owedDrafts_.begin(), owedDrafts_.end(), [](const Draft& d) { return d.failed; })) {
        draftTimer_.reset();
        draftPause_ = owedRetryFirst;
        if (!draftNotice_.isEmpty()) {
            QStringList kept = messages_;
            kept.removeAll(std::exchange(draftNotice_, QString()));
            setMessages(kept);
        }
    }
}

void RecorderController::draftFailed(const QUuid& meetingId, quint64 serial, const QString& failure) {
    const auto owed = std::find_if(owedDrafts_.begin(), owedDrafts_.end(),
                                   [&](const Draft& d) { return d.meetingId == meetingId; });
    if (owed == owedDrafts_.end() || owed->serial != serial) return;
    owed->failed = true;
    const QString notice = draftNoticeFor(failure);
    // The same failure again leaves the messages untouched; a different one replaces the old
    // notice, so they don't pile up.
    if (notice != draftNotice_ || !messages_.contains(notice)) {
        QStringList kept = messages_;
        kept.removeAll(draftNotice_);
        kept.append(notice);
        draftNotice_ = notice;
        setMessages(kept);
    }
    // Should the process end before the library takes it, the next start still can.
    keepDraftsOnDisk();
    scheduleDraftRetry();
}

void RecorderController::scheduleDraftRetry() {
    // A draft that fails while the timer runs joins that round.
    if (draftTimer_) return;
    draftTimer_ = clock_.schedule(draftPause_, this, [this] {
        draftTimer_.reset();
        // The pause doubles with each round up to owedRetryLongest: starting from owedRetryFirst,
        // the waits are 1, 2, 4 times that value.
        draftPause_ = std::min(draftPause_ * 2, owedRetryLongest);
        // Loops over a copy because writeDraft can reach draftFailed at once, and outcomes may
        // change owedDrafts_ meanwhile.
        const std::vector<Draft> drafts = owedDrafts_;
        for (const Draft& draft : drafts) {
            if (!draft.failed) continue;
            // Looked up by serial, so a draft that was stored, forgotten or superseded since the
            // copy is not written again.
            const auto owed = std::find_if(owedDrafts_.begin(), owedDrafts_.end(),
                                           [&](const Draft& d) { return d.serial == draft.serial; });
            if (owed == owedDrafts_.end()) continue;
            owed->failed = false;
            writeDraft(draft);
        }
    });
}

// Writes only entries whose onDisk is unset. An error on one draft leaves its flag unset and the
// loop goes on to the others.
void RecorderController::keepDraftsOnDisk() {
    for (Draft& draft : owedDrafts_) {
        if (draft.onDisk) continue;
        QJsonObject object;
        object.insert(QStringLiteral("meetingId"), audiocapture::uuidText(draft.meetingId));
        if (draft.title) object.insert(QStringLiteral("title"), *draft.title);
        object.insert(QStringLiteral("notes"), draft.notes);
        try {
            store_.createFolder(draft.sessionId);
            audiocapture::privatefiles::writeAtomically(draftFileOf(store_, draft.sessionId),
                                                        QJsonDocument(object).toJson(QJsonDocument::Compact));
            draft.onDisk = true;
        } catch (const support::Error&) {
            // A full disk: kept in memory and tried with the next save or retry.
        }
    }
}

void RecorderController::applyKeptDrafts() {
    const QStringList names = QDir(store_.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QUuid sessionId = QUuid::fromString(name);
        // QUuid reads several spellings, with or without braces for instance; only a folder name
        // that uuidText gives back unchanged is taken.
        if (sessionId.isNull() || audiocapture::uuidText(sessionId) != name) continue;
        const QString path = draftFileOf(store_, sessionId);
        const QFileInfo info(path);
        if (!info.exists() || info.isSymLink() || !info.isFile()) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Reads at most 16 << 20 = 16,777,216 bytes. A longer file is cut off, fails to parse and
        // yields an empty object, which the meetingId check below skips.
        const QJsonObject object = QJsonDocument::fromJson(file.read(16 << 20)).object();
        Draft draft;
        draft.meetingId = QUuid::fromString(object.value(QStringLiteral("meetingId")).toString());
        const QJsonValue notes = object.value(QStringLiteral("notes"));
        if (draft.meetingId.isNull() || !notes.isString()) continue;
        draft.notes = notes.toString();
        if (const QJsonValue title = object.value(QStringLiteral("title")); title.isString())
            draft.title = title.toString();
        draft.sessionId = sessionId;
        // The file is already there, so keepDraftsOnDisk need not write it again if this attempt
        // fails.
        draft.onDisk = true;
        draft.serial = ++draftSerial_;
        // One draft a meeting: a second file waits for the next start.
        if (std::any_of(owedDrafts_.begin(), owedDrafts_.end(),
                        [&](const Draft& d) { return d.meetingId == draft.meetingId; }))
            continue;
        owedDrafts_.push_back(draft);
        writeDraft(draft);
    }
}

// Drops the drafts of a meeting along with their files, so the next start can't bring them back.
// The outcome of a write still under way then finds no entry and is ignored.
void RecorderController::forgetDrafts(const QUuid& meetingId) {
    std::erase_if(owedDrafts_, [&](const Draft& d) {
        if (d.meetingId != meetingId) return false;
        ::unlink(QFile::encodeName(draftFileOf(store_, d.sessionId)).constData());
        return true;
    });
}

} // namespace app
