#include "ViewsLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testviews::ViewsLibrary;

namespace {

void deliverOnce() {
    QCoreApplication::processEvents();
}

QStringList trashTitles(const app::Trash& trash) {
    QStringList titles;
    for (const storage::Meeting& meeting : trash.meetings())
        titles << meeting.title;
    return titles;
}

} // namespace

// A meeting purged after 30 days loses its mirror file, both recording parts and its attachments;
// nothing a symlink in those places points at goes with it, and a stored mirror path outside the
// mirror root is never touched.
TEST(Trash, PurgeAfterThirtyDaysRemovesOnlyInsideTheRoots) {
    ViewsLibrary library;
    const QString id = library.addMeeting("Planung", 2);
    const QString other = library.addMeeting("Vertrieb", 3);
    const QString mirrorFile = library.writeMirror(id);
    ASSERT_TRUE(QFile::exists(mirrorFile));
    const QString recording = library.addRecording(id);
    const QString part = library.addRecording(library.addMeeting("Zweiter Teil", 1), id);
    const QString attachments = library.addAttachments(id);
    // Symlinks into the outside folder: inside the recording folder, and in place of the other
    // meeting's attachment folder.
    ASSERT_TRUE(library.symlink(library.outside(), recording + "/outside-link"));
    ASSERT_TRUE(library.symlink(
        library.outside(),
        QDir(library.dataFolder())
            .filePath("Attachments/" + QUuid(other).toString(QUuid::WithoutBraces).toUpper())));

    library.trash->moveToTrash(QUuid(id));
    library.advanceSeconds(1);
    library.trash->moveToTrash(QUuid(other));
    EXPECT_FALSE(QFile::exists(mirrorFile)) << "moving to the trash removes the mirror file";
    // A mirror path planted afterwards: a file outside the mirror root, reached through a symlink.
    const QString planted = QDir(library.mirrorRoot()).filePath("planted.md");
    ASSERT_TRUE(library.symlink(library.outside() + "/keep.txt", planted));
    library.setMirrorPath(id, planted);
    library.setMirrorPath(other, library.outside() + "/keep.txt");
    deliverOnce();
    EXPECT_EQ(trashTitles(*library.trash), (QStringList{"Vertrieb", "Planung"}));

    // Exactly 30 days later nothing goes (the cutoff is strict); the first purge after it does.
    library.advanceDays(30);
    EXPECT_TRUE(library.meetingExists(id));
    library.advanceSeconds(3600);
    EXPECT_FALSE(library.meetingExists(id));
    EXPECT_FALSE(library.meetingExists(other));
    EXPECT_EQ(library.deletedForGood.size(), 2);

    EXPECT_FALSE(library.exists(part)) << "every recording part goes";
    EXPECT_FALSE(library.exists(attachments));
    EXPECT_TRUE(QFile::exists(library.outside() + "/keep.txt"));
    EXPECT_TRUE(library.exists(planted)) << "a symlink is not the mirror file it stands for";
    EXPECT_TRUE(QDir(library.outside()).exists());
    // The recording folder keeps only the symlink it held; its own files are gone.
    EXPECT_FALSE(QFile::exists(recording + "/mic.caf"));
    EXPECT_FALSE(QFile::exists(recording + "/session.json"));
    deliverOnce();
    EXPECT_TRUE(library.trash->meetings().isEmpty());
    EXPECT_EQ(library.trash->error(), std::nullopt);
}

// A restore that the library refuses leaves the meeting in the trash and writes no mirror file.
TEST(Trash, RestoreThatFailsWritesNoMirrorFile) {
    ViewsLibrary library;
    const QString id = library.addMeeting("Planung", 1);
    library.trash->moveToTrash(QUuid(id));
    library.database->writer().write([](sql::Connection& db) {
        db.execute("CREATE TRIGGER refuse BEFORE UPDATE OF deletedAt ON meeting BEGIN SELECT RAISE(ABORT, "
                   "'refused'); END");
    });

    library.trash->restore(QUuid(id));
    ASSERT_TRUE(library.trash->error().has_value());
    EXPECT_TRUE(library.trash->error()->contains("refused"));
    EXPECT_TRUE(
        QDir(library.mirrorRoot()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name).isEmpty());
    EXPECT_TRUE(QDir(library.mirrorRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(library.database->meeting(QUuid(id))->mirrorPath, std::nullopt);
}

TEST(Trash, RestoreWritesTheMirrorFileAgain) {
    ViewsLibrary library;
    const QString id = library.addMeeting("Planung", 1);
    library.trash->moveToTrash(QUuid(id));
    library.trash->restore(QUuid(id));
    EXPECT_EQ(library.trash->error(), std::nullopt);
    const std::optional<storage::Meeting> meeting = library.database->meeting(QUuid(id));
    ASSERT_TRUE(meeting->mirrorPath);
    EXPECT_TRUE(QFile::exists(*meeting->mirrorPath));
    EXPECT_EQ(meeting->deletedAt, std::nullopt);
}

// Operations on nothing change nothing and report nothing.
TEST(Trash, UnknownIdsAndAnEmptyTrashAreNoErrors) {
    ViewsLibrary library;
    const QUuid nobody = QUuid::createUuid();
    library.trash->moveToTrash(nobody);
    library.trash->deleteForever(nobody);
    library.trash->empty();
    EXPECT_EQ(library.trash->error(), std::nullopt);
    EXPECT_TRUE(library.deletedForGood.isEmpty());
}

// A failed operation shows its text until the next operation, the hourly purge included, succeeds.
TEST(Trash, TheNextSuccessfulPurgeClearsTheError) {
    ViewsLibrary library;
    const QString id = library.addMeeting("Planung", 1);
    library.advanceSeconds(1); // the first purge
    library.database->writer().write([](sql::Connection& db) {
        db.execute("CREATE TRIGGER refuse BEFORE UPDATE OF deletedAt ON meeting BEGIN SELECT RAISE(ABORT, "
                   "'refused'); END");
    });
    library.trash->moveToTrash(QUuid(id));
    ASSERT_TRUE(library.trash->error().has_value());
    library.advanceSeconds(3600);
    EXPECT_EQ(library.trash->error(), std::nullopt);
}

// Deleting for good calls the hook once, before the files go, also when there are none.
TEST(Trash, DeleteForeverWithoutFilesStillCallsTheHookOnce) {
    ViewsLibrary library;
    const QString id = library.addMeeting("Planung", 1);
    library.trash->deleteForever(QUuid(id));
    EXPECT_EQ(library.deletedForGood, QList<QUuid>{QUuid(id)});
    EXPECT_FALSE(library.meetingExists(id));
    EXPECT_EQ(library.trash->error(), std::nullopt);
}

TEST(Trash, EmptyMessageCountsTheMeetings) {
    EXPECT_EQ(app::Trash::emptyMessage(1),
              "1 Meeting wird mit Transkript, Notizen, Zusammenfassung, Audio und "
              "Markdown-Datei gelöscht. Das lässt sich nicht rückgängig machen.");
    EXPECT_EQ(app::Trash::emptyMessage(0),
              "0 Meetings werden mit Transkript, Notizen, Zusammenfassung, Audio und "
              "Markdown-Datei gelöscht. Das lässt sich nicht rückgängig machen.");
}
