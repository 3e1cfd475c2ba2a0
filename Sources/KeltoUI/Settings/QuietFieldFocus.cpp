/*
 * Guards the keyboard focus of one field with a single latch, focusAllowed_, which starts false
 * and is not reset once set. Clicks and Tab keys reach it through an event filter, requests
 * through setFocusRequest, and the window's first activation through a scheduled callback. While
 * the latch is closed, a focus the field gains is released one event loop turn later. The deferred
 * steps look at the field again when they run, because it may be gone or changed by then.
 */
#include "QuietFieldFocus.h"

#include "Support/Clock.h"
#include "TextInputs.h"
#include "KeltoUI/Design/UiClock.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTimer>

namespace keltoui {

QuietFieldFocus::QuietFieldFocus(QObject* parent) : QObject(parent) {}

QuietFieldFocus::~QuietFieldFocus() {
    disconnect(keyObserver_);
}

void QuietFieldFocus::setField(QQuickItem* field) {
    if (field_ == field) return;
    if (field_) {
        field_->removeEventFilter(this);
        disconnect(field_, nullptr, this, nullptr);
    }
    field_ = field;
    if (field_) {
        field_->installEventFilter(this);
        connect(field_, &QQuickItem::activeFocusChanged, this, &QuietFieldFocus::activeFocusChanged);
        connect(field_, &QQuickItem::windowChanged, this, &QuietFieldFocus::movedToWindow);
        textinputs::quiet(field_);
        // Called by hand because windowChanged reports only later moves; a field already in a
        // window would otherwise go unobserved.
        movedToWindow(field_->window());
    }
    emit fieldChanged();
}

void QuietFieldFocus::setFocusRequest(int request) {
    if (focusRequest_ == request) return;
    focusRequest_ = request;
    emit focusRequestChanged();
    if (!complete_) {
        // Until componentComplete has run, values are only recorded: an object created with
        // focusRequest 3 moves no focus, and a later change to 4 does.
        lastFocusRequest_ = request;
        return;
    }
    if (request == lastFocusRequest_) return;
    lastFocusRequest_ = request;
    // Comes before forceActiveFocus, which runs activeFocusChanged synchronously; that handler
    // quiets the field only when the latch is already open.
    setFocusAllowed();
    if (field_ && field_->window()) field_->forceActiveFocus(Qt::ShortcutFocusReason);
}

void QuietFieldFocus::componentComplete() {
    complete_ = true;
    lastFocusRequest_ = focusRequest_;
}

void QuietFieldFocus::setFocusAllowed() {
    if (focusAllowed_) return;
    focusAllowed_ = true;
    emit focusAllowedChanged();
}

bool QuietFieldFocus::eventFilter(QObject* watched, QEvent* event) {
    // Seen before the field handles the press, so the click's own focus is let through.
    if (watched == field_ && event->type() == QEvent::MouseButtonPress) setFocusAllowed();
    // The user walked here with Tab or Shift+Tab: as much a choice as a click.
    if (watched == field_ && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) setFocusAllowed();
    }
    return false;
}

void QuietFieldFocus::activeFocusChanged() {
    if (!field_ || !field_->hasActiveFocus()) return;
    if (focusAllowed_) {
        textinputs::quiet(field_);
        return;
    }
    // Refused: taken away once the focus change that gave it has finished.
    QTimer::singleShot(0, this, [this] {
        // The latch is read again here, since a click or request in the same turn may have opened
        // it.
        if (field_ && !focusAllowed_) textinputs::release(field_);
    });
}

void QuietFieldFocus::movedToWindow(QQuickWindow* window) {
    disconnect(keyObserver_);
    window_ = window;
    if (!window) return;
    resignIfAutoFocused(window);
    keyObserver_ = connect(window, &QWindow::activeChanged, this, [this] {
        // activeChanged also fires when the window is deactivated, so that case leaves the
        // observer connected.
        if (!window_ || !window_->isActive() || !field_) return;
        disconnect(keyObserver_); // the first activation only
        resignIfAutoFocused(window_);
        allowLater_ = uiClock().schedule(allowAfterActivation, this, [this] { setFocusAllowed(); });
    });
}

// A field that merely holds focus in its scope loses it at once, before activation can make it
// active; one that is already the active item is released on the next turn.
void QuietFieldFocus::resignIfAutoFocused(QQuickWindow* window) {
    // A field holding focus in its scope gets active focus when the window becomes active.
    if (field_ && field_->hasFocus() && !field_->hasActiveFocus()) field_->setFocus(false);
    const QPointer<QQuickWindow> weakWindow(window);
    QTimer::singleShot(0, this, [this, weakWindow] {
        if (field_ && weakWindow && weakWindow->activeFocusItem() == field_) textinputs::release(field_);
    });
}

} // namespace keltoui
