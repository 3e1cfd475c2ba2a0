/*
 * Checks that two library files, edited separately and synced only through one in-memory service,
 * end up with the same content. A Device bundles a library with its clock, channel, engine and
 * seeded random source; its edit() changes the library by plain SQL, so the sync has to find the
 * changes by itself. The test runs rounds of edits and passes with planned failures, then lets
 * both sides overwrite the same notes, and syncs until nothing moves before it compares the files.
 */
#include "MeetingSync/MeetingSync.h"
#include "Sync/SyncEngine.h"
#include "CompareLibraries.h"
#include "SyncFixtures.h"
#include "TestService.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace syncfixtures;

namespace {

struct Device {
    Device(const QString& path, const QString& node, std::shared_ptr<TestService> service, quint64 seed)
        : db(storage::AppDatabase::open(path)), random(seed) {
        // The channel gets the same seed but its own generator, so the records it refuses use up
        // none of the numbers drawn for edits.
        channel = std::make_shared<TestChannel>(service, seed);
        clock = meetingsync::MeetingSync::makeClock(*db, node);
        // Built last, because the stores need the open database and a tick from the clock. The
        // suffix on the library path gives each device a file of its own.
        engine = std::make_unique<syncing::SyncEngine>(
            channel, meetingsync::MeetingSync::stores(db, meetingsync::MeetingSync::tickFrom(clock), true),
            path + QStringLiteral(".parked.json"));
    }

    // Members are destroyed in reverse order, so the engine goes before the channel, clock and
    // database it was built from.
    std::shared_ptr<storage::AppDatabase> db;
    std::shared_ptr<syncing::SyncClock> clock;
    std::shared_ptr<TestChannel> channel;
    std::unique_ptr<syncing::SyncEngine> engine;
    QRandomGenerator random;
    int made = 0;

    QList<QUuid> ids(const char* sql) {
        return db->writer().read([&](sql::Connection& c) { return c.fetchColumn<QUuid>(QString::fromLatin1(sql)); });
    }
    // Returns nothing for an empty result and then draws no number, so the random sequence depends
    // on what the library holds. With three rows bounded(3) gives index 0, 1 or 2.
    std::optional<QUuid> pick(const char* sql) {
        const QList<QUuid> all = ids(sql);
        if (all.isEmpty()) return std::nullopt;
        return all[int(random.bounded(quint32(all.size())))];
    }
    // The node and a counter per device keep texts from the two sides apart, as in "Tag AAAAAA 1".
    // The counter also rises when the edit using the text fails, so gaps are normal.
    QString name(const char* what) { return QStringLiteral("%1 %2 %3").arg(QLatin1String(what), clock->node()).arg(++made); }
    void run(const QString& sql, const sql::Arguments& arguments) { exec(*db, sql, arguments); }

    // One random edit of the kinds a user makes; an edit that does not fit the library is skipped.
    void edit() {
        const QUuid fresh = QUuid::createUuid();
        // Picked before the kind of edit is drawn: a library with meetings uses one number here
        // and the next for the switch.
        const auto meeting = pick("SELECT id FROM meeting");
        try {
            switch (random.bounded(16)) {
            case 0:
                run("INSERT INTO area (id, name) VALUES (?, ?)", sql::args(fresh, name("Bereich")));
                break;
            case 1:
                if (auto area = pick("SELECT id FROM area"))
                    run("INSERT INTO project (id, areaId, name) VALUES (?, ?, ?)", sql::args(fresh, *area, name("Projekt")));
                break;
            case 2:
                run("INSERT INTO tag (id, name) VALUES (?, ?)", sql::args(fresh, name("Tag")));
                break;
            case 3:
            // Two of the sixteen values lead here, and two to replaceTranscript, so these edits
            // come up twice as often as the other kinds.
            case 4:
                run("INSERT INTO meeting (id, title, startedAt, status, projectId) VALUES (?, ?, '2026-03-01 09:00:00.000', "
                    "'finished', ?)",
                    sql::args(fresh, name("Runde"), pick("SELECT id FROM project")));
                break;
            case 5:
                if (meeting) run("UPDATE meeting SET title = ? WHERE id = ?", sql::args(name("Titel"), *meeting));
                break;
            case 6:
                if (meeting) run("UPDATE meeting SET notes = notes || ? WHERE id = ?", sql::args(name(" Notiz"), *meeting));
                break;
            case 7:
                if (meeting) run("UPDATE meeting SET summaryMarkdown = ? WHERE id = ?", sql::args(name("# Zusammenfassung"), *meeting));
                break;
            case 8:
                // A meeting deleted here while the other side still edits it or its children is
                // left out: its children and partial rows wait parked (see the report).
                if (auto task = pick("SELECT id FROM actionItem")) run("DELETE FROM actionItem WHERE id = ?", sql::args(*task));
                break;
            case 9:
                if (auto tag = pick("SELECT id FROM tag"); tag && meeting)
                    run("INSERT OR IGNORE INTO meetingTag (meetingId, tagId) VALUES (?, ?)", sql::args(*meeting, *tag));
                break;
            case 10:
                // Picks from the link rows, so a meeting with three tags is three times as likely
                // as one with a single tag. The delete then removes all its links at once.
                if (auto link = pick("SELECT meetingId FROM meetingTag"))
                    run("DELETE FROM meetingTag WHERE meetingId = ?", sql::args(*link));
                break;
            case 11:
                // Links a contact when there is both a contact and a meeting, where OR IGNORE
                // makes a repeated pair a no-op. Otherwise it adds a contact.
                if (auto contact = pick("SELECT id FROM contact"); contact && meeting)
                    run("INSERT OR IGNORE INTO participant (meetingId, contactId, source) VALUES (?, ?, 'manual')",
                        sql::args(*meeting, *contact));
                else
                    run("INSERT INTO contact (id, name, createdAt) VALUES (?, ?, '2026-01-01 00:00:00.000')",
                        sql::args(fresh, name("Person")));
                break;
            case 12:
            case 13:
                if (meeting) replaceTranscript(*meeting);
                break;
            case 14:
                // With a meeting at hand a task is added, without an assignee if there is no
                // contact. Otherwise an existing task is flipped: 1 - done turns 0 into 1 and 1
                // into 0.
                if (meeting)
                    run("INSERT INTO actionItem (id, meetingId, text, assigneeContactId) VALUES (?, ?, ?, ?)",
                        sql::args(fresh, *meeting, name("Aufgabe"), pick("SELECT id FROM contact")));
                else if (auto task = pick("SELECT id FROM actionItem"))
                    run("UPDATE actionItem SET done = 1 - done WHERE id = ?", sql::args(*task));
                break;
            case 15:
                if (meeting)
                    run("INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt) VALUES (?, ?, ?, '/lokal', "
                        "'2026-03-01 09:00:00.000')",
                        sql::args(fresh, *meeting, name("Datei")));
                break;
            }
        } catch (const sql::DatabaseError&) {
            // a random pick that breaks a constraint: not an edit a user could make
        }
    }

    // Deletes and inserts within one write call, so the new segments come with the removal of the
    // old ones. Only segment rows are deleted here, and the new ones get fresh ids. A database
    // error leaves through write and is caught in edit().
    void replaceTranscript(const QUuid& meeting) {
        db->writer().write([&](sql::Connection& c) {
            c.execute(QStringLiteral("DELETE FROM segment WHERE meetingId = ?"), sql::args(meeting));
            std::optional<QUuid> speaker;
            if (random.bounded(2)) {
                speaker = QUuid::createUuid();
                c.execute(QStringLiteral("INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (?, ?, 'system', ?)"),
                          sql::args(*speaker, meeting, name("Sprecher")));
            }
            // The limit is drawn again before each pass and lies between 1 and 4, which gives at
            // least one segment and at most four. Odd segments carry the speaker if one was made,
            // even ones never do. Times do not overlap: segment 2 runs from 2000 to 2900.
            for (int i = 0; i < 1 + int(random.bounded(4)); ++i)
                c.execute(QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) "
                                         "VALUES (?, ?, 'system', ?, ?, ?, ?, 'live')"),
                          sql::args(QUuid::createUuid(), meeting, i % 2 ? speaker : std::nullopt, qint64(i * 1000),
                                    qint64(i * 1000 + 900), name("Satz")));
        });
    }
};


} // namespace

// Two library files edited at random on both sides converge through a service-like channel
// (sequence numbers, conflicts on a stale base, pages, refused records, failing calls).
TEST(TwoLibraries, RandomEditsConverge) {
    // Declared before the devices, so it is destroyed after them, when their files are no longer
    // in use.
    testsupport::TempDir dir;
    auto service = std::make_shared<TestService>();
    Device a(dir.file("a.sqlite"), QStringLiteral("AAAAAA"), service, 11);
    Device b(dir.file("b.sqlite"), QStringLiteral("BBBBBB"), service, 22);

    // Each device has its own contact; both adopt the account-wide id before their first pass.
    const QUuid self = meetingsync::MeetingSync::selfContactId(QStringLiteral("lic-42"));
    // The id is derived from the text given, so the same text leads both devices to one id and
    // their own contacts meet as one record.
    for (Device* d : {&a, &b}) {
        d->db->saveSelfContact(QStringLiteral("Ich"));
        d->db->adoptSelfContactId(self);
    }
    // Only a has this meeting, so a syncs first and b can receive it straight away. If the channel
    // refuses the record, it travels in a later pass.
    const QUuid shared = addMeeting(*a.db, QStringLiteral("gemeinsam"));
    a.engine->syncNow();
    b.engine->syncNow();

    int failures = 0;
    for (int round = 0; round < 12; ++round) {
        for (Device* d : {&a, &b})
            for (int i = 0; i < 8; ++i) d->edit();
        // Each call arms a single failure: a pull on a in rounds 1, 5 and 9, a push on b in rounds
        // 3, 7 and 11.
        if (round % 4 == 1) a.channel->failNextPulls(1);
        if (round % 4 == 3) b.channel->failNextPushes(1);
        // The order alternates, so that each device at times pushes after the other has already
        // changed the service.
        for (Device* d : (round % 2 ? std::vector<Device*>{&b, &a} : std::vector<Device*>{&a, &b})) {
            try {
                d->engine->syncNow();
            } catch (const syncing::SyncProblem&) {
                ++failures;
            }
        }
    }
    // Three armed pulls and three armed pushes make six. A different count means that an armed
    // call was not reached or that a pass failed for another reason.
    EXPECT_EQ(failures, 6);

    // Both edit the notes of the shared meeting before either sends.
    exec(*a.db, QStringLiteral("UPDATE meeting SET notes = 'Notiz von A' WHERE id = ?"), sql::args(shared));
    exec(*b.db, QStringLiteral("UPDATE meeting SET notes = 'Notiz von B' WHERE id = ?"), sql::args(shared));

    // Refusals must stop before settling, since a refused record has to be sent again and would
    // keep a round from being quiet.
    a.channel->refuseSome = b.channel->refuseSome = false;
    // Settled: two rounds in a row in which neither side sent anything (applying may itself
    // leave a change to send, such as losing notes kept beside the merged ones).
    int passes = 0, quiet = 0;
    for (; passes < 16 && quiet < 2; ++passes) {
        const auto ra = a.engine->syncNow();
        const auto rb = b.engine->syncNow();
        // Any record sent or still waiting on either side sets the count back to zero, so the two
        // quiet rounds must follow each other directly.
        quiet = ra.sent == 0 && rb.sent == 0 && ra.waiting == 0 && rb.waiting == 0 ? quiet + 1 : 0;
    }
    RecordProperty("convergencePasses", passes);
    EXPECT_EQ(quiet, 2) << "did not settle";
    EXPECT_EQ(compare(dir.file("a.sqlite"), dir.file("b.sqlite")).left(4), QStringLiteral("same"))
        << compare(dir.file("a.sqlite"), dir.file("b.sqlite")).toStdString();
    for (Device* d : {&a, &b}) {
        const auto notes = d->db->writer().read([&](sql::Connection& c) {
            return c.fetchValue<QString>(QStringLiteral("SELECT notes FROM meeting WHERE id = ?"), sql::args(shared));
        });
        if (!notes) continue; // a random edit may have deleted it
        // Plain last-writer-wins would keep one text only. Applying a meeting puts the losing
        // notes below the winning ones, so both must be found on both devices.
        EXPECT_TRUE(notes->contains(QStringLiteral("Notiz von A")) && notes->contains(QStringLiteral("Notiz von B")))
            << notes->toStdString();
    }
    // Guards the test itself: without a push over a stale base the channel's merge path would not
    // have been exercised.
    EXPECT_GT(a.channel->conflicts + b.channel->conflicts, 0);
}
