#include "LibraryFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <functional>

using fixtures::berlin;
using fixtures::id;
using storage::AppDatabase;

// Named: the storage tests are built in unity batches.
namespace notesbackfill {

constexpr int meetings = 40;
constexpr int mentioning = 10; // meetings 1..10 mention "@Erika Mustermann"

// Meetings 1..40 with task lines in their notes (every fourth ticked already, 1..10 with a
// mention), one in the trash and one with empty notes that keep their old notes tasks.
void fill(AppDatabase& db, int count = meetings) {
    db.writer().write([&](sql::Connection& c) {
        fixtures::script(c, QStringLiteral(R"(
INSERT INTO contact (id, name, createdAt) VALUES (#900, 'Erika Mustermann', '2026-01-01 00:00:00.000');
INSERT INTO meeting (id, title, startedAt, status, notes, deletedAt) VALUES
    (#9041, 'Papierkorb', '2026-03-02 08:00:00.000', 'finished', 'TODO: Weg', '2026-03-05 00:00:00.000'),
    (#9042, 'Leer', '2026-03-02 08:00:00.000', 'finished', '', NULL);
INSERT INTO actionItem (id, meetingId, text, source) VALUES (#501, #9041, 'Alt im Papierkorb', 'notes'),
    (#502, #9042, 'Alt ohne Notizen', 'notes');
)"));
        for (int n = 1; n <= count; ++n) {
            const QString mention = n <= mentioning ? QStringLiteral("@Erika Mustermann schickt das Angebot bis 3.4.\n")
                                                    : QString();
            c.execute(QStringLiteral("INSERT INTO meeting (id, title, startedAt, status, notes) VALUES "
                                     "(?, 'Runde', ?, 'finished', ?)"),
                      sql::args(id(n), QStringLiteral("2026-03-%1 09:00:00.000").arg(1 + n % 28, 2, 10, QLatin1Char('0')),
                                mention + QStringLiteral("- [ ] Raum buchen bis Freitag\nTODO: Folien %1\n- [x] Erledigt").arg(n)));
            if (n % 4 == 0)
                c.execute(QStringLiteral("INSERT INTO actionItem (id, meetingId, text, done, source) VALUES "
                                         "(?, ?, 'Raum buchen bis Freitag', 1, 'notes')"),
                          sql::args(id(1000 + n), id(n)));
        }
    });
}

// Every task as a line, ids left out (every derivation gives new ones).
QStringList dump(AppDatabase& db) {
    return db.writer().read([](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral(
            "SELECT hex(meetingId) || ' ' || text || ' ' || ifnull(dueDate, '-') || ' ' || done || ' ' || "
            "ifnull(hex(assigneeContactId), '-') || ' ' || source FROM actionItem ORDER BY meetingId, rowid"));
    });
}

qint64 scanned(AppDatabase& db) {
    return db.writer().read([](sql::Connection& c) {
        return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM notesTaskScan"));
    });
}

void change(AppDatabase& db, const QString& text) {
    db.writer().write([&](sql::Connection& c) { fixtures::script(c, text); });
}

} // namespace notesbackfill

using namespace notesbackfill;

// The back-fill derives what the full re-derivation does (its oracle: resyncNotesTasks on a twin
// library given the same changes), and each later run only the meetings a change reached: notes or
// a start changed behind the library's back (as a sync or another program would), a new contact
// for the notes that mention, another time zone for all; nothing for the trash.
TEST(NotesTasksBackfill, DerivesWhatTheFullRederivationDoesAndLaterOnlyWhatChanged) {
    testsupport::TempDir dir;
    const auto backfilled = AppDatabase::open(dir.file("a.sqlite"));
    const auto resynced = AppDatabase::open(dir.file("b.sqlite"));
    fill(*backfilled);
    fill(*resynced);
    const struct {
        const char* what;
        QString change;
        QTimeZone zone;
        int derived;
    } steps[] = {
        {"first run", {}, berlin, meetings},
        {"nothing changed", {}, berlin, 0},
        {"notes changed", "UPDATE meeting SET notes = 'TODO: Neu bis Montag' WHERE id = #5", berlin, 1},
        {"start changed", "UPDATE meeting SET startedAt = '2026-04-20 09:00:00.000' WHERE id = #12", berlin, 1},
        {"a contact added",
         "INSERT INTO contact (id, name, createdAt) VALUES (#901, 'Erika', '2026-01-02 00:00:00.000')", berlin,
         mentioning - 1}, // the notes of 5 mention nobody now
        {"a contact renamed", "UPDATE contact SET name = 'Erika Muster' WHERE id = #900", berlin, mentioning - 1},
        {"another time zone", {}, QTimeZone::utc(), meetings},
        {"changed in the trash",
         "UPDATE meeting SET deletedAt = '2026-05-01 00:00:00.000', notes = 'TODO: Anders' WHERE id = #7", QTimeZone::utc(),
         0},
        {"back from the trash", "UPDATE meeting SET deletedAt = NULL WHERE id = #7", QTimeZone::utc(), 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.change.isEmpty()) {
            change(*backfilled, step.change);
            change(*resynced, step.change);
        }
        EXPECT_EQ(backfilled->backfillNotesTasks({}, step.zone), step.derived);
        resynced->resyncNotesTasks(step.zone);
        EXPECT_EQ(dump(*backfilled), dump(*resynced));
    }
    EXPECT_EQ(dump(*backfilled).filter(QStringLiteral("Alt im Papierkorb")).size(), 1);
    EXPECT_EQ(dump(*backfilled).filter(QStringLiteral("Alt ohne Notizen")).size(), 1);
}

// Stopped between its writes, the back-fill leaves whole meetings behind it and the next run
// takes up only the rest.
TEST(NotesTasksBackfill, AStoppedRunIsTakenUpByTheNext) {
    testsupport::TempDir dir;
    const auto db = AppDatabase::open(dir.file("a.sqlite"));
    const auto twin = AppDatabase::open(dir.file("b.sqlite"));
    fill(*db, 300);
    fill(*twin, 300);
    int asked = 0;
    const int first = db->backfillNotesTasks([&] { return ++asked > 1; }, berlin);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 300);
    EXPECT_EQ(scanned(*db), first);
    EXPECT_EQ(db->backfillNotesTasks({}, berlin), 300 - first);
    twin->resyncNotesTasks(berlin);
    EXPECT_EQ(dump(*db), dump(*twin));
}

// The other side of the next test: run only as its child, with the library it names; slowed down
// between its writes so that the parent can kill it part way.
TEST(NotesTasksBackfill, ChildRunsTheBackfillSlowly) {
    const QString path = qEnvironmentVariable("VESKARA_BACKFILL_CHILD");
    if (path.isEmpty()) GTEST_SKIP() << "only as the child of AKilledRunIsTakenUpByTheNext";
    const auto db = AppDatabase::open(path);
    db->backfillNotesTasks(
        [] {
            QThread::msleep(200);
            return false;
        },
        berlin);
}

// A process killed during its back-fill loses nothing: the next run derives exactly the meetings
// the killed one had not finished, and the library ends as the full re-derivation leaves it.
TEST(NotesTasksBackfill, AKilledRunIsTakenUpByTheNext) {
    testsupport::TempDir dir;
    const QString path = dir.file("a.sqlite");
    constexpr int count = 2000;
    {
        const auto db = AppDatabase::open(path);
        fill(*db, count);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VESKARA_BACKFILL_CHILD"), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=NotesTasksBackfill.ChildRunsTheBackfillSlowly")});
    ASSERT_TRUE(child.waitForStarted(60'000));
    const auto db = AppDatabase::open(path);
    QDeadlineTimer deadline(120'000);
    while (scanned(*db) == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60'000));
    const qint64 before = scanned(*db);
    ASSERT_GT(before, 0);
    ASSERT_LT(before, count);
    EXPECT_EQ(db->backfillNotesTasks({}, berlin), count - before);
    EXPECT_EQ(scanned(*db), count);

    const auto twin = AppDatabase::open(dir.file("b.sqlite"));
    fill(*twin, count);
    twin->resyncNotesTasks(berlin);
    EXPECT_EQ(dump(*db), dump(*twin));
}
