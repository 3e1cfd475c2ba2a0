// The locked main window on a real X server (run under Xvfb): takes a screenshot of the whole screen
// with ImageMagick's `import`, an independent reader of the X server's frame buffer, and checks that
// none of the covered content shows while the lock screen does; then that the content shows once the
// lock is open (so the check can see it at all), and that leaving the window for another one starts
// the lock's delay. keltoui_locked_window <locked.png> [<open.png>]; exit 0 when all holds.
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Palette.h"
#include "ShellTestKit.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <xcb/xcb.h>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

namespace {

void settle(int ms = 500) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    for (int waited = 0; !done(); waited += 20) {
        if (waited > ms) return false;
        settle(20);
    }
    return true;
}

// Pixels of `image` within a small distance of `color`.
int count(const QImage& image, QColor color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) +
                    qAbs(c.blue() - color.blue()) <
                12)
                ++n;
        }
    return n;
}

QImage screenshot(const QString& path) {
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    if (!import.waitForFinished(30000) || import.exitCode() != 0) {
        std::fprintf(stderr, "import failed: %s\n", import.readAllStandardError().constData());
        return {};
    }
    return QImage(path);
}

// Another client's window takes the keyboard focus, as when the user turns to another program.
void focusElsewhere() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, other);
    xcb_flush(c);
    settle(200);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
    xcb_flush(c);
    settle(300);
    xcb_disconnect(c);
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: keltoui_locked_window <locked.png> [<open.png>]\n");
        return 2;
    }
    const QString lockedPath = QString::fromLocal8Bit(argv[1]);
    const QString openPath =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : lockedPath + QStringLiteral(".open.png");
    keltoui::startUp(keltoui::Brand::veskara());
    ShellTestKit kit;
    keltoui::AppLock* lock = kit.makeLock(true);

    QQmlApplicationEngine engine;
    keltoui::setUpEngine(engine);
    engine.setInitialProperties({{QStringLiteral("lock"), QVariant::fromValue(lock)}});
    engine.load(QUrl(QStringLiteral("qrc:/locked-window/LockedWindow.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    window->show();
    window->requestActivate();
    lock->start(nullptr);
    if (!waitFor([&] { return window->isExposed(); })) {
        std::fprintf(stderr, "the window is not shown\n");
        return 1;
    }
    settle();

    int failures = 0;
    const QColor content(0xff, 0x00, 0xff);
    const QColor paper = keltoui::Palette::color(keltoui::Token::paper, false);
    const QImage locked = screenshot(lockedPath);
    if (locked.isNull()) return 1;
    if (const int n = count(locked, content); n != 0) {
        std::fprintf(stderr, "covered content shows: %d pixels\n", n);
        ++failures;
    }
    if (count(locked, paper) < 1200 * 740 / 2) {
        std::fprintf(stderr, "the lock screen does not fill the window\n");
        ++failures;
    }
    // The application was active: the lock screen asked for the password by itself, once.
    if (!lock->awaitingPassword()) {
        std::fprintf(stderr, "no password prompt\n");
        ++failures;
    }

    lock->submitPassword(QStringLiteral("pw"));
    kit.answer(QStringLiteral("confirmed"));
    settle();
    const QImage open = screenshot(openPath);
    if (count(open, content) < 1200 * 740 / 2) {
        std::fprintf(stderr, "the open window shows no content: the check cannot see it\n");
        ++failures;
    }

    // The background time comes from the windows' focus on the X server.
    window->requestActivate();
    waitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    focusElsewhere();
    if (!waitFor([&] { return lock->inactiveSince().has_value(); })) {
        std::fprintf(stderr, "leaving the window did not start the delay\n");
        ++failures;
    }
    kit.advance(60'000);
    if (!lock->isLocked()) {
        std::fprintf(stderr, "a minute in the background did not close the lock\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
