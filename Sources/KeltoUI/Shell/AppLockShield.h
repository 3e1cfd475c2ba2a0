#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// What the app lock's cover keeps out of reach beyond the content it hides. Pop-ups (menus,
// pickers, sheets, tool tips) do not lie inside the covered content but on the window's overlay
// layer above it, and shortcuts act whether their items are shown or not; so while `active`:
// - every pop-up of the window closes, and one that opens closes again at once; the overlay layer
//   is not drawn and takes no input;
// - no shortcut of the window acts: its keys go to the item with the keyboard focus (the lock
//   screen) as plain keys;
// - the application's modal dialogs (the file chooser) close, and one that opens closes at once.
// Put inside the cover: AppLockShield { overlay: cover.Overlay.overlay; active: cover.locked }.
// Main thread.
class AppLockShield : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The window's overlay layer (Overlay.overlay of an item in it).
    Q_PROPERTY(QQuickItem* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit AppLockShield(QObject* parent = nullptr);
    ~AppLockShield() override;

    QQuickItem* overlay() const { return overlay_; }
    void setOverlay(QQuickItem* overlay);
    bool active() const { return active_; }
    void setActive(bool active);

signals:
    void overlayChanged();
    void activeChanged();
    // A pop-up closed by the shield has finished closing; it may have handed the keyboard focus
    // back into the window, so the lock screen takes it again.
    void popupsClosed();

private slots:
    void closeShownPopup();
    void popupClosed();

private:
    void engage();
    void release();
    void closePopups();

    QPointer<QQuickItem> overlay_;
    QPointer<QQuickWindow> window_;
    bool active_ = false;
    bool engaged_ = false;
    // While engaged: the layer's and the pop-ups' connections, and the pop-ups watched.
    QList<QMetaObject::Connection> connections_;
    QSet<QObject*> watched_;
};

} // namespace keltoui
