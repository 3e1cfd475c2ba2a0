#pragma once

#include <QPointF>

class QQuickItem;
class QWindow;

namespace keltoui {

// Which parts of a Qt Quick window keep their own double clicks in a self-drawn title bar.
namespace TitleBarControls {

// Whether the item, or one that contains it, is a control: a button, a text input or editor, a
// combo box, slider or spin box, or a type whose name says button, text field or toolbar item.
bool isControl(const QQuickItem* item);
// The same for the topmost visible item at `position` of a Qt Quick window; false otherwise.
bool isControlAt(QWindow* window, const QPointF& position);

} // namespace TitleBarControls
} // namespace keltoui
