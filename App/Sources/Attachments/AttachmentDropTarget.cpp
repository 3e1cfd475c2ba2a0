/*
 * Turns drag events over a meeting into attachments or audio imports. Entering, moving and
 * dropping each run the same check first; entering also works out what the drop would do and
 * publishes that before the highlight goes on. The drop hands the paths to the installed
 * attachments model, which decides what is taken. Everything outside the item's own properties
 * comes from AttachmentServices, read afresh on each event.
 */
#include "App/Sources/Attachments/AttachmentDropTarget.h"

#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/DroppedFiles.h"
#include "App/Sources/Attachments/MeetingAttachments.h"

#include "Storage/Meetings/AttachmentPolicy.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUuid>

namespace attachments {

AttachmentDropTarget::AttachmentDropTarget(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick delivers no drag or drop events to the item.
    setFlag(ItemAcceptsDrops, true);
}

void AttachmentDropTarget::setMeetingId(const QString& id) {
    if (meetingId_ == id) return;
    meetingId_ = id;
    emit meetingIdChanged();
}

void AttachmentDropTarget::setTargeted(bool targeted) {
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    emit targetedChanged();
}

// Gates every drag event, and lets dropEvent dereference services.attachments unchecked. It does
// not consult actionFor, so a drag whose action is "refuse" can still be accepted and show that
// word.
bool AttachmentDropTarget::acceptable(const QMimeData* data) const {
    return AttachmentServices::installed().attachments && !QUuid(meetingId_).isNull() &&
           DroppedFiles::accepts(data);
}

QString AttachmentDropTarget::actionFor(const QMimeData* data) const {
    const QStringList local = DroppedFiles::localFiles(data);
    // Data another program hands over becomes one file to attach.
    if (local.isEmpty()) return QStringLiteral("attach");
    const bool imports = importsAudio_ && AttachmentServices::installed().importAudio;
    bool attaches = false, transcribes = false;
    // Folders count for neither side, so a drag of folders alone ends as "refuse". With imports
    // on, a recording counts as "transcribe" even if its extension may also be attached; with
    // imports off, only the allowed extensions decide.
    for (const QString& path : local) {
        if (QFileInfo(path).isDir()) continue;
        if (imports && MeetingAttachments::isAudioOrVideo(path))
            transcribes = true;
        else if (storage::AttachmentPolicy::allowedExtensions().contains(storage::AttachmentPolicy::extension(path)))
            attaches = true;
    }
    if (attaches && transcribes) return QStringLiteral("attachAndTranscribe");
    if (transcribes) return QStringLiteral("transcribe");
    return attaches ? QStringLiteral("attach") : QStringLiteral("refuse");
}

void AttachmentDropTarget::dragEnterEvent(QDragEnterEvent* event) {
    const bool ok = acceptable(event->mimeData());
    if (ok) {
        // Set before targeted, so a view reacting to the highlight already reads the action of
        // this drag. It is worked out on entry only, not on each move.
        const QString action = actionFor(event->mimeData());
        if (action != dropAction_) {
            dropAction_ = action;
            emit dropActionChanged();
        }
    }
    setTargeted(ok);
    if (ok) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void AttachmentDropTarget::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptable(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void AttachmentDropTarget::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void AttachmentDropTarget::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight must be cleared here, before
    // either early return.
    setTargeted(false);
    if (!acceptable(event->mimeData())) return event->ignore();
    const AttachmentServices& services = AttachmentServices::installed();
    const QStringList paths =
        DroppedFiles::urls(event->mimeData(), services.temporaryFolder ? services.temporaryFolder() : QString());
    MeetingAttachments::AudioImport audio;
    if (importsAudio_ && services.importAudio) audio = services.importAudio;
    // The dragging program hears of a copy only when something was taken; the refusal of the
    // rest shows on the meeting.
    if (!services.attachments->drop(paths, QUuid(meetingId_), audio)) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace attachments
