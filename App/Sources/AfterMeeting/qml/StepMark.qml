import QtQuick
import QtQuick.Controls
import KeltoUI

// The round mark of one step: a filled ink circle with a check when done, a ribbon ring with a
// spinner while running, the number on ribbon when it is the user's turn, a thin ring with the
// number while waiting, orange with "!" when it failed.
Item {
    id: mark
    property string state
    property int number

    width: 22; height: 22

    Rectangle {
        objectName: "circle"
        anchors.fill: parent
        radius: width / 2
        color: mark.state === "done" ? Tokens.ink
             : mark.state === "active" ? Tokens.ribbon
             : mark.state === "failed" ? Tokens.systemOrange
             : "transparent"
        border.width: mark.state === "running" ? 1.5 : mark.state === "waiting" ? 1 : 0
        border.color: mark.state === "running" ? Tokens.ribbon
                    : Qt.rgba(Tokens.graphite.r, Tokens.graphite.g, Tokens.graphite.b, 0.5)
    }
    Icon {
        visible: mark.state === "done"
        anchors.centerIn: parent
        name: "checkmark"
        size: 10
        color: Tokens.paper
    }
    BusyIndicator {
        visible: mark.state === "running"
        running: visible
        anchors.centerIn: parent
        width: 14; height: 14
    }
    Text {
        objectName: "number"
        // The step bar reads its steps by their titles; the mark's number is no text of its own.
        Accessible.ignored: true
        visible: mark.state === "active" || mark.state === "waiting" || mark.state === "failed"
        anchors.centerIn: parent
        text: mark.state === "failed" ? "!" : mark.number
        textFormat: Text.PlainText
        font.pixelSize: mark.state === "failed" ? 12 : 11
        font.bold: mark.state !== "waiting"
        color: mark.state === "waiting" ? Tokens.graphite : "white"
    }
}
