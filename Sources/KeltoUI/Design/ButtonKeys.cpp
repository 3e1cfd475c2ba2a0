#include "ButtonKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace keltoui {

void ButtonKeys::install() {
    static ButtonKeys* installed = nullptr;
    if (installed || !QCoreApplication::instance()) return;
    installed = new ButtonKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (!window) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    QQuickItem* focus = window->activeFocusItem();
    if (event->type() == QEvent::KeyPress) {
        if (!focus || !focus->inherits("QQuickAbstractButton") || !focus->isEnabled() || !focus->isVisible())
            return false;
        // A button that took the focus from a click leaves Return to the page's or sheet's own action.
        if (focus->property("focusReason").toInt() == Qt::MouseFocusReason) return false;
        if (key->isAutoRepeat() && pressed_ == focus) return true;
        pressed_ = focus;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &space);
        return true;
    }
    if (!pressed_ || key->isAutoRepeat()) return pressed_ != nullptr;
    QQuickItem* button = std::exchange(pressed_, nullptr);
    // Released where it was pressed: a focus that moved meanwhile gets no release of its own.
    if (focus != button) return true;
    QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(window, &space);
    return true;
}

} // namespace keltoui
