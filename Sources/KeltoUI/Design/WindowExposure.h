#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace keltoui {

// Whether an item's window is on screen to be seen: shown, not minimised, and exposed (the window
// system reports a window that is covered or on another desktop as not exposed). Animations bind
// their `running` to it, so nothing ticks for a window nobody sees. Main thread only.
class WindowExposure : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool exposed READ exposed NOTIFY exposedChanged)
public:
    explicit WindowExposure(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    bool exposed() const { return exposed_; }

signals:
    void itemChanged();
    void exposedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWindow* window);
    void update();

    QPointer<QQuickItem> item_;
    QPointer<QWindow> window_;
    QMetaObject::Connection windowConnection_;
    QMetaObject::Connection visibilityConnection_;
    bool exposed_ = false;
};

} // namespace keltoui
