/*
 * Follows an item into whichever window holds it and reduces that window's state to one bool. A
 * new item and a move of the item to another window both lead to watch(), which shifts the event
 * filter and the visibility connection to the new window. Later events and signals end in
 * update(), which alone writes exposed_ and signals only when the value flips.
 */
#include "WindowExposure.h"

#include <QEvent>
#include <QQuickWindow>
#include <QTimer>

namespace keltoui {

void WindowExposure::setItem(QQuickItem* item) {
    if (item_ == item) return;
    if (item_) disconnect(windowConnection_);
    item_ = item;
    if (item_)
        windowConnection_ = connect(item_, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
            watch(window);
        });
    // windowChanged reports only later moves, so the window the item is already in has to be read
    // here; without an item the watch ends.
    watch(item_ ? item_->window() : nullptr);
    emit itemChanged();
}

void WindowExposure::watch(QWindow* window) {
    if (window_ == window) return update();
    if (window_) {
        window_->removeEventFilter(this);
        disconnect(visibilityConnection_);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        visibilityConnection_ = connect(window_, &QWindow::visibilityChanged, this, &WindowExposure::update);
    }
    update();
}

bool WindowExposure::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
            // The window takes the event after its filters: its exposure is known right after.
            QTimer::singleShot(0, this, &WindowExposure::update);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowExposure::update() {
    const bool exposed = window_ && window_->isVisible() && window_->isExposed() &&
                         window_->visibility() != QWindow::Minimized && window_->visibility() != QWindow::Hidden;
    if (exposed_ == exposed) return;
    exposed_ = exposed;
    emit exposedChanged();
}

} // namespace keltoui
