/*
 * Provides an X display by name: the one in DISPLAY, or an Xvfb server that lives as long as the
 * object.
 */
#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>

namespace bench {

// A private X server for all runs unless one is given in DISPLAY.
struct PrivateDisplay {
    QProcess server;
    QString name;
    PrivateDisplay() {
        name = qEnvironmentVariable("DISPLAY");
        if (!name.isEmpty()) return;
        // From 1000 to 30999; a remainder of 250 gives ":1250".
        const int number = 1000 + int(QDateTime::currentMSecsSinceEpoch() % 30000);
        name = QStringLiteral(":%1").arg(number);
        server.start(QStringLiteral("Xvfb"), {name, "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        // Waits for the server's socket, for about 5 seconds at most.
        for (int i = 0; i < 100 && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); ++i)
            QThread::msleep(50);
    }
    ~PrivateDisplay() {
        server.terminate();
        server.waitForFinished(3000);
    }
};

} // namespace bench
