#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

namespace app {

// The status item's image: "vk" in the bold typewriter face and a short bar like a text cursor;
// the bar is plain when ready, in the ribbon colour while recording, three dots while busy.
// Linux trays take no template images, so the caller passes the colours of the desktop's current
// appearance: `label` for the letters and the ready bar (ink on a light panel, paper on a dark
// one), `ribbon` for the recording bar, `secondary` for the dots.
namespace MenuBarIcon {

enum class State { ready, recording, processing };

struct Colors {
    QColor label;
    QColor secondary;
    QColor ribbon;
};

// 26 x 18 points at `scale` device pixels per point. `letters` is the bold typewriter face at
// 13 points; without it, the bold monospaced system font at 12 points.
QImage image(State state, const Colors& colors, qreal scale = 1.0, const QFont* letters = nullptr);

// Where the parts sit, in points, y up from the bottom-left corner (as drawn).
struct Layout {
    qreal lettersX;
    qreal barLeft; // the bar's left edge, also the first dot's
};
Layout layout(qreal lettersWidth);

constexpr qreal width = 26.0;
constexpr qreal height = 18.0;
constexpr qreal barWidth = 5.0;
constexpr qreal barHeight = 1.6;
constexpr qreal barBottom = 3.5;
constexpr qreal gap = 1.5;
constexpr qreal dotSize = 1.8;
constexpr qreal dotStep = 2.4;

} // namespace MenuBarIcon

// The status item's state: recording while the recorder records; busy while it starts or
// finishes, or while idle with a speaker separation or a summary running; else ready.
enum class RecorderPhaseForIcon { idle, starting, recording, finishing };
MenuBarIcon::State menuBarState(RecorderPhaseForIcon phase, bool separationRunning, bool summaryRunning);

} // namespace app
