// A real process with the application's delegate, for the tests of the ways out: it stands in for
// the application with a recording that has to be stopped and saved before the process ends.
//   shell_driver <file>
// writes "recording" into <file>, prints "ready" and then takes commands on standard input:
// "terminate-request" (an ordinary terminate request, as Ctrl+Q sends; answered "alive" when the
// process stays), "exit" (the event loop ended directly), "stuck-job" (a job of the shared thread
// pool that never returns; answered "stuck"), "show-window regular|accessory" (shows
// a window under that task bar policy; answered "window <X11 id>") and "relaunch <marker>" (the
// restart of the language setting, whose new instance writes "alive" or "gone" into <marker>:
// whether this process was still there when it started; this process holds its end for up to a
// second or until the marker is written). Stopping the recording takes a few turns of the event
// loop and appends "saved".
#include "App/Sources/Shell/KeltoAppDelegate.h"
#include "App/Sources/Shell/PoolAtExit.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/AppShell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDriver, "veskara.test")

namespace {

void append(const QString& path, const QByteArray& line) {
    QFile file(path);
    if (file.open(QIODevice::Append)) file.write(line + '\n');
}

void say(const QByteArray& line) {
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app::PoolAtExit poolAtExit;
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_driver <file>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    app::KeltoAppDelegate delegate(app);
    // The recording stops in steps, as a real one finishes its transcribers and files.
    static QString relaunchMarker;
    keltoui::AppShell::hooks().beforeQuit = [path](keltoui::AppShell::Action done) {
        qCInfo(lcDriver, "stopping the recording");
        QTimer::singleShot(0, [path, done] {
            QTimer::singleShot(0, [path, done] {
                append(path, "saved");
                qCInfo(lcDriver, "recording saved");
                if (relaunchMarker.isEmpty()) return done();
                // Time for a new instance started too early to show itself.
                auto* held = new QElapsedTimer;
                held->start();
                auto* poll = new QTimer;
                QObject::connect(poll, &QTimer::timeout, [poll, held, done] {
                    if (!QFile::exists(relaunchMarker) && held->elapsed() < 1000) return;
                    poll->stop();
                    poll->deleteLater();
                    delete held;
                    done();
                });
                poll->start(20);
            });
        });
    };
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    append(path, "recording");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        const QByteArray command = QByteArray(buffer, count).trimmed();
        if (command == "terminate-request") {
            QCoreApplication::quit();
            QTimer::singleShot(0, [] { say("alive"); });
        } else if (command == "hang") {
            // The GUI thread stuck as under a view that builds for minutes: no event is handled.
            say("hanging");
            for (int i = 0; i < 60; ++i)
                ::sleep(1);
            say("woke");
        } else if (command == "stuck-job") {
            // As a library that never returns from a file.
            QThreadPool::globalInstance()->start([] {
                for (;;)
                    ::sleep(1);
            });
            say("stuck");
        } else if (command == "exit") {
            QCoreApplication::exit(0);
        } else if (command.startsWith("relaunch ")) {
            relaunchMarker = QString::fromLocal8Bit(command.mid(9));
            keltoui::relaunchApplication(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("if kill -0 \"$1\" 2>/dev/null && ! grep -q '^State:[[:space:]]*Z' \"/proc/$1/status\";"
                                " then echo alive; else echo gone; fi > \"$0\""),
                 relaunchMarker, QString::number(QCoreApplication::applicationPid())});
        } else if (command.startsWith("show-window ")) {
            delegate.setActivationPolicy(command.endsWith("accessory") ? keltoui::ActivationPolicy::accessory
                                                                       : keltoui::ActivationPolicy::regular);
            auto* window = new QWindow;
            window->setObjectName(QStringLiteral("main"));
            window->resize(200, 100);
            window->show();
            QTimer::singleShot(
                100, [window] { say(QByteArray("window ") + QByteArray::number(window->winId())); });
        }
    });
    QTimer::singleShot(0, [] { say("ready"); });
    return poolAtExit.code = app.exec();
}
