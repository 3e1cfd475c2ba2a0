#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace keltoui::QuickItemInterfaces {

// Qt Quick's own accessible interface of an item or window, found at once. Qt looks for one class
// after class of an object, from its own QML type up to QQuickItem, and before each ancestor asks
// its accessibility plugin loader, which the first time per class name reads the metadata of every
// static plugin the program has (some 0.4 M instructions each): at start-up, every QML type with
// an `Accessible` property paid that, also while no assistive technology listens (Qt 6.4 makes
// the interface of every accessible event first). This factory answers with what that search
// ends with: Qt Quick's interface for an item it keeps accessible, none for one it does not, and
// for classes that another part of Qt answers for itself (Qt Quick Controls' pages) it leaves the
// search to Qt.
QAccessibleInterface* factory(const QString& className, QObject* object);

// A row that opens and closes a group, told by its `disclosureOpen` (a bool): Qt Quick's interface
// of the item, expandable and expanded or collapsed as that property says, each change told as a
// state change. Qt Quick 6.4's `Accessible` has no expanded state to set.
QAccessibleInterface* disclosureFactory(const QString& className, QObject* object);

// Whether the factory may be installed: no accessibility plugin could answer before it (none lies
// in Qt's plugin folders, none is linked in).
bool nothingAnswersBefore();

} // namespace keltoui::QuickItemInterfaces
