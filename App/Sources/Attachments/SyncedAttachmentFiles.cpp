/*
 * Adapts the sync service to the interface the attachments use: calls are passed on, its signals
 * are repeated, and its text ids and problem values are turned into UUIDs and readable messages.
 * The end of an upload, which the service reports by signal, becomes a callback that runs once per
 * request.
 */
#include "App/Sources/Attachments/SyncedAttachmentFiles.h"

#include "MeetingSync/AttachmentFiles.h"

#include <memory>

namespace attachments {

SyncedAttachmentFiles::SyncedAttachmentFiles(meetingsync::AttachmentFiles& files, QObject* parent)
    : AttachmentFileSource(parent), files_(files) {
    connect(&files_, &meetingsync::AttachmentFiles::problemChanged, this, &AttachmentFileSource::problemChanged);
    connect(&files_, &meetingsync::AttachmentFiles::loadingChanged, this, &AttachmentFileSource::loadingChanged);
}

QString SyncedAttachmentFiles::problem() const { return files_.problemText(); }

QSet<QUuid> SyncedAttachmentFiles::loading() const {
    QSet<QUuid> ids;
    // The service keeps its ids as text; callers compare UUIDs.
    for (const QString& id : files_.loadingIds())
        ids.insert(QUuid::fromString(id));
    return ids;
}

void SyncedAttachmentFiles::uploadPending(std::function<void()> done) {
    files_.uploadPending();
    // No run started (none possible, or one already going that ends on its own): done at once.
    if (!files_.uploading()) {
        if (done) done();
        return;
    }
    // The slot needs the handle that connect returns only after the slot is made, so both share it
    // through a pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&files_, &meetingsync::AttachmentFiles::uploadEnded, this, [connection, done] {
        // Disconnected first, so that a later run, even one started by done, does not call this
        // callback again.
        disconnect(*connection);
        if (done) done();
    });
}

void SyncedAttachmentFiles::localUrl(const storage::Attachment& attachment, std::function<void(LocalFile)> reply) {
    files_.localUrl(attachment, [reply](const std::optional<QString>& path,
                                        const std::optional<meetingsync::AttachmentFiles::Problem>& problem) {
        // Path and problem are taken over independently; the problem value becomes a message for
        // display.
        LocalFile file;
        file.path = path;
        if (problem) file.problem = meetingsync::AttachmentFiles::message(*problem);
        reply(file);
    });
}

void SyncedAttachmentFiles::deleted(const storage::Attachment& attachment) { files_.deleted(attachment); }

void SyncedAttachmentFiles::removeOrphans() { files_.removeOrphans(); }

} // namespace attachments
