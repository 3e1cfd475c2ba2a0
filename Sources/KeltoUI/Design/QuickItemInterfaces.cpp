#include "QuickItemInterfaces.h"

#include <QAccessiblePlugin>
#include <QMetaProperty>
#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <cstring>

namespace keltoui::QuickItemInterfaces {

namespace {

// Where the class chain of `object` meets `base` before any class that Qt answers for in a
// factory of its own (Qt Quick Templates' QQuickPage).
bool reachesFirst(const QObject* object, const char* base) {
    for (const QMetaObject* type = object->metaObject(); type; type = type->superClass()) {
        const char* name = type->className();
        if (std::strcmp(name, base) == 0) return true;
        if (std::strcmp(name, "QQuickPage") == 0) return false;
    }
    return false;
}

constexpr const char* openProperty = "disclosureOpen";

// A row that opens and closes a group: Qt Quick's interface of the item, with the state that the
// `Accessible` attached type has no property for.
class DisclosureItem : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        const bool open = object()->property(openProperty).toBool();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        return state;
    }
};

// Tells the assistive technology when the row opens or closes; a child of the row.
class DisclosureRelay : public QObject {
    Q_OBJECT
public:
    explicit DisclosureRelay(QQuickItem* row) : QObject(row), row_(row) {
        const QMetaProperty open = row->metaObject()->property(row->metaObject()->indexOfProperty(openProperty));
        const int slot = metaObject()->indexOfSlot("changed()");
        if (open.hasNotifySignal()) QObject::connect(row, open.notifySignal(), this, metaObject()->method(slot));
    }

public slots:
    void changed() {
        QAccessible::State changes;
        changes.expanded = true;
        changes.collapsed = true;
        QAccessibleStateChangeEvent event(row_, changes);
        QAccessible::updateAccessibility(&event);
    }

private:
    QQuickItem* row_;
};

} // namespace

QAccessibleInterface* disclosureFactory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || item->metaObject()->indexOfProperty(openProperty) < 0 || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    if (!item->findChild<DisclosureRelay*>(QString(), Qt::FindDirectChildrenOnly)) new DisclosureRelay(item);
    return new DisclosureItem(item);
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        if (!reachesFirst(item, "QQuickItem") || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
        return new QAccessibleQuickItem(item);
    }
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
        if (!reachesFirst(window, "QQuickWindow")) return nullptr;
        return new QAccessibleQuickWindow(window);
    }
    return nullptr;
}

bool nothingAnswersBefore() {
    const QString plugins = QStringLiteral(QAccessibleFactoryInterface_iid);
    for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins())
        if (plugin.metaData().value(QLatin1String("IID")).toString() == plugins) return false;
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (!QDir(folder + QStringLiteral("/accessible")).entryList(QDir::Files).isEmpty()) return false;
    return true;
}

} // namespace keltoui::QuickItemInterfaces

#include "QuickItemInterfaces.moc"
