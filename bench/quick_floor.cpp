// The floor of veskara's cold start: a Qt Quick program with one 1200 x 740 window and a ListView,
// built with the same Qt, that says "first frame" on standard error when its window's first frame
// is on screen. startup_bench starts it beside veskara.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <time.h>

int main(int argc, char** argv) {
    // The same mark as veskara's: the loader's work is done.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "mark main %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 1200
    height: 740
    visible: true
    ListView {
        anchors.fill: parent
        model: 100
        delegate: Text { text: "Zeile " + index; height: 24 }
    }
}
)");
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    bool shown = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&shown] {
            if (shown) return;
            shown = true;
            std::fprintf(stderr, "first frame\n");
            std::fflush(stderr);
        },
        Qt::DirectConnection);
    return app.exec();
}
