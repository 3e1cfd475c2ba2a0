#include "AccessibleTree.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaType>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QtQml/qqml.h>
#include <utility>

namespace keltoui {

namespace {

// The attached type behind "Accessible.…" in QML: its header is not public, its registration is,
// once the first engine has imported QtQuick.
QQmlAttachedPropertiesFunc accessibleAttached() {
    static QQmlAttachedPropertiesFunc func = nullptr;
    if (!func)
        if (const QMetaObject* type = QMetaType::fromName("QQuickAccessibleAttached*").metaObject())
            func = qmlAttachedPropertiesFunction(nullptr, type);
    return func;
}

// A click as the pointer gives it: the button's action when it has an enabled one, else a
// checkable button toggles, and the button reports the click.
void click(QObject* button) {
    if (!button->property("enabled").toBool()) return;
    if (auto* action = button->property("action").value<QObject*>(); action && action->property("enabled").toBool()) {
        QMetaObject::invokeMethod(action, "trigger", Q_ARG(QObject*, button));
        return;
    }
    if (button->property("checkable").toBool()) {
        QMetaObject::invokeMethod(button, "toggle");
        QMetaObject::invokeMethod(button, "toggled");
    }
    QMetaObject::invokeMethod(button, "clicked");
}

// Runs the press action of the button it belongs to.
class PressRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void press() { click(parent()); }
};

class Tracker : public QObject, public QAccessible::ActivationObserver {
public:
    // Lives as long as the process: the activation observers have no end of their own.
    static Tracker& shared() {
        static Tracker* tracker = new Tracker;
        return *tracker;
    }

    void install() {
        if (installed_ || !qApp) return;
        installed_ = true;
        QAccessible::installActivationObserver(this);
        if (QAccessible::isActive()) start();
    }

    bool hides(const QQuickItem* item) const { return ignored_.contains(item); }

    void accessibilityActiveChanged(bool active) override {
        if (active) start();
    }

protected:
    // Windows shown later, and every item in them.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* window = qobject_cast<QQuickWindow*>(watched)) track(window->contentItem());
        return false;
    }

private:
    void start() {
        if (started_) return;
        started_ = true;
        qApp->installEventFilter(this);
        for (QWindow* window : QGuiApplication::allWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window)) track(quick->contentItem());
    }

    void track(QQuickItem* item) {
        if (!item || tracked_.contains(item)) return;
        tracked_.insert(item);
        connect(item, &QObject::destroyed, this, [this, item] {
            tracked_.remove(item);
            ignored_.remove(item);
            pressable_.remove(item);
        });
        connect(item, &QQuickItem::visibleChanged, this, [this, item] { update(item); });
        connect(item, &QQuickItem::childrenChanged, this, [this, item] { trackChildren(item); });
        update(item);
        // An item joins its parent before its component is complete, and controls make their
        // accessible part only then: look again once the event loop turns.
        pending_.append(item);
        if (pending_.size() == 1) QMetaObject::invokeMethod(this, &Tracker::updatePending, Qt::QueuedConnection);
        trackChildren(item);
    }

    void trackChildren(QQuickItem* item) {
        const auto children = item->childItems();
        for (QQuickItem* child : children) track(child);
    }

    void updatePending() {
        const auto items = std::exchange(pending_, {});
        for (const QPointer<QQuickItem>& item : items)
            if (item) update(item);
    }

    void update(QQuickItem* item) {
        const QQmlAttachedPropertiesFunc func = accessibleAttached();
        QObject* attached = func ? qmlAttachedPropertiesObject(item, func, false) : nullptr;
        if (!attached) return;
        if (item->inherits("QQuickAbstractButton") && !pressable_.contains(item)) {
            pressable_.insert(item);
            // After the answer to the assistive tool: a button may open a modal dialog.
            connect(attached, SIGNAL(pressAction()), new PressRelay(item), SLOT(press()), Qt::QueuedConnection);
        }
        if (!item->isVisible()) {
            if (ignored_.contains(item) || attached->property("ignored").toBool()) return;
            ignored_.insert(item);
            attached->setProperty("ignored", true);
        } else if (ignored_.remove(item)) {
            attached->setProperty("ignored", false);
        }
    }

    bool installed_ = false;
    bool started_ = false;
    QSet<const QQuickItem*> tracked_;
    QSet<const QQuickItem*> ignored_;
    QSet<const QQuickItem*> pressable_;
    QList<QPointer<QQuickItem>> pending_;
};

} // namespace

void AccessibleTree::install() {
    Tracker::shared().install();
}

bool AccessibleTree::hides(const QQuickItem* item) {
    return Tracker::shared().hides(item);
}

} // namespace keltoui

#include "AccessibleTree.moc"
