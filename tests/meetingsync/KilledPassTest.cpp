/*
 * Checks that a synchronisation pass may be cut off at each of its commits and the two libraries
 * still end up equal. prepare() builds one snapshot folder holding two devices and the service
 * file; the test copies it for each case, lets a child process run A's pass and die at a chosen
 * commit, then opens both devices here and synchronises them in turn until nothing moves. The
 * commit number counts up until a child survives, once for dying before the commit and once for
 * dying after it. The scenario lies in files, so copying the folder resets it and reopening it
 * stands for a restart.
 */
#include "CompareLibraries.h"
#include "FileChannel.h"
#include "MeetingSync/MeetingSync.h"
#include "SyncFixtures.h"
#include "Sync/SyncEngine.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>

using namespace syncfixtures;

namespace {

// One device of the killed-pass scenario: its library, cursor and parked records in `folder`,
// the shared service file beside it.
struct FileDevice {
    FileDevice(const QString& folder, const QString& node) : db(storage::AppDatabase::open(folder + "/library.sqlite")) {
        // root/a and root/b both resolve ../service.json to root/service.json, which is how the
        // two devices meet. The folders must therefore be siblings.
        auto channel = std::make_shared<FileChannel>(folder + "/../service.json", folder + "/channel.json");
        clock = meetingsync::MeetingSync::makeClock(*db, node);
        engine = std::make_unique<syncing::SyncEngine>(
            channel, meetingsync::MeetingSync::stores(db, meetingsync::MeetingSync::tickFrom(clock), true),
            folder + "/parked.json");
    }
    // Declared in order of dependence: the clock is made from the library and the engine from
    // both. On destruction the engine goes first.
    std::shared_ptr<storage::AppDatabase> db;
    std::shared_ptr<syncing::SyncClock> clock;
    std::unique_ptr<syncing::SyncEngine> engine;

    // No value gives an empty string, which the checks on the notes then report as zero hits.
    // Exactly one argument is bound, so the statement needs exactly one ?.
    QString text(const QString& sql, const QUuid& id) {
        return db->writer().read([&](sql::Connection& c) { return c.fetchValue<QString>(sql, sql::args(id)).value_or(QString()); });
    }
    // No value gives -1, which no count can be, so it cannot pass for a real zero.
    qint64 number(const QString& sql, const QUuid& id) {
        return db->writer().read([&](sql::Connection& c) { return c.fetchValue<qint64>(sql, sql::args(id)).value_or(-1); });
    }
};

// `from` is given without a trailing slash: mid() then leaves "/a/library.sqlite", which is
// appended to `to`. QFile::copy does not overwrite, so the target has to be a new folder.
void copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

// Both devices hold a meeting; B changed its notes and summary and sent them; A changed the same
// fields afterwards (so A's win), added a meeting with a transcript and removed a tag, and has not
// synchronised yet. Returns the shared meeting's id.
QUuid prepare(const QString& root) {
    QDir().mkpath(root + "/a");
    QDir().mkpath(root + "/b");
    // Declared outside the block below, whose end closes both devices. The caller copies the
    // folder next, and no connection should be open on the files by then.
    QUuid shared;
    {
        FileDevice a(root + "/a", "AAAAAA");
        FileDevice b(root + "/b", "BBBBBB");
        shared = addMeeting(*a.db, "Planung");
        addSegment(*a.db, shared, 0, "Guten Morgen");
        const QUuid tag = QUuid::createUuid();
        exec(*a.db, "INSERT INTO tag (id, name) VALUES (?, 'Kunde')", sql::args(tag));
        exec(*a.db, "INSERT INTO meetingTag (meetingId, tagId) VALUES (?, ?)", sql::args(shared, tag));
        // A sends before B fetches, so B has the meeting when it edits it.
        a.engine->syncNow();
        b.engine->syncNow();
        exec(*b.db, "UPDATE meeting SET notes = 'Notiz von B', summaryMarkdown = 'Zusammenfassung von B' WHERE id = ?",
             sql::args(shared));
        b.engine->syncNow();
        // A writes without having fetched B's version. Its next pass, the one that gets killed,
        // thus has a conflict to merge besides changed fields, a new meeting and a deletion to
        // send.
        exec(*a.db, "UPDATE meeting SET notes = 'Notiz von A', summaryMarkdown = 'Zusammenfassung von A', "
                    "title = 'Planung neu' WHERE id = ?", sql::args(shared));
        const QUuid fresh = addMeeting(*a.db, "Neu hier");
        for (int i = 0; i < 3; ++i) addSegment(*a.db, fresh, i * 1000, QStringLiteral("Satz %1").arg(i));
        exec(*a.db, "DELETE FROM meetingTag WHERE meetingId = ?", sql::args(shared));
    }
    return shared;
}

} // namespace

// A's pass killed (SIGKILL) just before and just after each of its library's commits in turn, then
// both devices restarted: they converge, and no merge outcome is kept twice.
TEST(KilledPass, EveryCommitOfAPassCanBeKilled) {
    testsupport::TempDir dir;
    const QString snapshot = dir.file("snapshot");
    const QUuid shared = prepare(snapshot);
    int runs = 0, worstPasses = 0;
    for (const char* moment : {"before", "after"}) {
        // How many commits a pass has is not known here; the child shows it by surviving. If a
        // pass had 12, numbers 1 to 12 would be killed and 13 would run through and end the loop.
        for (int commit = 1;; ++commit) {
            ASSERT_LT(commit, 200) << "the pass never finished";
            const QString root = dir.file(QStringLiteral("%1-%2").arg(QLatin1String(moment)).arg(commit));
            // Each case needs an untouched copy, since the killed pass and the recovery change the
            // libraries and the service file.
            copyFolder(snapshot, root);
            QProcess child;
            // SIGKILL cannot be caught and would end the test itself, hence a process of its own.
            child.start(QStringLiteral(SYNC_KILL_CHILD), {root + "/a", "AAAAAA", QString::number(commit), moment});
            ASSERT_TRUE(child.waitForFinished(60000));
            // Qt reports an end by signal as CrashExit. A child that stops by itself with an error
            // code is no kill and fails the check that follows.
            const bool killed = child.exitStatus() == QProcess::CrashExit;
            if (!killed) {
                ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
                break; // the pass has fewer commits
            }
            ++runs;
            FileDevice a(root + "/a", "AAAAAA");
            FileDevice b(root + "/b", "BBBBBB");
            int passes = 0, quiet = 0;
            // Two quiet rounds in a row are needed, and any traffic sets the count back to 0. If
            // rounds 1 and 2 still send and 3 and 4 are quiet, `passes` ends at 4, so it includes
            // the quiet ones.
            for (; passes < 10 && quiet < 2; ++passes) {
                const auto ra = a.engine->syncNow();
                const auto rb = b.engine->syncNow();
                quiet = ra.sent == 0 && rb.sent == 0 && ra.waiting == 0 && rb.waiting == 0 ? quiet + 1 : 0;
            }
            worstPasses = std::max(worstPasses, passes);
            const std::string where = std::string(moment) + " commit " + std::to_string(commit);
            ASSERT_EQ(quiet, 2) << where;
            // Only the first four characters count, as the result goes on after "same" with a
            // number.
            ASSERT_EQ(compare(root + "/a/library.sqlite", root + "/b/library.sqlite").left(4), "same") << where;
            for (FileDevice* d : {&a, &b}) {
                // Both notes must survive the merge, each exactly once: 0 means a note was lost, 2
                // that a repeated merge added it again.
                const QString notes = d->text("SELECT notes FROM meeting WHERE id = ?", shared);
                EXPECT_EQ(notes.count("Notiz von A"), 1) << where << ": " << notes.toStdString();
                EXPECT_EQ(notes.count("Notiz von B"), 1) << where << ": " << notes.toStdString();
                EXPECT_EQ(d->text("SELECT summaryMarkdown FROM meeting WHERE id = ?", shared), "Zusammenfassung von A");
                // Rows minus distinct texts gives the surplus copies: two rows with equal markdown
                // make 2 - 1 = 1, two different ones 2 - 2 = 0.
                EXPECT_EQ(d->number("SELECT count(*) - count(DISTINCT markdown) FROM summaryVersion WHERE meetingId = ?", shared), 0)
                    << where << ": a summary kept twice";
                // The id of this meeting stays inside prepare(), so the title finds it. "? IS NOT
                // NULL" is true for the shared id and merely takes up the argument that number()
                // binds.
                EXPECT_EQ(d->number("SELECT count(*) FROM segment WHERE meetingId IN (SELECT id FROM meeting WHERE title = 'Neu hier') "
                                    "AND ? IS NOT NULL", shared), 3) << where;
            }
        }
    }
    // Without a single kill both loops would end at once with nothing checked; this keeps such a
    // run from passing.
    EXPECT_GT(runs, 10);
    RecordProperty("killedRuns", runs);
    RecordProperty("passesToConverge", worstPasses);
    std::printf("killed %d times; at most %d passes to converge\n", runs, worstPasses);
}
