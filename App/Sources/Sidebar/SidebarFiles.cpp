// Files from the file manager dropped on a meeting row: handed to the meetings' attachments for
// that meeting. Only local files count; text, web links and folders alone are refused.
#include "App/Sources/Sidebar/SidebarView.h"

#include <QUrl>

namespace app {

namespace {

QList<QUrl> droppedLocalFiles(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty() && !url.path().endsWith(QLatin1Char('/')))
            files << url;
    return files;
}

} // namespace

void SidebarView::setAttachments(AttachFiles attach) {
    const bool before = takesFiles();
    attachFiles_ = std::move(attach);
    if (before != takesFiles()) emit takesFilesChanged();
}

bool SidebarView::acceptsFiles(const QList<QUrl>& urls) const {
    return takesFiles() && !droppedLocalFiles(urls).isEmpty();
}

void SidebarView::setFileTargeted(const QString& meetingId, bool targeted) {
    if (targeted) {
        if (fileTarget_ == meetingId) return;
        fileTarget_ = meetingId;
    } else {
        if (fileTarget_.isEmpty() || fileTarget_ != meetingId) return;
        fileTarget_.clear();
    }
    emit fileTargetChanged();
}

bool SidebarView::dropFiles(const QString& meetingId, const QList<QUrl>& urls) {
    setFileTargeted(meetingId, false);
    const QUuid meeting(meetingId);
    const QList<QUrl> files = droppedLocalFiles(urls);
    if (!takesFiles() || meeting.isNull() || files.isEmpty()) return false;
    attachFiles_(files, meeting);
    return true;
}

} // namespace app
