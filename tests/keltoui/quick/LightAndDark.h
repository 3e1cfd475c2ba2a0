#pragma once

#include "KeltoUI/Design/Tokens.h"

#include <QEventLoop>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QQuickView>
#include <QTimer>
#include <cstdio>

namespace testsupport {

// Lets images load, the layout settle and a frame render before a picture is taken.
inline void settleView(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The shown view in the light look beside the dark one, written to `path` for a person to look at.
// Returns the program's exit code.
inline int saveLightBesideDark(QQuickView& view, const char* path) {
    settleView();
    const QImage light = view.grabWindow();
    keltoui::Tokens::shared().apply(keltoui::Appearance::dark);
    settleView();
    const QImage dark = view.grabWindow();

    QImage image(light.width() + dark.width(), qMax(light.height(), dark.height()), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, light);
    painter.drawImage(light.width(), 0, dark);
    painter.end();
    if (light.isNull() || dark.isNull() || !image.save(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "could not write %s\n", path);
        return 1;
    }
    return 0;
}

// Pictures in rows of two (light beside dark) on one sheet, written to `path` for a person to look
// at. Returns the program's exit code.
inline int saveSheet(const QList<QImage>& pictures, const QString& path) {
    const int w = pictures.front().width();
    const int h = pictures.front().height();
    QImage sheet(2 * w, int((pictures.size() + 1) / 2) * h, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (qsizetype i = 0; i < pictures.size(); ++i)
        painter.drawImage(int(i % 2) * w, int(i / 2) * h, pictures[i]);
    painter.end();
    if (!sheet.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

} // namespace testsupport
