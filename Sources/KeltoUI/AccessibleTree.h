#pragma once

class QQuickItem;

namespace keltoui {

// What screen readers get of the Qt Quick windows, mended where Qt Quick 6.4 falls short:
// - Qt Quick hands every item with an accessible role to assistive technologies whether it is
//   shown or not, so a screen reader reads out hidden banners, questions and buttons. Each such
//   item is marked ignored while it is not visible and unmarked once it shows again; items that
//   their views mark ignored themselves stay as they are.
// - The buttons of Qt Quick Controls (buttons, check boxes, switches, menu items) offer the
//   "Press" action but do nothing when it is run. Each one that has no press handler of its own is
//   clicked by it, as the pointer would: its action triggered, a checkable one toggled.
// All of it while accessibility is active (a screen reader or another assistive tool asked for
// it), in every Qt Quick window; nothing is followed while it is off. Main thread.
namespace AccessibleTree {

// Once, after QGuiApplication exists (startUp does it).
void install();

// Whether `item` is out of the accessibility tree because it is hidden (for tests).
bool hides(const QQuickItem* item);

} // namespace AccessibleTree

} // namespace keltoui
