import QtQuick
import KeltoUI
import Veskara.Attachments

// A reading in progress: a graphite arc of the mini size that turns an eighth at each step of its
// ticker, still while motion is reduced or nobody sees the window.
Item {
    id: mark
    implicitWidth: 12
    implicitHeight: 12
    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Wird gelesen")

    WindowExposure {
        id: exposure
        item: mark
    }
    ReadingTicker {
        id: ticker
        running: mark.visible && exposure.exposed && !Tokens.reduceMotion
    }
    Canvas {
        width: 12
        height: 12
        anchors.centerIn: parent
        rotation: ticker.step * 360 / ticker.steps
        readonly property color tint: Tokens.graphite
        onTintChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 2
            ctx.lineCap = "round"
            ctx.strokeStyle = tint
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 1.5, 0, Math.PI * 1.5)
            ctx.stroke()
        }
    }
}
