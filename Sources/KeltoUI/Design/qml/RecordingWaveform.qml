import QtQuick
import KeltoUI

// Capsule bars (white unless told) following the recording level: the newest level in the middle, older ones
// spreading to both sides. Hidden from assistive technologies.
Item {
    id: root
    // Straight to the meter: the level changes ten times a second.
    property alias level: meter.level
    property int bars: 9
    property real barWidth: 2.5
    property color color: "white"
    property alias barHeights: meter.barHeights
    // Whether frames are being drawn.
    readonly property bool animating: meter.animating
    // Whether only whole pixels count, as the software renderer draws.
    readonly property bool wholePixels: meter.wholePixels

    property real spacing: 2.5
    implicitWidth: drawn.implicitWidth
    Accessible.ignored: true

    WaveformState {
        id: meter
        bars: root.bars
        height: root.height
        barWidth: root.barWidth
        reduceMotion: Tokens.reduceMotion
        // Frames only while someone can see them and the bars still move: not in a hidden,
        // minimised or covered window, and not once the bars rest (dots in silence, or a steady
        // level).
        running: root.visible && exposure.exposed
    }
    WindowExposure {
        id: exposure
        item: root
    }
    // One item for all bars: a frame repaints it alone, and only when a bar moved visibly.
    WaveformBars {
        id: drawn
        source: meter
        width: implicitWidth
        height: root.height
        spacing: root.spacing
        color: root.color
    }
}
