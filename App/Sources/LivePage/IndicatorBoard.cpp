#include "IndicatorBoard.h"

#include <QTimer>

namespace livepage {

void LocalIndicatorBoard::publish(const std::optional<QRectF>& frame) {
    published = frame;
    ++publications;
    // Like a notification arriving through the session bus: after the publisher's turn.
    for (const auto& handler : handlers_)
        QTimer::singleShot(0, [handler] { handler(); });
}

OverlayFrameNotice& OverlayFrameNotice::shared() {
    static OverlayFrameNotice notice;
    return notice;
}

void OverlayFrameNotice::post(const std::optional<QRectF>& frame) {
    frame_ = frame;
    emit veskaraOverlayFrameChanged();
}

} // namespace livepage
