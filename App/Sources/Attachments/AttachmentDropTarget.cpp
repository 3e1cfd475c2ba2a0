#include "App/Sources/Attachments/AttachmentDropTarget.h"

#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/DroppedFiles.h"
#include "App/Sources/Attachments/MeetingAttachments.h"

#include <QMimeData>
#include <QUuid>

namespace attachments {

AttachmentDropTarget::AttachmentDropTarget(QQuickItem* parent) : QQuickItem(parent) {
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

bool AttachmentDropTarget::acceptable(const QMimeData* data) const {
    return AttachmentServices::installed().attachments && !QUuid(meetingId_).isNull() &&
           DroppedFiles::accepts(data);
}

void AttachmentDropTarget::dragEnterEvent(QDragEnterEvent* event) {
    const bool ok = acceptable(event->mimeData());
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
