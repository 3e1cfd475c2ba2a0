/*
 * Takes one library through a long chain of edits and, after each edit, compares the incremental
 * collection with the whole-table one, table by table. A single Library object carries the
 * database, the tick counter and the named ids along, so an edit works on whatever the earlier
 * ones left behind. Collecting is not a plain read: it writes stamps into the shadow, and marking
 * entries sent changes what the next round finds, so the order of steps within a round matters.
 * The second test uses the same round to count the rows read, after one edit and after the
 * database is opened anew.
 */
#include "SyncFixtures.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace storage;
using namespace syncfixtures;

// Collecting the pending changes reads only the rows written since the last collection on the
// same connection. Oracle: the same collection over every row, from the same shadow and the same
// stamps, in a transaction that is then rolled back; both must give the same entries with the
// same stamps and leave the same shadow.

namespace {

using Results = std::map<QString, SyncEntry>;
using Shadow = std::map<QString, SyncShadow::RowShadow>;

// Thrown out of the write callback to force the rollback. It has a type of its own so that the
// catch swallows only this, and a real database error still fails the test.
struct RolledBack {};

// Members are initialised in order of declaration: the folder must exist before the path is
// formed, and the path before the database is opened. Destruction runs backwards, so this handle
// to the database is released before the folder object.
struct Library {
    testsupport::TempDir dir;
    QString path = dir.file(QStringLiteral("library.sqlite"));
    std::shared_ptr<AppDatabase> db = AppDatabase::open(path);
    CountingTick counter;
    std::map<QString, QUuid> ids;

    // at() throws for a name that was not recorded, so a mistyped name stops the test instead of
    // binding a null id.
    QUuid id(const char* name) { return ids.at(QString::fromLatin1(name)); }
    void run(const QString& statement, const sql::Arguments& arguments = {}) { exec(*db, statement, arguments); }

    void fill() {
        // Creates the id, records it under `name` and puts it in front of the other arguments. The
        // first ? of each statement must therefore be the id column; the rest follow in the order
        // given.
        const auto add = [&](const char* name, const QString& statement, sql::Arguments arguments) {
            const QUuid fresh = QUuid::createUuid();
            ids[QString::fromLatin1(name)] = fresh;
            arguments.insert(arguments.begin(), sql::encode(fresh));
            run(statement, arguments);
        };
        // Parents come before children, because id() finds only what an earlier line has recorded.
        ids[QStringLiteral("self")] = db->saveSelfContact(QStringLiteral("Ich")).id;
        add("area1", "INSERT INTO area (id, name) VALUES (?, 'Vertrieb')", {});
        add("area2", "INSERT INTO area (id, name) VALUES (?, 'Einkauf')", {});
        add("project", "INSERT INTO project (id, areaId, name) VALUES (?, ?, 'Messe')", sql::args(id("area1")));
        add("template", "INSERT INTO template (id, name, purpose, sections) VALUES (?, 'Runde', 'Abstimmen', '[]')", {});
        add("tag1", "INSERT INTO tag (id, name) VALUES (?, 'wichtig')", {});
        add("tag2", "INSERT INTO tag (id, name) VALUES (?, 'später')", {});
        add("anna", "INSERT INTO contact (id, name, createdAt) VALUES (?, 'Anna', '2026-01-01 00:00:00.000')", {});
        add("bert", "INSERT INTO contact (id, name, createdAt) VALUES (?, 'Bert', '2026-01-01 00:00:00.000')", {});
        ids[QStringLiteral("m1")] = addMeeting(*db, QStringLiteral("Eins"));
        ids[QStringLiteral("m2")] = addMeeting(*db, QStringLiteral("Zwei"));
        ids[QStringLiteral("m3")] = addMeeting(*db, QStringLiteral("Drei"));
        // m1 names area2 itself while its project belongs to area1, so the later deletion of area1
        // does not hit the meeting's own areaId.
        run(QStringLiteral("UPDATE meeting SET projectId = ?, templateId = ?, areaId = ? WHERE id = ?"),
            sql::args(id("project"), id("template"), id("area2"), id("m1")));
        add("speaker", "INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (?, ?, 'system', 'S1', ?)",
            sql::args(id("m1"), id("bert")));
        // Start times 0, 1000 and 2000, recorded as s1.0, s1.1 and s1.2; the edits below pick
        // single segments by these names.
        for (int i = 0; i < 3; ++i)
            ids[QStringLiteral("s1.%1").arg(i)] = addSegment(*db, id("m1"), i * 1000, QStringLiteral("Satz %1").arg(i), id("speaker"));
        ids[QStringLiteral("s2.0")] = addSegment(*db, id("m2"), 0, QStringLiteral("Hallo"));
        ids[QStringLiteral("s2.1")] = addSegment(*db, id("m2"), 800, QStringLiteral("Welt"));
        run(QStringLiteral("INSERT INTO participant (meetingId, contactId, source) VALUES (?, ?, 'manual'), (?, ?, 'manual')"),
            sql::args(id("m1"), id("anna"), id("m2"), id("bert")));
        run(QStringLiteral("INSERT INTO meetingTag (meetingId, tagId) VALUES (?, ?)"), sql::args(id("m1"), id("tag1")));
        run(QStringLiteral("INSERT INTO contactProject (contactId, projectId) VALUES (?, ?)"), sql::args(id("anna"), id("project")));
        run(QStringLiteral("INSERT INTO contactArea (contactId, areaId) VALUES (?, ?)"), sql::args(id("bert"), id("area2")));
        add("task", "INSERT INTO actionItem (id, meetingId, text, assigneeContactId) VALUES (?, ?, 'Angebot', ?)",
            sql::args(id("m1"), id("anna")));
        add("decision", "INSERT INTO decision (id, meetingId, text, contactId) VALUES (?, ?, 'Wir fahren', ?)",
            sql::args(id("m1"), id("bert")));
        add("dismissed", "INSERT INTO dismissedTask (id, meetingId, text, dismissedAt) VALUES (?, ?, 'nein', "
                         "'2026-01-02 00:00:00.000')",
            sql::args(id("m2")));
        add("file", "INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt) VALUES (?, ?, 'a.pdf', '/lokal', "
                    "'2026-01-02 00:00:00.000')",
            sql::args(id("m1")));
    }

    // Collects every table as the sync pass does, one write each; checks each against the
    // whole-table collection; marks sent what it found, but for `leaveOneWaiting` the first
    // entry of each table, so that something waits into the next round. Returns whether any
    // table was read whole.
    bool collectAndCompare(const std::string& step, std::size_t* rowsRead = nullptr, bool leaveOneWaiting = true) {
        // True as soon as one table was read whole. Expecting false is thus the strict check, as
        // it demands that each table was read incrementally; expecting true is met by a single
        // full one.
        bool anyFull = false;
        for (const auto& entry : meetingsync::MeetingSync::tables()) {
            const SyncTable& table = entry.table;
            const std::string where = step + " / " + table.collection.toStdString();
            // The whole run ticks on a copy, so both runs start from the same next value and can
            // hand out equal stamps. On one shared counter the second run would get later stamps,
            // and each newly stamped field would differ.
            CountingTick copy = counter;
            Results whole;
            Shadow wholeShadow;
            try {
                // Must come before the touched run, while the shadow is still as the last round
                // left it. Afterwards the new stamps would already be stored, and the whole run
                // would only read them back.
                db->writer().write([&](sql::Connection& c) {
                    whole = SyncShadow::pending(table, c, copy.tick(), SyncShadow::ScanMode::whole);
                    wholeShadow = SyncShadow::shadow(table.collection, std::nullopt, c);
                    // Entries and shadow are already held in the outer variables, so they outlive
                    // the rollback.
                    throw RolledBack{};
                });
            } catch (const RolledBack&) {
            }
            SyncShadow::Scan scan;
            const Results touched =
                SyncShadow::pending(table, db->writer(), counter.tick(), SyncShadow::ScanMode::touched, &scan);
            anyFull = anyFull || scan.full;
            // Adds up over all tables and is not cleared here; the caller sets it to zero before
            // each round it wants to count.
            if (rowsRead) *rowsRead += scan.rowsRead;
            EXPECT_EQ(touched, whole) << where;
            EXPECT_EQ(shadowOf(*db, table.collection), wholeShadow) << where;
            // Catches a run that draws a tick and then drops the stamp, which comparing the
            // entries alone would not show.
            EXPECT_EQ(counter.next, copy.next) << where << ": the same ticks";
            // With `leaveOneWaiting` the lowest uuid of each table stays unsent. The next round
            // must return it again although nobody wrote its row, so touched mode has to cover
            // waiting entries as well as written rows. A table with a single entry marks nothing
            // as sent; in an empty one the loop does not run, so begin() is not dereferenced.
            QStringList sent;
            for (const auto& [uuid, e] : touched)
                if (!leaveOneWaiting || uuid != touched.begin()->first) sent << uuid;
            db->syncMarkSent(table.collection, sent);
        }
        return anyFull;
    }

    // Feeds an entry straight into the shadow code, without engine or channel. The ticks come from
    // the counter the collections use, so the next round's copy starts after any that were drawn
    // here.
    void applyRemote(const char* collection, const QUuid& row, SyncEntry entry, bool deleted) {
        SyncShadow::apply(tableOf(collection), idText(row), entry, deleted, counter.tick(), db->writer());
    }
};

// Far above every stamp the counting tick makes.
const QString remoteStamp = QStringLiteral("9999999999999-0000-R");

// `name` labels the failures of the round after the edit. `run` gets the library by reference, so
// what it writes stays for the entries that follow.
struct Edit {
    const char* name;
    std::function<void(Library&)> run;
};

} // namespace

TEST(IncrementalScan, SameRecordsAsReadingEveryRow) {
    Library lib;
    lib.fill();
    EXPECT_TRUE(lib.collectAndCompare("first")) << "the first collection on a connection reads every row";

    // The order counts. tag2 is linked before it is deleted, s1.2 moves to m2 before m2's
    // transcript is replaced, and m1 goes near the end because the task, decision and attachment
    // of earlier edits hang on it.
    const std::vector<Edit> edits = {
        {"meeting title", [](Library& l) { l.run("UPDATE meeting SET title = 'Neu' WHERE id = ?", sql::args(l.id("m1"))); }},
        {"summary", [](Library& l) { l.run("UPDATE meeting SET summaryMarkdown = '# Kurz' WHERE id = ?", sql::args(l.id("m2"))); }},
        {"notes", [](Library& l) { l.run("UPDATE meeting SET notes = 'Notiz' WHERE id = ?", sql::args(l.id("m3"))); }},
        {"local-only columns",
         [](Library& l) {
             // Both rows belong to synchronised tables, but the columns written do not travel. The
             // writes are noticed, and still neither mode may take them for a change to send.
             l.run("UPDATE meeting SET mirrorPath = '/tmp/x.md' WHERE id = ?", sql::args(l.id("m1")));
             l.run("UPDATE attachment SET storedPath = '/anders' WHERE id = ?", sql::args(l.id("file")));
         }},
        {"segment text", [](Library& l) { l.run("UPDATE segment SET text = 'Satz neu' WHERE id = ?", sql::args(l.id("s1.1"))); }},
        {"first segment of a meeting", [](Library& l) { addSegment(*l.db, l.id("m3"), 0, QStringLiteral("Erster")); }},
        {"segment moved to another meeting",
         [](Library& l) { l.run("UPDATE segment SET meetingId = ? WHERE id = ?", sql::args(l.id("m2"), l.id("s1.2"))); }},
        {"transcript replaced",
         [](Library& l) {
             // One transaction for both statements, so the old and the new text are exchanged in a
             // single commit. The deletion also takes s1.2, which the edit before moved into m2.
             l.db->writer().write([&](sql::Connection& c) {
                 c.execute(QStringLiteral("DELETE FROM segment WHERE meetingId = ?"), sql::args(l.id("m2")));
                 c.execute(QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES "
                                          "(?, ?, 'mic', 0, 400, 'Neu', 'batch')"),
                           sql::args(QUuid::createUuid(), l.id("m2")));
             });
         }},
        {"every segment deleted", [](Library& l) { l.run("DELETE FROM segment WHERE meetingId = ?", sql::args(l.id("m3"))); }},
        {"speaker renamed", [](Library& l) { l.run("UPDATE speaker SET label = 'Bert B.' WHERE id = ?", sql::args(l.id("speaker"))); }},
        {"task added, another done",
         [](Library& l) {
             // An insert and an update in the same table: the round has to handle a row without
             // any stamps beside one that was stamped before.
             l.run("INSERT INTO actionItem (id, meetingId, text) VALUES (?, ?, 'Nachfassen')", sql::args(QUuid::createUuid(), l.id("m2")));
             l.run("UPDATE actionItem SET done = 1 WHERE id = ?", sql::args(l.id("task")));
         }},
        {"decision edited", [](Library& l) { l.run("UPDATE decision SET text = 'Wir bleiben' WHERE id = ?", sql::args(l.id("decision"))); }},
        {"dismissed task deleted", [](Library& l) { l.run("DELETE FROM dismissedTask WHERE id = ?", sql::args(l.id("dismissed"))); }},
        {"attachment renamed", [](Library& l) { l.run("UPDATE attachment SET fileName = 'b.pdf' WHERE id = ?", sql::args(l.id("file"))); }},
        {"tag renamed and linked",
         [](Library& l) {
             // Two tables change in one edit. tag2 had no link until now; the one made here is
             // what the deletion of the tag takes along later.
             l.run("UPDATE tag SET name = 'dringend' WHERE id = ?", sql::args(l.id("tag2")));
             l.run("INSERT INTO meetingTag (meetingId, tagId) VALUES (?, ?)", sql::args(l.id("m2"), l.id("tag2")));
         }},
        {"tag unlinked", [](Library& l) { l.run("DELETE FROM meetingTag WHERE tagId = ?", sql::args(l.id("tag1"))); }},
        {"tag deleted with its links", [](Library& l) { l.run("DELETE FROM tag WHERE id = ?", sql::args(l.id("tag2"))); }},
        {"person added and made participant",
         [](Library& l) {
             const QUuid carla = QUuid::createUuid();
             l.run("INSERT INTO contact (id, name, createdAt) VALUES (?, 'Carla', '2026-01-01 00:00:00.000')", sql::args(carla));
             l.run("INSERT INTO participant (meetingId, contactId, source) VALUES (?, ?, 'manual')", sql::args(l.id("m3"), carla));
             // This link gives the later deletion of area1 a contactArea row to take along,
             // besides the project.
             l.run("INSERT INTO contactArea (contactId, areaId) VALUES (?, ?)", sql::args(carla, l.id("area1")));
         }},
        {"person edited", [](Library& l) { l.run("UPDATE contact SET email = 'anna@example.org' WHERE id = ?", sql::args(l.id("anna"))); }},
        {"own contact adopted", [](Library& l) { l.db->adoptSelfContactId(meetingsync::MeetingSync::selfContactId(QStringLiteral("lic-7"))); }},
        // Cascades to participant and contactArea, sets speaker, decision and segments' speaker free.
        {"person deleted", [](Library& l) { l.run("DELETE FROM contact WHERE id = ?", sql::args(l.id("bert"))); }},
        // The segment is written while the meeting is held back; only its end shows it.
        {"meeting back in recording, a segment added",
         [](Library& l) {
             l.run("UPDATE meeting SET status = 'recording' WHERE id = ?", sql::args(l.id("m2")));
             addSegment(*l.db, l.id("m2"), 5000, QStringLiteral("Nachtrag"));
         }},
        {"recording finished", [](Library& l) { l.run("UPDATE meeting SET status = 'finished' WHERE id = ?", sql::args(l.id("m2"))); }},
        {"remote edit applied",
         [](Library& l) {
             // Only the title is carried, so the record is partial. Its stamp beats the local one,
             // and both modes must then judge the row alike although no local edit wrote it.
             SyncEntry entry;
             entry.fields[QStringLiteral("title")] = SyncField{SyncScalar::fromText(QStringLiteral("Von drüben")), remoteStamp};
             l.applyRemote("meeting", l.id("m3"), entry, false);
         }},
        {"remote transcript deletion applied (segments stay)",
         [](Library& l) {
             // Leaves m2 in a state no local edit produces: its transcript has been deleted
             // remotely while segments still stand in the table.
             SyncEntry entry;
             entry.deleted = remoteStamp;
             l.applyRemote("transcript", l.id("m2"), entry, true);
         }},
        {"remote task deletion applied",
         [](Library& l) {
             SyncEntry entry;
             entry.deleted = remoteStamp;
             l.applyRemote("task", l.id("task"), entry, true);
         }},
        {"area deleted with its project and links", [](Library& l) { l.run("DELETE FROM area WHERE id = ?", sql::args(l.id("area1"))); }},
        {"meeting deleted with everything of it", [](Library& l) { l.run("DELETE FROM meeting WHERE id = ?", sql::args(l.id("m1"))); }},
        {"unsynchronised tables only",
         [](Library& l) {
             // A write to a table that is not collected must not push a collected one into a full
             // read.
             l.run("INSERT INTO summaryVersion (id, meetingId, markdown, createdAt) VALUES (?, ?, 'alt', '2026-01-01 00:00:00.000')",
                   sql::args(QUuid::createUuid(), l.id("m2")));
         }},
    };
    // A round follows each single edit, so a difference is reported under the edit and table that
    // caused it.
    for (const Edit& edit : edits) {
        edit.run(lib);
        EXPECT_FALSE(lib.collectAndCompare(edit.name)) << edit.name << ": only touched rows are read";
    }

    // Another connection's commit escapes the triggers: the next collection reads every row.
    {
        // The second handle lives only in this block and is released before the next collection
        // starts.
        auto other = AppDatabase::open(lib.path);
        exec(*other, QStringLiteral("UPDATE meeting SET title = 'Von außen' WHERE id = ?"), sql::args(lib.id("m2")));
        exec(*other, QStringLiteral("DELETE FROM decision"));
    }
    EXPECT_TRUE(lib.collectAndCompare("edit by another connection"));
    // One full read is enough to catch up: writes on this connection are followed again
    // afterwards, so the round after this edit may not read any table whole.
    lib.run("UPDATE meeting SET title = 'Wieder hier' WHERE id = ?", sql::args(lib.id("m2")));
    EXPECT_FALSE(lib.collectAndCompare("edit after that"));
}

// After one edit a pass reads one row, not the library; a restart reads everything once.
TEST(IncrementalScan, OneEditReadsOneRow) {
    Library lib;
    lib.fill();
    // Marks everything sent, including the first entry of each table. Otherwise unsent entries
    // would carry over into the count below.
    lib.collectAndCompare("first", nullptr, false);

    lib.run("UPDATE meeting SET title = 'Neu' WHERE id = ?", sql::args(lib.id("m2")));
    std::size_t rows = 0;
    EXPECT_FALSE(lib.collectAndCompare("one edit", &rows, false));
    // The sum over all tables. Finding the new title takes one read of m2 in the meeting table, so
    // the other tables must add nothing.
    EXPECT_EQ(rows, 1u);

    // The new database is opened before the assignment releases the old one. A fresh connection
    // knows nothing of earlier writes, so it has to read everything even though all was marked
    // sent.
    lib.db = AppDatabase::open(lib.path);
    rows = 0;
    EXPECT_TRUE(lib.collectAndCompare("restart", &rows, false));
    // A lower bound and not an exact count, so a row added to fill() does not break it.
    EXPECT_GT(rows, 20u);
}
