#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace app {

// Where the detection prompt goes, in y-up screen coordinates: centred 10 pt below the top of the
// visible frame; with the recording capsule on that screen in its upper half, centred 8 pt below
// the capsule, else at least 8 pt above it; always 10 pt inside the frame horizontally when a
// capsule moved it.
QPointF promptOrigin(const QRectF& visibleFrame, const QSizeF& panel, const std::optional<QRectF>& capsule);

} // namespace app
