/*
 * Runs the trash purge over an in-memory library and real files in a temporary folder, with a
 * fixed time passed in as the present. Three meetings are trashed 31, 40 and 29 days before it;
 * the first two must go and the third must stay. The checks then look at the library, the
 * recording folders and the mirror files separately, as each can be removed without the others.
 */
#include "App/Sources/Startup/TrashPurge.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class TrashPurgeTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    // The store and the mirror take their paths from dir, so dir must stay declared before them.
    audiocapture::RecordingStore store{dir.file("Recordings")};
    QString mirror = dir.file("Mirror");
    QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

    // A meeting with its recording folder and mirror file, in the trash since `deletedAt`.
    QUuid trashed(const QDateTime& deletedAt, const QString& mirrorPath) {
        storage::Meeting meeting;
        meeting.id = QUuid::createUuid();
        meeting.title = "Alt";
        meeting.startedAt = deletedAt.addDays(-1);
        database->startMeeting(meeting, {}, true);
        database->setMirrorPath(mirrorPath, meeting.id);
        database->moveToTrash(meeting.id, deletedAt);
        QDir().mkpath(store.folder(meeting.id));
        for (const char* name : {"mic.caf", "system.caf", "session.json"})
            testsupport::writeFile(store.folder(meeting.id) + "/" + name);
        return meeting.id;
    }
};

TEST_F(TrashPurgeTest, ExpiredMeetingsGoWithTheirFilesOnlyInsideTheirRoots) {
    QDir().mkpath(mirror);
    testsupport::writeFile(mirror + "/Alt.md");
    // Named below as Mirror/../elsewhere.md: the text begins with the mirror's path, yet the file
    // lies beside that folder, so comparing prefixes would not be enough to spare it.
    testsupport::writeFile(dir.file("elsewhere.md"));
    const QUuid expired = trashed(now.addDays(-31), mirror + "/Alt.md");
    // A mirror path another writer set to a file outside the mirror stays untouched.
    const QUuid outside = trashed(now.addDays(-40), mirror + "/../elsewhere.md");
    const QUuid recent = trashed(now.addDays(-29), mirror + "/Neu.md");

    // Counts meetings, not files: the one whose mirror file is left alone is still purged.
    EXPECT_EQ(app::purgeTrash(*database, store, mirror, now), 2);
    EXPECT_FALSE(database->meeting(expired));
    EXPECT_FALSE(database->meeting(outside));
    EXPECT_TRUE(database->meeting(recent));
    EXPECT_FALSE(QDir(store.folder(expired)).exists());
    EXPECT_FALSE(QDir(store.folder(outside)).exists());
    EXPECT_TRUE(QFile::exists(store.folder(recent) + "/mic.caf"));
    EXPECT_FALSE(QFile::exists(mirror + "/Alt.md"));
    EXPECT_TRUE(QFile::exists(dir.file("elsewhere.md")));
}

} // namespace
