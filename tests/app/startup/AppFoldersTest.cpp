#include "App/Sources/Startup/AppFolders.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using testsupport::entries;
using testsupport::writeFile;

class LeftoversTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString temp = dir.file("tmp");
    QString outside = dir.file("outside");

    void SetUp() override {
        QDir().mkpath(temp);
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(outside);
        writeFile(outside + "/keep.txt");
    }
};

TEST_F(LeftoversTest, RemovesOurNamesOnly) {
    writeFile(temp + "/veskara-drop-1.m4a");
    writeFile(temp + "/upload-7.multipart");
    writeFile(temp + "/other.wav");
    writeFile(temp + "/Veskara-case.wav");
    QDir().mkpath(temp + "/veskara-separation/part");
    writeFile(temp + "/veskara-separation/part/a.wav");
    // What an earlier version recorded on its fallback is a recording, not a leftover: the start
    // takes it into the recordings folder.
    const QString recorded = temp + "/veskara-fallback-recordings/6F1C2D3E-0A4B-4C5D-8E9F-102132435465";
    QDir().mkpath(recorded);
    writeFile(recorded + "/mic.caf");
    EXPECT_EQ(app::AppFolders::removeTemporaryLeftovers(temp), 3);
    EXPECT_EQ(entries(temp), (QStringList{"Veskara-case.wav", "other.wav", "veskara-fallback-recordings"}));
    EXPECT_EQ(entries(recorded), QStringList{"mic.caf"});
}

TEST_F(LeftoversTest, NeverFollowsLinks) {
    // A link with our name goes as a link; what it points to stays, also inside a removed folder.
    QFile::link(outside, temp + "/veskara-link");
    QDir().mkpath(temp + "/veskara-folder");
    QFile::link(outside, temp + "/veskara-folder/inner");
    EXPECT_EQ(app::AppFolders::removeTemporaryLeftovers(temp), 2);
    EXPECT_TRUE(entries(temp).isEmpty());
    EXPECT_EQ(entries(outside), QStringList{"keep.txt"});
}

TEST_F(LeftoversTest, AFolderThatIsNotOursAloneIsLeftAlone) {
    writeFile(outside + "/veskara-x");
    // The temporary folder itself replaced by a link to another folder.
    const QString linked = dir.file("linked");
    QFile::link(outside, linked);
    EXPECT_EQ(app::AppFolders::removeTemporaryLeftovers(linked), 0);
    // A folder others may write into.
    QFile::setPermissions(outside, QFile::permissions(outside) | QFile::WriteOther | QFile::ReadOther |
                                       QFile::ExeOther);
    EXPECT_EQ(app::AppFolders::removeTemporaryLeftovers(outside), 0);
    EXPECT_EQ(entries(outside), (QStringList{"keep.txt", "veskara-x"}));
}

TEST(AppFoldersTest, AttachmentSyncOnlyForTheExactText) {
    EXPECT_TRUE(app::AppFolders::attachmentSyncFrom("YES"));
    for (const char* value : {"yes", "Yes", "1", "true", "", "YES "})
        EXPECT_FALSE(app::AppFolders::attachmentSyncFrom(value)) << value;
    EXPECT_FALSE(app::AppFolders::attachmentSyncFrom(nullptr));
    // On in a build that does not turn it off.
    EXPECT_TRUE(app::AppFolders::attachmentSync());
}

} // namespace
