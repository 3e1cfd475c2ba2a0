#include "WindowPlacement.h"

#include <algorithm>

namespace app::WindowPlacement {

namespace {
// The start of a span of `length` centred on `centre`, kept within [low, high).
int placed(int centre, int length, int low, int high) {
    const int start = centre - length / 2;
    return std::max(low, std::min(start, high - length));
}
} // namespace

QPoint centred(const QRect& over, const QSize& size, const QRect& available) {
    const QRect target = over.isEmpty() ? available : over;
    return {placed(target.x() + target.width() / 2, size.width(), available.x(), available.x() + available.width()),
            placed(target.y() + target.height() / 2, size.height(), available.y(),
                   available.y() + available.height())};
}

} // namespace app::WindowPlacement
