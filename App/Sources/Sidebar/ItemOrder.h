#pragma once

#include <QObject>
#include <QQmlEngine>

class QQuickItem;

namespace app {

// Puts an item made on demand at its place among its siblings: a Row lays out its children in
// their order, and an item made with createObject comes last.
class ItemOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ItemOrder(QObject* parent = nullptr) : QObject(parent) {}
    // `item` right before `sibling`; nothing when they have different parents.
    Q_INVOKABLE static void placeBefore(QQuickItem* item, QQuickItem* sibling);
};

} // namespace app
