#include "Sql/ValueObservation.h"
#include "TestSupport.h"
#include "ViewsLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

using testviews::ViewsLibrary;

namespace {

// The trash list is read aside and arrives through the event loop.
void deliver(const std::function<bool()>& arrived) {
    EXPECT_TRUE(testsupport::processEventsUntil(arrived));
}

// The threads of the commits that deleted meeting rows, in their order.
class MeetingDeletions : public sql::WriteObserver {
public:
    void writeBegan(sql::Connection&) override {}
    void writeCommitted(sql::Connection&, const sql::DatabaseChanges& changes) override {
        const auto meeting = changes.tables().constFind(QStringLiteral("meeting"));
        if (meeting == changes.tables().cend() || !meeting->rowsInsertedOrDeleted) return;
        std::lock_guard lock(mutex_);
        threads_.append(QThread::currentThread());
    }
    QList<QThread*> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    QList<QThread*> threads_;
};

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
    deliver([&] { return library.trash->count() == 2; });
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
    deliver([&] { return library.trash->count() == 0; });
    EXPECT_TRUE(library.trash->meetings().isEmpty());
    EXPECT_EQ(library.trash->error(), std::nullopt);
}

// The purge reads every meeting: it deletes on a thread of its own, so the window's start never
// waits for it, and the hook and the files of what it deleted follow on the main thread.
TEST(Trash, ThePurgeDeletesAsideAndRemovesTheFilesOnTheMainThread) {
    ViewsLibrary library(false);
    const QString id = library.addMeeting("Planung", 40);
    const QString recording = library.addRecording(id);
    const QString attachments = library.addAttachments(id);
    library.database->moveToTrash(QUuid(id), library.clock.now().addDays(-31));
    auto deletions = std::make_shared<MeetingDeletions>();
    library.database->writer().addWriteObserver(deletions);
    QList<QThread*> hooks;
    app::Trash trash(
        library.database, library.store(), library.mirror.get(),
        [&](const QUuid&) { hooks.append(QThread::currentThread()); }, library.clock);

    library.clock.advance(std::chrono::milliseconds(0)); // the first purge, as at every start
    trash.finishPurge();
    EXPECT_FALSE(library.meetingExists(id));
    ASSERT_EQ(deletions->threads().size(), 1);
    EXPECT_NE(deletions->threads().first(), QThread::currentThread());
    EXPECT_EQ(hooks, QList<QThread*>{QThread::currentThread()});
    EXPECT_FALSE(library.exists(recording));
    EXPECT_FALSE(library.exists(attachments));
    EXPECT_EQ(trash.error(), std::nullopt);
}

// Every start purges: a trash made over a library whose trash holds a meeting of 31 days ago
// deletes it, with its files, once the event loop runs on the real clock.
TEST(Trash, TheStartPurgesWhatExpiredMeanwhile) {
    ViewsLibrary library(false);
    const QString expired = library.addMeeting("Planung", 40);
    const QString kept = library.addMeeting("Vertrieb", 40);
    const QString recording = library.addRecording(expired);
    const QDateTime now = support::Clock::system().now();
    library.database->moveToTrash(QUuid(expired), now.addDays(-31));
    library.database->moveToTrash(QUuid(kept), now.addDays(-29));
    QList<QUuid> deleted;
    app::Trash trash(library.database, library.store(), library.mirror.get(),
                     [&](const QUuid& meeting) { deleted.append(meeting); });

    EXPECT_TRUE(testsupport::processEventsUntil([&] { return !deleted.isEmpty(); }));
    EXPECT_EQ(deleted, QList<QUuid>{QUuid(expired)});
    EXPECT_FALSE(library.meetingExists(expired));
    EXPECT_FALSE(library.exists(recording));
    EXPECT_TRUE(library.meetingExists(kept));
    deliver([&] { return trash.count() == 1; });
    EXPECT_EQ(trashTitles(trash), QStringList{"Vertrieb"});
}

// The trash list is read from every meeting's row: on the worker of background reads, never on
// the main thread. While that worker is held, the list does not come; once it is free, it does.
TEST(Trash, TheListIsReadAside) {
    ViewsLibrary library(false);
    library.database->moveToTrash(QUuid(library.addMeeting("Planung", 2)), library.clock.now());
    std::mutex held;
    std::unique_lock hold(held);
    QObject context;
    bool heldRead = false;
    const auto blocker = sql::observe<int>(
        library.database->sharedWriter(),
        [&](sql::Connection&) {
            std::lock_guard wait(held);
            return 0;
        },
        sql::Scheduler::background(&context), [&](const int&) { heldRead = true; });
    app::Trash trash(library.database, library.store(), library.mirror.get(), {}, library.clock);

    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(trash.count(), 0) << "read on the main thread";
    hold.unlock();
    deliver([&] { return heldRead && trash.count() == 1; });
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
