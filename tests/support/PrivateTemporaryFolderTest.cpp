/*
 * Checks where the private temporary folder is made, that its mode is 0700, and that nothing is
 * returned when a link or a file has its name. Environment redirects the XDG variables into a test
 * folder first, because the function under test finds its place through them. The mode is then
 * read back from the file system.
 */
#include "Support/PrivateTemporaryFolder.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Points XDG_RUNTIME_DIR (and the cache location) into a test folder while it lives.
class Environment {
public:
    // The old values are read in the initializer list, before the body overwrites them. A null
    // runtime unsets the variable, while an empty one would set it to an empty string.
    Environment(const QByteArray& runtime, const QByteArray& cacheHome)
        : runtime_(qgetenv("XDG_RUNTIME_DIR")), cache_(qgetenv("XDG_CACHE_HOME")),
          hadRuntime_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        if (runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("XDG_CACHE_HOME", cacheHome);
    }
    ~Environment() {
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", runtime_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", cache_);
    }

private:
    QByteArray runtime_;
    QByteArray cache_;
    // Tells a variable that was unset from one that was set but empty, so the destructor can
    // restore either state.
    bool hadRuntime_;
};

// Uses lstat, so a link reports its own mode and not its target's. A failed call gives 0, which no
// check here expects.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(PrivateTemporaryFolderTest, IsMadeInTheRuntimeFolderOwnedByUsOnly) {
    testsupport::TempDir dir;
    // Declared after dir and so destroyed before it, which puts the variables back first.
    Environment environment(QFile::encodeName(dir.path()), QFile::encodeName(dir.file("cache")));
    const auto folder = support::privateTemporaryFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, dir.file("veskara"));
    EXPECT_EQ(modeOf(*folder), 0700u);

    // A folder left too open is narrowed again.
    ASSERT_EQ(::chmod(QFile::encodeName(*folder).constData(), 0755), 0);
    EXPECT_EQ(support::privateTemporaryFolder(), folder);
    EXPECT_EQ(modeOf(*folder), 0700u);
}

TEST(PrivateTemporaryFolderTest, WithoutARuntimeFolderItLivesInTheCache) {
    testsupport::TempDir dir;
    // An unset variable and a relative path must both lead to the cache. The second round finds
    // the folder of the first already there.
    for (const QByteArray& runtime : {QByteArray(), QByteArray("relative/run")}) {
        Environment environment(runtime, QFile::encodeName(dir.file("cache")));
        const auto folder = support::privateTemporaryFolder();
        ASSERT_TRUE(folder);
        EXPECT_TRUE(folder->startsWith(dir.file("cache") + "/")) << folder->toStdString();
        EXPECT_TRUE(folder->endsWith("/tmp"));
        EXPECT_EQ(modeOf(*folder), 0700u);
        // Folders it made on the way are private too.
        EXPECT_EQ(modeOf(QFileInfo(*folder).path()), 0700u);
    }
}

TEST(PrivateTemporaryFolderTest, ALinkOrFileInItsPlaceIsNeverUsed) {
    testsupport::TempDir dir;
    Environment environment(QFile::encodeName(dir.path()), QFile::encodeName(dir.file("cache")));
    ASSERT_TRUE(QDir().mkdir(dir.file("elsewhere")));
    // Set explicitly so that the umask plays no part, and different from 0700 so that a change
    // made through the link would show.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("elsewhere")).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), dir.file("veskara")));
    EXPECT_FALSE(support::privateTemporaryFolder());
    EXPECT_EQ(modeOf(dir.file("elsewhere")), 0755u); // the link's target was not touched

    // Removing the link leaves its target alone and frees the name for a plain file.
    ASSERT_TRUE(QFile::remove(dir.file("veskara")));
    testsupport::writeFile(dir.file("veskara"));
    EXPECT_FALSE(support::privateTemporaryFolder());
}

} // namespace
