#include "TitleBarControls.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace keltoui {

namespace {

// The topmost visible item under `point` (in `item`'s coordinates), as a click would find it.
QQuickItem* itemAt(QQuickItem* item, const QPointF& point) {
    const QList<QQuickItem*> children = item->childItems();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QQuickItem* child = *it;
        const QPointF inChild = item->mapToItem(child, point);
        if (child->isVisible() && child->contains(inChild)) return itemAt(child, inChild);
    }
    return item;
}

} // namespace

bool TitleBarControls::isControl(const QQuickItem* item) {
    for (const QQuickItem* current = item; current; current = current->parentItem()) {
        for (const char* type : {"QQuickAbstractButton", "QQuickTextInput", "QQuickTextEdit",
                                 "QQuickComboBox", "QQuickSlider", "QQuickSpinBox"})
            if (current->inherits(type)) return true;
        const QLatin1String name(current->metaObject()->className());
        for (const char* part : {"Button", "TextField", "ToolbarItem"})
            if (QString(name).contains(QLatin1String(part))) return true;
    }
    return false;
}

bool TitleBarControls::isControlAt(QWindow* window, const QPointF& position) {
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (!quick) return false;
    QQuickItem* root = quick->contentItem();
    const QQuickItem* hit = itemAt(root, position);
    return hit != root && isControl(hit);
}

} // namespace keltoui
