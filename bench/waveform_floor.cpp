// The floor of a recording's drawing: a Qt Quick program with one 1200 x 740 window that animates
// nine capsule bars at 30 frames a second from a level that changes ten times a second, as the
// recording waveform does, built with the same Qt. recorder_bench runs it beside veskara.

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 1200
    height: 740
    visible: true
    color: "white"
    property real level: 0.5
    property var heights: [2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5]
    property int frame: 0
    Timer {
        interval: 100
        repeat: true
        running: true
        onTriggered: level = 0.3 + 0.5 * Math.abs(Math.sin(Date.now() / 700))
    }
    Timer {
        interval: Math.round(1000 / 30)
        repeat: true
        running: true
        onTriggered: {
            const next = heights.slice(1)
            next.push(Math.max(2.5, 16 * level * (0.8 + 0.2 * Math.sin(++frame))))
            heights = next
        }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        width: 220
        height: 40
        radius: 20
        color: "black"
        Row {
            anchors.centerIn: parent
            spacing: 2.5
            Repeater {
                model: 9
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 2.5
                    height: heights[index]
                    radius: 1.25
                    color: "white"
                }
            }
        }
    }
}
)");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
