import QtQuick
import QtQuick.Templates as T
import KeltoUI

// Work in progress: a graphite arc turning once a second (still while motion is reduced).
T.BusyIndicator {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    // No padding: small indicators (12–20 px beside a label) would have no room left for the arc.
    // The breathing room of the full-size one is drawn inside instead.
    padding: 0

    contentItem: Item {
        implicitWidth: 40
        implicitHeight: 40
        opacity: control.running ? 1 : 0
        Behavior on opacity { OpacityAnimator { duration: 250 } }

        Canvas {
            id: arc
            anchors.fill: parent
            readonly property color tint: Tokens.graphite
            onTintChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.lineWidth = 2.5;
                ctx.lineCap = "round";
                ctx.strokeStyle = tint;
                const side = Math.min(width, height);
                const inset = Math.max(0, Math.min(6, (side - 28) / 2));
                const r = side / 2 - 2 - inset;
                if (r <= 0) return;
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5);
                ctx.stroke();
            }
            WindowExposure {
                id: exposure
                item: arc
            }
            RotationAnimator on rotation {
                running: control.running && control.visible && exposure.exposed && !Tokens.reduceMotion
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
    }
}
