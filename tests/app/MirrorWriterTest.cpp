#include "App/Sources/Mirror/MirrorWriter.h"

#include "TestSupport.h"
#include "storage/LibraryFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using fixtures::id;

namespace {

// Meetings #1, #2 and #3 on 4 March 2025 at 09:00, 10:00 and 11:00 (UTC), titled A, B and C.
const char* const meetings = R"(
INSERT INTO meeting (id, title, startedAt, status) VALUES
    (#1, 'A', '2025-03-04 09:00:00.000', 'finished'),
    (#2, 'B', '2025-03-04 10:00:00.000', 'finished'),
    (#3, 'C', '2025-03-04 11:00:00.000', 'finished');
)";

class MirrorWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("TZ", "UTC");
        script(meetings);
        QObject::connect(writer.get(), &app::MirrorWriter::lastErrorChanged, [this] { ++errorChanges; });
    }
    void script(const char* text) {
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, QString::fromUtf8(text)); });
    }
    std::optional<QString> mirrorPath(int n) { return database->meeting(id(n))->mirrorPath; }
    QStringList files() const {
        QStringList result;
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            result << QDir(root).relativeFilePath(it.next());
        result.sort();
        return result;
    }

    testsupport::TempDir dir;
    QString root = dir.file(QStringLiteral("Documents/veskara"));
    std::shared_ptr<storage::AppDatabase> database =
        storage::AppDatabase::open(dir.file(QStringLiteral("v.sqlite")));
    support::ManualClock clock;
    std::unique_ptr<app::MirrorWriter> writer =
        std::make_unique<app::MirrorWriter>(database, storage::MarkdownMirror(root), clock);
    int errorChanges = 0;
};

} // namespace

TEST_F(MirrorWriterTest, ABurstOfRequestsWritesOnceAfterTheQuietTime) {
    for (int i = 0; i < 10; ++i) {
        writer->schedule(id(1), 2s);
        clock.advance(100ms);
    }
    EXPECT_EQ(clock.pendingCount(), 1);
    EXPECT_EQ(writer->pending(), QList<QUuid>({id(1)}));
    clock.advance(1899ms); // 1.999 s after the last request
    EXPECT_TRUE(files().isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(files(), QStringList({"2025-03-04 0900 A.md"}));
    EXPECT_EQ(mirrorPath(1), root + QStringLiteral("/2025-03-04 0900 A.md"));
    EXPECT_TRUE(writer->pending().isEmpty());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(MirrorWriterTest, MeetingsWaitIndependently) {
    writer->schedule(id(1), 2s);
    clock.advance(1s);
    writer->schedule(id(2), 2s);
    clock.advance(1s);
    EXPECT_EQ(files(), QStringList({"2025-03-04 0900 A.md"}));
    clock.advance(1s);
    EXPECT_EQ(files(), QStringList({"2025-03-04 0900 A.md", "2025-03-04 1000 B.md"}));
}

TEST_F(MirrorWriterTest, WriteNowSupersedesTheWaitingWrite) {
    writer->schedule(id(1), 2s);
    writer->writeNow(id(1));
    EXPECT_EQ(files(), QStringList({"2025-03-04 0900 A.md"}));
    EXPECT_TRUE(writer->pending().isEmpty());
    EXPECT_EQ(clock.pendingCount(), 0);
    // Had the delayed write survived, it would write the new title.
    script("UPDATE meeting SET title = 'Neu' WHERE id = #1");
    clock.advance(5s);
    EXPECT_EQ(files(), QStringList({"2025-03-04 0900 A.md"}));
}

TEST_F(MirrorWriterTest, FlushWritesEveryWaitingMeeting) {
    writer->flush();
    EXPECT_TRUE(files().isEmpty());
    for (int n : {1, 2, 3})
        writer->schedule(id(n), 2s);
    writer->flush();
    EXPECT_EQ(files().size(), 3);
    EXPECT_TRUE(writer->pending().isEmpty());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(MirrorWriterTest, ARenameLeavesOneFileAndStoresItsPath) {
    writer->writeNow(id(1));
    script("UPDATE meeting SET title = 'Umbenannt' WHERE id = #1");
    writer->schedule(id(1), 2s);
    clock.advance(2s);
    EXPECT_EQ(files(), QStringList({"2025-03-04 0900 Umbenannt.md"}));
    EXPECT_EQ(mirrorPath(1), root + QStringLiteral("/2025-03-04 0900 Umbenannt.md"));
}

TEST_F(MirrorWriterTest, AFailureIsReportedUntilTheNextSuccess) {
    QDir().mkpath(dir.file(QStringLiteral("Documents")));
    QFile blocker(root); // a file where the root folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    writer->writeNow(id(1));
    ASSERT_TRUE(writer->lastError());
    EXPECT_TRUE(writer->lastError()->startsWith(
        QString::fromUtf8("Markdown-Datei konnte nicht geschrieben werden: Der Ordner „") + root))
        << writer->lastError()->toStdString();
    EXPECT_EQ(writer->lastErrorText(), *writer->lastError());
    EXPECT_EQ(mirrorPath(1), std::nullopt);
    EXPECT_EQ(errorChanges, 1);

    // A meeting deleted while its write waited: nothing happens, the message stays.
    writer->schedule(id(2), 2s);
    script("DELETE FROM meeting WHERE id = #2");
    clock.advance(2s);
    EXPECT_TRUE(writer->lastError());
    EXPECT_EQ(errorChanges, 1);

    QFile::remove(root);
    writer->writeNow(id(3));
    EXPECT_EQ(writer->lastError(), std::nullopt);
    EXPECT_EQ(errorChanges, 2);
    EXPECT_EQ(files(), QStringList({"2025-03-04 1100 C.md"}));
}

TEST_F(MirrorWriterTest, AReleasedWriterDropsItsWaitingWrites) {
    writer->schedule(id(1), 2s);
    writer.reset();
    clock.advance(5s);
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_TRUE(files().isEmpty());
}
