// One application's indicator code in a process of its own, for the tests of the shared indicator
// register: indicator_driver <identifier>. Reads commands from standard input, one per line:
// "publish x y w h", "clear", "others"; answers each with one line ("published", "cleared", the
// frames as JSON). Prints "changed" whenever the register's notification arrives.
#include "KeltoUI/Shell/IndicatorSpace.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {
void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    keltoui::IndicatorSpace::setIdentifier(QString::fromUtf8(argv[1]));
    keltoui::IndicatorSpace::observe([] { say("changed"); });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).simplified().split(' ');
            pending.remove(0, end + 1);
            if (words.value(0) == "publish" && words.size() == 5) {
                keltoui::IndicatorSpace::publish(QRectF(words[1].toDouble(), words[2].toDouble(),
                                                        words[3].toDouble(), words[4].toDouble()));
                say("published");
            } else if (words.value(0) == "clear") {
                keltoui::IndicatorSpace::publish(std::nullopt);
                say("cleared");
            } else if (words.value(0) == "others") {
                QJsonArray frames;
                for (const QRectF& frame : keltoui::IndicatorSpace::others())
                    frames.append(QJsonArray{frame.x(), frame.y(), frame.width(), frame.height()});
                say(QJsonDocument(frames).toJson(QJsonDocument::Compact));
            }
        }
    });
    say("ready");
    return app.exec();
}
