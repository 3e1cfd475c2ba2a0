#pragma once

#include "App/Sources/Sidebar/SidebarView.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// The file drop of one meeting row: takes what DroppedFiles makes files of (local files however
// the dragging program names them, or the data it hands over) while the sidebar has the
// attachments, and marks the row as the sidebar's file target meanwhile. What it does not take
// goes on to the items below it, the window's import. Takes no mouse input.
class SidebarFileDrop : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(app::SidebarView* view MEMBER view_ NOTIFY viewChanged)
    Q_PROPERTY(QString meetingId MEMBER meetingId_ NOTIFY meetingIdChanged)
public:
    explicit SidebarFileDrop(QQuickItem* parent = nullptr);

signals:
    void viewChanged();
    void meetingIdChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPointer<SidebarView> view_;
    QString meetingId_;
};

} // namespace app
