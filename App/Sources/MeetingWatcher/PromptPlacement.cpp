#include "PromptPlacement.h"

#include <algorithm>

namespace app {

QPointF promptOrigin(const QRectF& visible, const QSizeF& panel, const std::optional<QRectF>& capsule) {
    const double w = panel.width();
    const double h = panel.height();
    double x = visible.center().x() - w / 2;
    double y = visible.bottom() - h - 10; // QRectF's bottom is the larger y: the top edge, y up
    if (capsule && capsule->intersects(visible)) {
        const QRectF& c = *capsule;
        if (c.center().y() > visible.center().y()) {
            x = c.center().x() - w / 2;
            y = c.top() - 8 - h;
        } else {
            y = std::max(y, c.bottom() + 8);
        }
        x = std::max(x, visible.left() + 10);
        x = std::min(visible.right() - w - 10, x);
    }
    return {x, y};
}

} // namespace app
