#include "Storage/Reports/SafeFileRemoval.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace storage;

namespace {

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// Inside the temporary folder:
//   b/ (the allowed folder) with file, sub/inner, dir/, link-out -> ../outside, link-in -> file,
//      linkdir -> ../elsewhere
//   b-alt/file, outside, elsewhere/victim, via -> b (a symlinked way to the folder)
TEST(SafeFileRemoval, DeletesOnlyRegularFilesInsideTheFolder) {
    const struct {
        const char* name;
        const char* folder; // relative to the temporary folder
        const char* path;   // relative; "" stands for exactly the folder
        bool deleted;
        const char* survivor; // the file that must still exist afterwards, if any
    } cases[] = {
        {"a file in the folder", "b", "b/file", true, nullptr},
        {"a file in a subfolder", "b", "b/sub/inner", true, nullptr},
        {"the folder reached through a symlink", "via", "b/file", true, nullptr},
        {"the path reached through a symlinked folder", "b", "via/file", true, nullptr},
        {"a sibling folder sharing the prefix", "b", "b-alt/file", false, "b-alt/file"},
        {"dot-dot out of the folder", "b", "b/../b-alt/file", false, "b-alt/file"},
        {"dot-dot that stays inside", "b", "b/sub/../file", true, nullptr},
        {"a symlink to a file outside", "b", "b/link-out", false, "outside"},
        {"a symlink to a file inside", "b", "b/link-in", false, "b/file"},
        {"a file behind a symlinked subfolder", "b", "b/linkdir/victim", false, "elsewhere/victim"},
        {"a missing file", "b", "b/missing", false, nullptr},
        {"a directory", "b", "b/dir", false, "b/dir"},
        {"the folder itself", "b", "b", false, "b"},
        {"the folder with a trailing slash", "b", "b/", false, "b"},
        {"dot", "b", "b/.", false, "b"},
        {"a missing folder", "nothere", "b/file", false, "b/file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir tmp;
        const QDir root(tmp.path());
        for (const char* dir : {"b/sub", "b/dir", "b-alt", "elsewhere"})
            ASSERT_TRUE(root.mkpath(QString::fromLatin1(dir)));
        for (const char* file : {"b/file", "b/sub/inner", "b-alt/file", "outside", "elsewhere/victim"})
            touch(root.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), root.filePath(QStringLiteral("b/link-out"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("file"), root.filePath(QStringLiteral("b/link-in"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("../elsewhere"), root.filePath(QStringLiteral("b/linkdir"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("b"), root.filePath(QStringLiteral("via"))));

        // filePath() would clean "." and ".." away; the helper must meet them as stored.
        const QString path = tmp.path() + QLatin1Char('/') + QString::fromLatin1(c.path);
        EXPECT_EQ(removeFileInside(root.filePath(QString::fromLatin1(c.folder)), path), c.deleted);
        if (c.deleted) {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        if (c.survivor) {
            EXPECT_TRUE(QFileInfo::exists(root.filePath(QString::fromLatin1(c.survivor))));
        }
        // Symlinks are never removed, whatever they point at.
        for (const char* link : {"b/link-out", "b/link-in", "b/linkdir", "via"})
            EXPECT_TRUE(QFileInfo(root.filePath(QString::fromLatin1(link))).isSymLink()) << link;
    }
}

TEST(SafeFileRemoval, RefusesRelativeAndEmptyPaths) {
    testsupport::TempDir tmp;
    touch(tmp.file(QStringLiteral("file")));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    EXPECT_FALSE(removeFileInside(tmp.path(), QStringLiteral("file")));
    EXPECT_FALSE(removeFileInside(tmp.path(), QString()));
    EXPECT_FALSE(removeFileInside(QString(), tmp.file(QStringLiteral("file"))));
    QDir::setCurrent(cwd);
    EXPECT_TRUE(QFileInfo::exists(tmp.file(QStringLiteral("file"))));
}

} // namespace
