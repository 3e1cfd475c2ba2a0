// Files from the file manager or another program dropped on a meeting row: handed to the
// meetings' attachments for that meeting. Local files count, and the data of a file another
// program hands over; text selections, web links and folders alone are refused.
#include "App/Sources/Sidebar/SidebarView.h"

#include "App/Sources/Attachments/DroppedFiles.h"
#include "Support/PrivateTemporaryFolder.h"

#include <QFileInfo>
#include <QMimeData>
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

QList<QUrl> localFilesOf(const QMimeData* data) {
    QList<QUrl> files;
    for (const QString& path : attachments::DroppedFiles::localFiles(data))
        if (!QFileInfo(path).isDir()) files << QUrl::fromLocalFile(path);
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
    const FilesTaken taken = attachFiles_(files, meeting);
    const QString refused = taken.refusal.isEmpty() ? QString() : meetingId;
    if (fileRefusalMeeting_ != refused || fileRefusal_ != taken.refusal) {
        fileRefusalMeeting_ = refused;
        fileRefusal_ = taken.refusal;
        emit fileRefusalChanged();
    }
    return taken.any;
}

bool SidebarView::acceptsDrop(const QMimeData* data) const {
    if (!takesFiles() || !data) return false;
    if (attachments::DroppedFiles::localFiles(data).isEmpty())
        return attachments::DroppedFiles::promisedType(data).has_value();
    return !localFilesOf(data).isEmpty();
}

bool SidebarView::dropData(const QString& meetingId, const QMimeData* data) {
    if (!acceptsDrop(data) || QUuid(meetingId).isNull()) {
        setFileTargeted(meetingId, false);
        return false;
    }
    QList<QUrl> files = localFilesOf(data);
    if (files.isEmpty()) {
        const QString root = dropFolderRoot ? dropFolderRoot() : support::privateTemporaryFolder().value_or(QString());
        for (const QString& path : attachments::DroppedFiles::urls(data, root))
            files << QUrl::fromLocalFile(path);
    }
    return dropFiles(meetingId, files);
}

} // namespace app
