// A window titled with the first argument, standing in for a browser tab in the window-title test;
// the test runs it under the executable name of a browser.
#include <QGuiApplication>
#include <QWindow>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QWindow window;
    window.setTitle(QString::fromUtf8(argc > 1 ? argv[1] : ""));
    window.resize(320, 200);
    window.show();
    return application.exec();
}
