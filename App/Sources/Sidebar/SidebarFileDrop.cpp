#include "App/Sources/Sidebar/SidebarFileDrop.h"

#include "App/Sources/Sidebar/SidebarView.h"

#include <QDropEvent>

namespace app {

SidebarFileDrop::SidebarFileDrop(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemAcceptsDrops, true);
}

void SidebarFileDrop::dragEnterEvent(QDragEnterEvent* event) {
    const bool acceptable = view_ && view_->acceptsDrop(event->mimeData());
    if (view_) view_->setFileTargeted(meetingId_, acceptable);
    if (!acceptable) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SidebarFileDrop::dragMoveEvent(QDragMoveEvent* event) {
    if (!view_ || !view_->acceptsDrop(event->mimeData())) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SidebarFileDrop::dragLeaveEvent(QDragLeaveEvent*) {
    if (view_) view_->setFileTargeted(meetingId_, false);
}

void SidebarFileDrop::dropEvent(QDropEvent* event) {
    if (!view_ || !view_->dropData(meetingId_, event->mimeData())) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace app
