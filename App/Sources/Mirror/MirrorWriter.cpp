#include "App/Sources/Mirror/MirrorWriter.h"

#include <QCoreApplication>

namespace app {

MirrorWriter::MirrorWriter(std::shared_ptr<storage::AppDatabase> database, storage::MarkdownMirror mirror,
                           support::Clock& clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), mirror_(std::move(mirror)), clock_(clock) {}

void MirrorWriter::schedule(const QUuid& meetingId, std::chrono::milliseconds after) {
    dropPending(meetingId);
    // The clock runs the write on this object's thread and not at all once it is gone.
    std::shared_ptr<support::TimerHandle> handle =
        clock_.schedule(after, this, [this, meetingId] { writeNow(meetingId); });
    pending_.insert(meetingId, std::move(handle));
    emit pendingChanged();
}

void MirrorWriter::writeNow(const QUuid& meetingId) {
    if (dropPending(meetingId)) emit pendingChanged();
    try {
        const std::optional<storage::MeetingDocument> document = database_->meetingDocument(meetingId);
        if (!document) return; // deleted meanwhile, or never stored
        const QString path = mirror_.write(*document);
        if (document->meeting.mirrorPath != path) database_->setMirrorPath(path, meetingId);
        setLastError(std::nullopt);
    } catch (const support::Error& error) {
        setLastError(QCoreApplication::translate("app", "Markdown-Datei konnte nicht geschrieben werden: ") +
                     error.description());
    }
}

void MirrorWriter::flush() {
    for (const QUuid& meetingId : pending_.keys())
        writeNow(meetingId);
}

void MirrorWriter::cancel(const QUuid& meetingId) {
    if (dropPending(meetingId)) emit pendingChanged();
}

bool MirrorWriter::dropPending(const QUuid& meetingId) {
    const auto it = pending_.find(meetingId);
    if (it == pending_.end()) return false;
    const std::shared_ptr<support::TimerHandle> handle = it.value();
    pending_.erase(it);
    handle->cancel();
    return true;
}

void MirrorWriter::setLastError(const std::optional<QString>& error) {
    if (lastError_ == error) return;
    lastError_ = error;
    emit lastErrorChanged();
}

} // namespace app
