#include "QuickItemInterfaces.h"

#include <QAccessiblePlugin>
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

} // namespace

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
