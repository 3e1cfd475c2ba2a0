#pragma once

#include <QAccessible>
#include <QObject>
#include <QStringList>

namespace testsupport {

// What a screen reader is told of a group's opening row, through Qt's accessibility: the words of
// its expandable, expanded and collapsed states that are set.
inline QStringList disclosureStates(QObject* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    if (accessible == nullptr) return {QStringLiteral("no interface")};
    const QAccessible::State state = accessible->state();
    QStringList set;
    if (state.expandable) set << QStringLiteral("expandable");
    if (state.expanded) set << QStringLiteral("expanded");
    if (state.collapsed) set << QStringLiteral("collapsed");
    return set;
}

} // namespace testsupport
