#include "TextInputGuard.h"

#include "Support/Clock.h"
#include "TextInputs.h"
#include "KeltoUI/Design/UiClock.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>

namespace keltoui {

namespace {

bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_PageUp:
    case Qt::Key_End:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Up:
        return true;
    default:
        return false;
    }
}

// The topmost visible, enabled item under `point` that takes mouse presses, searching children
// before their parent and the higher of siblings first; `deepest` gets the first item found under
// the point at all.
QQuickItem* pressTaker(QQuickItem* item, const QPointF& point, QQuickItem** deepest) {
    if (!item || !item->isVisible() || !item->isEnabled()) return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* taker = pressTaker(*it, item->mapToItem(*it, point), deepest)) return taker;
    if (!item->contains(point)) return nullptr;
    if (!*deepest) *deepest = item;
    return item->acceptedMouseButtons() != Qt::NoButton ? item : nullptr;
}

} // namespace

TextInputGuard::TextInputGuard(QObject* parent) : QObject(parent) {}

TextInputGuard& TextInputGuard::shared() {
    static TextInputGuard* instance = new TextInputGuard(nullptr); // lives as long as the process
    return *instance;
}

TextInputGuard* TextInputGuard::create(QQmlEngine*, QJSEngine*) {
    TextInputGuard* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void TextInputGuard::install() {
    TextInputGuard& guard = shared();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (guard.installed_ || !app) return;
    guard.installed_ = true;
    app->installEventFilter(&guard);
    connect(app, &QGuiApplication::focusWindowChanged, &guard, [&guard](QWindow* window) {
        if (!window) return;
        guard.watch(window);
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) textinputs::quietAll(quick->contentItem());
    });
}

bool TextInputGuard::installed() {
    return shared().installed_;
}

void TextInputGuard::allowFocus() {
    shared().allowedUntil_ = uiClock().now().addMSecs(allowWindow.count());
}

std::optional<TextInputGuard::Interaction> TextInputGuard::lastInteraction() {
    return shared().lastInteraction_;
}

bool TextInputGuard::eventFilter(QObject* watched, QEvent* event) {
    // Every event passes; only the window's own delivery is recorded, not its copies to items.
    if (!watched->isWindowType()) return false;
    auto* window = static_cast<QWindow*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)
            lastInteraction_ = Interaction{uiClock().now(), window, press->position(), std::nullopt};
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        lastInteraction_ = Interaction{uiClock().now(), window, QPointF(), key->key()};
    }
    return false;
}

void TextInputGuard::watch(QWindow* window) {
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (!quick || observations_.contains(window)) return;
    observations_.insert(window, connect(quick, &QQuickWindow::activeFocusItemChanged, this,
                                         [this, quick] { focusItemChanged(quick); }));
    // A closed window's observation goes with it.
    connect(quick, &QObject::destroyed, this, [this, window] { observations_.remove(window); });
}

void TextInputGuard::focusItemChanged(QQuickWindow* window) {
    textinputs::quiet(window->activeFocusItem());
    keepFocusUnasked(window);
}

void TextInputGuard::keepFocusUnasked(QQuickWindow* window) {
    QQuickItem* target = window->activeFocusItem();
    if (!textinputs::isEditable(target)) return;
    const QDateTime now = uiClock().now();
    if (allowedUntil_.isValid() && now <= allowedUntil_) return;
    if (!unasked(lastInteraction_, target, window, now)) return;
    const QPointer<QQuickWindow> weakWindow(window);
    const QPointer<QQuickItem> weakTarget(target);
    QTimer::singleShot(0, this, [weakWindow, weakTarget] {
        // Only when nothing else has taken the focus meanwhile.
        if (weakWindow && weakTarget && weakWindow->activeFocusItem() == weakTarget)
            textinputs::release(weakTarget);
    });
}

bool TextInputGuard::unasked(const std::optional<Interaction>& last, QQuickItem* target, QQuickWindow* window,
                             const QDateTime& now) {
    if (!last) return true;
    if (last->time.msecsTo(now) >= askWindow.count()) return true;
    if (last->keyCode) return isNavigationKey(*last->keyCode);
    if (!last->window || last->window != window) return false; // a click elsewhere opened this
    QQuickItem* content = window->contentItem();
    if (!content) return false;
    QQuickItem* hit = hitTest(content, content->mapFromScene(last->point));
    if (!hit) return true;
    return !(hit == target || (target && target->isAncestorOf(hit)));
}

QQuickItem* TextInputGuard::hitTest(QQuickItem* root, const QPointF& point) {
    QQuickItem* deepest = nullptr;
    QQuickItem* taker = pressTaker(root, point, &deepest);
    return taker ? taker : deepest;
}

} // namespace keltoui
