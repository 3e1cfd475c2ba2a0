#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace app::WindowPlacement {

// Where a window of `size` goes so that its centre lies on the centre of `over` (the main window),
// moved just far enough to lie inside `available` (the screen's free area); a window larger than
// `available` starts at its top-left corner. An empty `over` stands for `available` itself.
QPoint centred(const QRect& over, const QSize& size, const QRect& available);

} // namespace app::WindowPlacement
