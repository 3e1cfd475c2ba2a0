/*
 * Keeps a row's id in an attached object and finds the row again by walking the item tree depth
 * first.
 */
#include "SettingsAnchor.h"

#include <QQuickItem>
#include <QtQml/qqml.h>

namespace keltoui {

void SettingsAnchor::setId(const QString& id) {
    if (id_ == id) return;
    id_ = id;
    emit idChanged();
}

SettingsAnchor* SettingsAnchor::qmlAttachedProperties(QObject* object) {
    return new SettingsAnchor(object);
}

QQuickItem* SettingsAnchor::find(QQuickItem* root, const QString& id) {
    if (!root) return nullptr;
    // Passing false looks the attached object up without creating one, so a search adds none to
    // unmarked items.
    if (const auto* anchor =
            qobject_cast<SettingsAnchor*>(qmlAttachedPropertiesObject<SettingsAnchor>(root, false)))
        if (anchor->id() == id) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find(child, id)) return found;
    return nullptr;
}

} // namespace keltoui
