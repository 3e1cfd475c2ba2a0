// The signing block of a feed, signed by Python's `cryptography` (update_keys.py), read by ours.
#include "KeltoUI/Updater/UpdateSignature.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using keltoui::UpdateSignature::signedFeed;

const QString keys = QStringLiteral(VESKARA_TEST_SOURCE_DIR "/keltoui/updater/update_keys.py");

TEST(UpdateSignatureTest, TheFeedsSigningBlockCoversEverythingBeforeIt) {
    testsupport::TempDir dir;
    const QByteArray publicKey = QByteArray::fromBase64(
        testsupport::run(testsupport::python(), {keys, "new", dir.file("maker.key")}).out.trimmed());
    ASSERT_EQ(publicKey.size(), 32);
    const QByteArray content = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel/></rss>\n";
    testsupport::writeFile(dir.file("feed.xml"), content);
    testsupport::run(testsupport::python(), {keys, "sign-feed", dir.file("maker.key"), dir.file("feed.xml")});
    QFile file(dir.file("feed.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray feed = file.readAll();
    const qsizetype block = feed.indexOf("<!-- sparkle-signatures:");
    ASSERT_EQ(block, content.size());
    const QByteArray signature = feed.mid(block).split('\n').at(1).mid(13);
    const QByteArray length = "length: " + QByteArray::number(content.size());

    EXPECT_EQ(signedFeed(feed, publicKey), content);
    EXPECT_EQ(signedFeed(feed + "  \n\n", publicKey), content) << "white space after the block";

    const struct {
        const char* name;
        QByteArray feed;
    } refused[] = {
        {"no block", content},
        {"a changed byte", QByteArray(feed).replace("channel", "chAnnel")},
        {"content after the block", feed + "<x/>"},
        {"content between text and block", QByteArray(feed).insert(block, "<x/>")},
        {"a length that is not the block's place",
         QByteArray(feed).replace(length, "length: " + QByteArray::number(content.size() - 1))},
        {"without a length", QByteArray(feed).replace(length + "\n", "")},
        {"a second block", feed + feed.mid(block)},
        {"signature not base64", QByteArray(feed).replace(signature, "!" + signature.mid(1))},
        {"unclosed", feed.left(feed.lastIndexOf("-->"))},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(signedFeed(c.feed, publicKey)) << c.name;
    EXPECT_FALSE(signedFeed(feed, QByteArray())) << "without a key nothing verifies";
    EXPECT_FALSE(signedFeed(feed, QByteArray(32, 'k'))) << "another key";
}

} // namespace
