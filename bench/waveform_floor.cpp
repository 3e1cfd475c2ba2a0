// The floor of a recording's drawing: a Qt Quick program with one 1200 x 740 window that animates
// nine capsule bars at 30 frames a second from a level that changes ten times a second, as the
// recording waveform does, built with the same Qt. recorder_bench runs it beside veskara. Once a
// second it prints the frames drawn so far ("frames N" on standard error), as veskara does when
// asked.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <cstdio>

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
    if (engine.rootObjects().isEmpty()) return 1;
    std::atomic<long long> frames = 0;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&frames] {
        std::fprintf(stderr, "frames %lld\n", frames.load());
        std::fflush(stderr);
    });
    report.start(1000);
    return app.exec();
}
