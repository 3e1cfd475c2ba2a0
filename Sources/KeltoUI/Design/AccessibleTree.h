#pragma once

#include <QByteArray>
#include <QString>

class QQuickItem;
class QQuickWindow;

namespace keltoui {

// What screen readers get of the Qt Quick windows, mended where Qt Quick 6.4 falls short:
// - Qt Quick hands every item with an accessible role to assistive technologies whether it is
//   shown or not, so a screen reader reads out hidden banners, questions and buttons, and every
//   item of a closed window. Each such item is marked ignored while it or its window is not
//   visible and unmarked once it shows again; items that their views mark ignored themselves stay
//   as they are. While a modal sheet is open, the rest of its window is hidden so too.
// - A Text is not in the tree unless its view gives it an accessible role and name, so the
//   content between headings and buttons goes unread. Every Text outside a control becomes a
//   static text named by its words (plain, also when it shows styled text), kept up as they
//   change; one without words stays out. A Text inside a button or combo box is the control's
//   label, read with the control, and stays out too. Views that set a role or name themselves
//   keep theirs.
// - The rows of a list view are read in the order they are laid out (a section heading before its
//   first row), not in the order the view made them.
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

// The words of a Text item as a screen reader gets them: plain, styled text reduced to its text.
QString plainText(const QQuickItem* text);

// The Text items a person sees in `window`, in the window's item order: shown, with words, not
// clipped away, not transparent, not behind an open modal sheet. With each its words, its rectangle on the screen and whether it
// is the label of a control. As JSON: [{"text", "x", "y", "width", "height", "label"}].
QByteArray shownTexts(const QQuickWindow* window);

} // namespace AccessibleTree

} // namespace keltoui
