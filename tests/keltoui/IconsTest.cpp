#include "KeltoUI/Design/Icons.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace keltoui;

TEST(IconsTest, EverySymbolTheViewsUseIsInTheSet) {
    for (const char* name : {"xmark", "plus", "checkmark", "pencil", "arrow.down", "checkmark.circle.fill",
                             "text.badge.checkmark", "exclamationmark.triangle", "exclamationmark.circle",
                             "info.circle", "close",
                             // the library sidebar
                             "square.and.pencil", "record.circle.fill", "bubble.left.and.text.bubble.right",
                             "person.2", "square.stack", "pin", "pin.slash", "clock.arrow.circlepath", "ellipsis",
                             "doc.text", "chevron.right", "checklist", "person"})
        EXPECT_TRUE(Icons::file(name)) << name;
    for (const char* name : {"", "no.such.symbol", "../icons/close", ".hidden", "icons/close"})
        EXPECT_FALSE(Icons::file(name)) << name;
    EXPECT_TRUE(Icons::source("no.such.symbol", Qt::black).isEmpty());
    EXPECT_EQ(Icons::source("pencil", QColor(0x1c, 0x1b, 0x19)).toString(),
              "image://keltoicon/icon/pencil/1c1b19ff");
}

TEST(IconsTest, EveryFileOfTheSetRendersTinted) {
    QDirIterator it(":/qt/qml/KeltoUI/icons", {"*.svg"});
    int files = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        const QImage image = Icons::render(file, QSize(32, 32), QColor(0xC2, 0x41, 0x2D));
        ASSERT_EQ(image.size(), QSize(32, 32)) << file.toStdString();
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) == 255) {
                    ++opaque;
                    EXPECT_EQ(QColor(p).name(), "#c2412d") << file.toStdString();
                }
            }
        EXPECT_GT(opaque, 20) << file.toStdString();
    }
    EXPECT_GE(files, 13);
}

namespace {
// The box around a rendered icon's ink (alpha of at least a half).
QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128) box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

// The symbols of the icon buttons stand side by side (edit; save and cancel), at the size a
// 24-point button draws them: each fills about as much of its square as the plus does.
TEST(IconsTest, IconButtonSymbolsAreOfOneSize) {
    const QSize drawn(23, 23); // 0.47 x 24, at twice the resolution
    const QRect plus = inkBox(Icons::render(*Icons::file("plus"), drawn, Qt::black));
    ASSERT_GE(plus.width(), 18);
    for (const char* name : {"xmark", "pencil", "checkmark"}) {
        const QRect box = inkBox(Icons::render(*Icons::file(name), drawn, Qt::black));
        EXPECT_GE(qMax(box.width(), box.height()), plus.width() * 0.8)
            << name << " " << box.width() << "x" << box.height() << " beside " << plus.width() << "x"
            << plus.height();
    }
}

namespace {
bool inked(const QImage& image, int x, int y) {
    return image.rect().contains(x, y) && qAlpha(image.pixel(x, y)) >= 128;
}

// How many inked pixels have no inked mirror image across the vertical centre line, relative to
// all inked pixels.
double asymmetry(const QImage& image) {
    int ink = 0, unmatched = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!inked(image, x, y)) continue;
            ++ink;
            const int mirror = image.width() - 1 - x;
            if (!inked(image, mirror, y) && !inked(image, mirror - 1, y) && !inked(image, mirror + 1, y))
                ++unmatched;
        }
    return ink ? double(unmatched) / ink : 1;
}
} // namespace

// Stand-ins for the symbol names must read as those symbols, not as a neighbour of theirs (a
// bulb for an info circle, a chevron for an arrow). Each is checked for a trait of its shape.
TEST(IconsTest, SymbolsReadAsTheirNames) {
    const int side = 32;
    const auto draw = [&](const char* name) {
        const auto file = Icons::file(name);
        return file ? Icons::render(*file, QSize(side, side), Qt::black) : QImage();
    };
    const auto coverage = [](const QImage& image, const QRect& box) {
        int ink = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ink += inked(image, x, y);
        return double(ink) / (box.width() * box.height());
    };

    {
        // A star: symmetric, nothing added at a corner.
        const QImage star = draw("star");
        EXPECT_LT(asymmetry(star), 0.03);
    }
    {
        // A ring, round (as wide as high), with the letter inside apart from it.
        const QImage info = draw("info.circle");
        const QRect box = inkBox(info);
        EXPECT_LE(qAbs(box.width() - box.height()), 1) << box.width() << "x" << box.height();
        const QPoint c = box.center();
        for (const QPoint& edge : {QPoint(c.x(), box.top() + 1), QPoint(c.x(), box.bottom() - 1),
                                   QPoint(box.left() + 1, c.y()), QPoint(box.right() - 1, c.y())})
            EXPECT_TRUE(inked(info, edge.x(), edge.y())) << edge.x() << "," << edge.y();
        EXPECT_FALSE(inked(info, box.left() + box.width() / 5, c.y())); // between ring and letter
        EXPECT_LT(asymmetry(info), 0.05);
    }
    {
        // A filled disc (the check cut out of it), not a bare check.
        const QImage check = draw("checkmark.circle.fill");
        const QRect box = inkBox(check);
        EXPECT_LE(qAbs(box.width() - box.height()), 1) << box.width() << "x" << box.height();
        EXPECT_GT(coverage(check, box), 0.55);
    }
    {
        // A straight arrow: a stem down the middle from top to bottom, ending in a point.
        const QImage arrow = draw("arrow.down");
        const QRect box = inkBox(arrow);
        int stem = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            stem += inked(arrow, side / 2, y) || inked(arrow, side / 2 - 1, y);
        EXPECT_GT(stem, box.height() * 0.9) << stem << " of " << box.height();
        EXPECT_GT(box.height(), box.width() * 0.9);
        EXPECT_LT(asymmetry(arrow), 0.05);
    }
}

TEST(IconsTest, AMissingLogoGivesNothing) {
    EXPECT_FALSE(Icons::logoFile("no-such-provider"));
    EXPECT_TRUE(Icons::logoSource("no-such-provider", Qt::black).isEmpty());
    EXPECT_TRUE(Icons::logoSource("../icons/close", Qt::black).isEmpty());
    IconProvider provider;
    QSize size;
    EXPECT_TRUE(provider.requestImage("logo/no-such-provider", &size, QSize(16, 16)).isNull());
    EXPECT_TRUE(provider.requestImage("icon/nothing/ff0000ff", &size, QSize(16, 16)).isNull());
    EXPECT_FALSE(provider.requestImage("icon/xmark/ff0000ff", &size, QSize(16, 16)).isNull());
}
