#include "KeltoUI/Icons.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace keltoui;

TEST(IconsTest, EverySymbolTheViewsUseIsInTheSet) {
    for (const char* name : {"xmark", "plus", "checkmark", "pencil", "arrow.down", "checkmark.circle.fill",
                             "text.badge.checkmark", "exclamationmark.triangle", "info.circle", "close"})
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
