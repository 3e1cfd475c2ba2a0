/*
 * Checks that the two font files are compiled in as Qt resources, that registering from a
 * directory copes with absent or refused files, and that the view fonts carry the shared family,
 * pixel size and weight. Registering takes a callback, so the test sees each path that is offered
 * and decides the answer itself.
 */
#include "KeltoUI/Design/Fonts.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace keltoui;

TEST(FontsTest, BothFacesAreCompiledIn) {
    for (const QString& name : Fonts::fileNames) {
        QFile file(":/qt/qml/KeltoUI/fonts/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(file.read(4), QByteArray("OTTO")); // OpenType with CFF outlines
    }
}

TEST(FontsTest, AMissingFaceIsSkippedAndTheOtherStillRegistered) {
    testsupport::TempDir dir;
    QFile regular(dir.file("CourierPrime-Regular.otf"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.write("not really a font");
    regular.close();

    QStringList added;
    const QStringList offered = Fonts::registerFrom(dir.path(), [&](const QString& file) {
        added << file;
        return false; // refused: no error either
    });
    // Only the regular face was written to the directory, so only its path may reach the callback.
    EXPECT_EQ(added, QStringList{dir.file("CourierPrime-Regular.otf")});
    // The result lists the files offered, so a refused one still counts.
    EXPECT_EQ(offered, added);

    // A directory that doesn't exist yields an empty list, even with a callback that would accept
    // everything.
    EXPECT_TRUE(Fonts::registerFrom(dir.file("nothing"), [](const QString&) { return true; }).isEmpty());
}

TEST(FontsTest, ViewFontsNameTheFaceAndWeight) {
    const QFont wordmark = Fonts::wordmark(17);
    EXPECT_EQ(wordmark.family(), Fonts::typewriterFamily());
    EXPECT_EQ(Fonts::typewriter(11).family(), Fonts::typewriterFamily());
    EXPECT_EQ(wordmark.pixelSize(), 17);
    EXPECT_EQ(wordmark.weight(), QFont::Bold);
    const QFont typewriter = Fonts::typewriter(11);
    EXPECT_EQ(typewriter.pixelSize(), 11);
    EXPECT_EQ(typewriter.weight(), QFont::Normal);
}
