#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// A shortcut as menus and tooltips write it on Linux: "Strg+O", "Strg+Umschalt+K", "F1".
class ShortcutText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // `shortcut` as an Action holds it: a key sequence text ("Ctrl+Shift+K"), a QKeySequence or a
    // QKeySequence::StandardKey; its first sequence only. Empty for none.
    Q_INVOKABLE static QString of(const QVariant& shortcut);
};

} // namespace keltoui
