/*
 * Follows temporary files from creation through writing to a move onto their final name, and
 * checks the sweep that clears away those whose writer is gone. A name pattern decides which
 * entries belong to a kind, and a lock held by the living writer decides which of them the sweep
 * must leave. One test forks a second process to see that lock from outside, then kills it to see
 * the lock vanish with its holder.
 */
#include "Support/TemporaryFiles.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using support::removeStaleTemporaries;
using support::TemporaryFile;
using support::TemporaryNames;

namespace {

const TemporaryNames kind{"k.json.", "XXXXXX"};

// The marker keeps a file that cannot be opened apart from an empty one when a comparison fails.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(TemporaryNamesTest, MatchTheExactPrefixAndShapeOnly) {
    // An X in the shape stands for one ASCII letter or digit, and the other characters stand for
    // themselves.
    const TemporaryNames tmp{"mcp-remote.json.", "XXXX.tmp"};
    // The name with \xc3\xa4 has four bytes but only three characters before ".tmp", so neither
    // way of counting may let it pass. Its literal is split because "1B" would otherwise be read
    // as part of the hex escape.
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"mcp-remote.json.a1B2.tmp", true},
        {"mcp-remote.json.a1B.tmp", false},
        {"mcp-remote.json.a1B2C.tmp", false},
        {"mcp-remote.json.a-B2.tmp", false},
        {"mcp-remote.json.a1B2.tmq", false},
        {"mcp-remote.json.a1B2.tmp~", false},
        {"Mcp-remote.json.a1B2.tmp", false},
        {"mcp-remote.json.\xc3\xa4"
         "1B.tmp",
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tmp.matches(c.name), c.matches) << c.name;
    // make() and matches() have to agree, or the sweep would pass over files that a dead writer
    // left behind.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(tmp.matches(tmp.make()));
}

TEST(TemporaryFilesTest, RemovesOnlyUnlockedRegularFilesOfTheKindInTheFolder) {
    testsupport::TempDir dir;
    const QString folder = dir.file(QStringLiteral("f"));
    // This folder, the link Ln00Ln and the FIFO Fi00Fi all have names that fit the kind, so only
    // their type keeps them from removal.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/k.json.Di00Di")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    const QString outside = dir.file(QStringLiteral("k.json.Ou00Ou"));
    testsupport::writeFile(outside);
    // Only the first two names fit the kind and lie directly in the folder; they are the 2 the
    // sweep has to report.
    for (const char* name : {"k.json.Ab12Cd", "k.json.zz00ZZ", "k.json.Ab12C", "k.json.Ab12Cde",
                             "k.json.Ab-2Cd", "x.json.Ab12Cd", "k.json.Ab12Cd.bak", "sub/k.json.Su00Su"})
        testsupport::writeFile(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/k.json.Ln00Ln")));
    // Opening a FIFO for reading without O_NONBLOCK waits for a writer, so a sweep that did this
    // would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/k.json.Fi00Fi")).constData(), 0600), 0);
    // The holder is this very process. Classic fcntl record locks do not conflict within one
    // process, so they alone would not protect this file.
    std::optional<TemporaryFile> inFlight = TemporaryFile::create(folder, kind);
    ASSERT_TRUE(inFlight);
    const QString inFlightName = QFile::decodeName(inFlight->path()).section(QLatin1Char('/'), -1);

    EXPECT_EQ(removeStaleTemporaries(folder, kind), 2);
    QStringList expected{"k.json.Ab-2Cd", "k.json.Ab12C",  "k.json.Ab12Cd.bak", "k.json.Ab12Cde",
                         "k.json.Di00Di", "k.json.Fi00Fi", "k.json.Ln00Ln",     "sub",
                         "x.json.Ab12Cd", inFlightName};
    // The name in flight is not known beforehand, so its place in the list has to be found by
    // sorting.
    expected.sort();
    EXPECT_EQ(testsupport::entries(folder), expected);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/sub/k.json.Su00Su")));

    inFlight.reset(); // given up without a move: the writer removes its own file
    EXPECT_FALSE(testsupport::entries(folder).contains(inFlightName));
    EXPECT_EQ(removeStaleTemporaries(dir.file(QStringLiteral("nowhere")), kind), 0);
}

TEST(TemporaryFilesTest, AFileInFlightInAnotherProcessStaysUntilItsWriterDies) {
    testsupport::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child must not return into the test runner: it leaves by _exit, which skips exit
    // handlers and copied output buffers, or it waits to be killed.
    if (writer == 0) {
        std::optional<TemporaryFile> file = TemporaryFile::create(dir.path(), kind);
        if (!file || !file->writeAndSync("halb")) ::_exit(1);
        (void)::write(ready[1], "!", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char signal = 0;
    // The parent has closed its own write end, so a child that fails early makes read return 0
    // instead of blocking.
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);

    EXPECT_EQ(removeStaleTemporaries(dir.path(), kind), 0);
    EXPECT_EQ(testsupport::entries(dir.path()).size(), 1);
    // SIGKILL lets no destructor run. The file stays behind, and the lock goes only because the
    // kernel closes the descriptors.
    ASSERT_EQ(::kill(writer, SIGKILL), 0);
    int status = 0;
    // Waiting comes before the sweep, because until the child has ended its lock may still be
    // held.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_EQ(removeStaleTemporaries(dir.path(), kind), 1);
    EXPECT_TRUE(testsupport::entries(dir.path()).isEmpty());
}

TEST(TemporaryFilesTest, MovesIntoPlacePrivatelyAndOnlyOverANameWhenAsked) {
    testsupport::TempDir dir;
    const QString target = dir.file(QStringLiteral("ziel.md"));
    testsupport::writeFile(target, "alt");
    // The link points to nothing. A test with QFile::exists follows links and would call this name
    // free, but it has to count as taken.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("nirgends")), dir.file(QStringLiteral("link.md"))));

    std::optional<TemporaryFile> file = TemporaryFile::create(dir.path(), kind);
    ASSERT_TRUE(file);
    struct stat info {};
    ASSERT_EQ(::fstat(file->fd(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_TRUE(file->writeAndSync("neu"));
    for (const char* taken : {"ziel.md", "link.md"}) {
        // Cleared in each round, so that an EEXIST left from the first name cannot pass for the
        // second.
        errno = 0;
        EXPECT_FALSE(file->moveToNew(dir.file(QString::fromLatin1(taken)))) << taken;
        EXPECT_EQ(errno, EEXIST) << taken;
    }
    EXPECT_EQ(contents(target), "alt");
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("link.md"))).isSymLink());

    // Two refused moves have not used the file up; it can still go to a free name.
    ASSERT_TRUE(file->moveToNew(dir.file(QStringLiteral("frei.md"))));
    EXPECT_EQ(contents(dir.file(QStringLiteral("frei.md"))), "neu");
    file.reset();

    std::optional<TemporaryFile> second = TemporaryFile::create(dir.path(), kind);
    ASSERT_TRUE(second && second->writeAndSync("ersetzt"));
    ASSERT_TRUE(second->replace(target));
    // Giving up the object after a successful move must not delete the moved file, which the
    // checks below and the final listing show.
    second.reset();
    EXPECT_EQ(contents(target), "ersetzt");
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mode is that of the temporary file, not that of the file it replaced.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(testsupport::entries(dir.path()), QStringList({"frei.md", "link.md", "ziel.md"}));
}
