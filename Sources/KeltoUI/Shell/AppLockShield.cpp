#include "AppLockShield.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace keltoui {

namespace {

// The window an object acts in: its own, its item's, or for a pop-up its parent item's.
QWindow* windowOf(QObject* object) {
    for (QObject* o = object; o; o = o->parent()) {
        if (o->isWindowType()) return static_cast<QWindow*>(o);
        if (auto* item = qobject_cast<QQuickItem*>(o); item && item->window()) return item->window();
        if (o->inherits("QQuickPopup"))
            if (auto* item = o->property("parent").value<QQuickItem*>(); item && item->window())
                return item->window();
    }
    return nullptr;
}

bool isModalDialog(const QWindow* window) {
    return window->isTopLevel() && window->modality() != Qt::NonModal;
}

void closeLater(QWindow* window) {
    QTimer::singleShot(0, window, [window] { window->close(); });
}

// The guarded windows, counted per shield, and the one application filter that serves them while
// there are any.
class Guard : public QObject {
public:
    static Guard& shared() {
        static Guard guard;
        return guard;
    }

    void add(const QWindow* window) {
        if (windows_.isEmpty() && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
        ++windows_[window];
        for (QWindow* other : QGuiApplication::topLevelWindows())
            if (other->isVisible() && isModalDialog(other)) closeLater(other);
    }
    void remove(const QWindow* window) {
        auto found = windows_.find(window);
        if (found == windows_.end()) return;
        if (--found.value() == 0) windows_.erase(found);
        if (windows_.isEmpty() && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }
    bool contains(const QWindow* window) const { return window && windows_.contains(window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken by the focused item: the key goes on as a plain key press, no shortcut acts.
            if (contains(windowOf(watched))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::Shortcut:
            // A shortcut of another context (say an application-wide one) that aims at a guarded window.
            if (contains(windowOf(watched))) return true;
            break;
        case QEvent::Show:
            if (watched->isWindowType() && isModalDialog(static_cast<QWindow*>(watched)))
                closeLater(static_cast<QWindow*>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    QHash<const QWindow*, int> windows_;
};

} // namespace

AppLockShield::AppLockShield(QObject* parent) : QObject(parent) {}

AppLockShield::~AppLockShield() {
    release();
}

void AppLockShield::setOverlay(QQuickItem* overlay) {
    if (overlay == overlay_) return;
    const bool wasEngaged = engaged_;
    release();
    overlay_ = overlay;
    emit overlayChanged();
    if (active_ || wasEngaged) engage();
}

void AppLockShield::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_)
        engage();
    else
        release();
    emit activeChanged();
}

void AppLockShield::engage() {
    if (engaged_ || !active_ || !overlay_ || !overlay_->window()) return;
    engaged_ = true;
    window_ = overlay_->window();
    Guard::shared().add(window_);
    closePopups();
    overlay_->setVisible(false);
    overlay_->setEnabled(false);
    // A pop-up's item joins the overlay layer when it opens.
    connections_ << connect(overlay_, &QQuickItem::childrenChanged, this, &AppLockShield::closePopups,
                            Qt::QueuedConnection);
}

void AppLockShield::release() {
    if (!engaged_) return;
    engaged_ = false;
    for (const auto& connection : std::as_const(connections_)) disconnect(connection);
    connections_.clear();
    watched_.clear();
    Guard::shared().remove(window_);
    window_ = nullptr;
    if (overlay_) {
        overlay_->setVisible(true);
        overlay_->setEnabled(true);
    }
}

void AppLockShield::closePopups() {
    if (!overlay_) return;
    const auto children = overlay_->childItems();
    for (QQuickItem* child : children) {
        QObject* popup = child->parent();
        if (!popup || !popup->inherits("QQuickPopup")) continue;
        // A pop-up's item stays on the layer once it has been opened: it is reopened from there.
        if (!watched_.contains(popup)) {
            watched_.insert(popup);
            connections_ << connect(popup, SIGNAL(aboutToShow()), this, SLOT(closeShownPopup()),
                                    Qt::QueuedConnection)
                         << connect(popup, SIGNAL(closed()), this, SLOT(popupClosed()), Qt::QueuedConnection)
                         << connect(popup, &QObject::destroyed, this, [this, popup] { watched_.remove(popup); });
        }
        QMetaObject::invokeMethod(popup, "close");
    }
}

void AppLockShield::popupClosed() {
    if (engaged_) emit popupsClosed();
}

void AppLockShield::closeShownPopup() {
    if (!engaged_) return;
    if (QObject* popup = sender()) QMetaObject::invokeMethod(popup, "close");
}

} // namespace keltoui
