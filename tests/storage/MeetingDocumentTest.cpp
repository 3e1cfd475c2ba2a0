#include "Storage/Meetings/MeetingDocument.h"

#include "Deliveries.h"
#include "MeetingFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <sqlite3.h>
#include <thread>

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

// Meeting #100 (project #11 in area #10, no area of its own) as a recording leaves it:
//  - speakers: the live microphone (#200, no contact), Anna (#201), an unknown voice "2"
//    (#202), Ben (#203); Zoe (#5) and Émile (#6) were added by hand and never spoke;
//  - Ben said 120 characters, Anna 80 user-perceived characters in 160 UTF-16 units, plus an
//    echo of 1000 characters that must not count;
//  - segments written out of time order, a gap marker on Anna's speaker, a line without speaker;
//  - tags "Kunde", "Extern" and "äpfel" (German collation puts it first, byte order last).
const char* const recordedMeeting = R"(
INSERT INTO contact (id, name, isSelf, createdAt) VALUES
    (#5, 'Zoe', 0, '2025-01-01 00:00:00.000'),
    (#6, 'Émile', 0, '2025-01-01 00:00:00.000'),
    (#7, 'Xaver', 0, '2025-01-01 00:00:00.000');
INSERT INTO tag (id, name) VALUES (#23, 'äpfel');
UPDATE meeting SET projectId = #11 WHERE id = #100;
INSERT INTO meetingTag (meetingId, tagId) VALUES (#100, #20), (#100, #22), (#100, #23), (#101, #21);
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#200, #100, 'mic', '', NULL, 0),
    (#201, #100, 'system', '1', #2, 0),
    (#202, #100, 'system', '2', NULL, 1),
    (#203, #100, 'system', '3', #3, 0);
INSERT INTO participant (meetingId, contactId, source) VALUES
    (#100, #2, 'speaker'), (#100, #5, 'manual'), (#100, #6, 'manual');
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, provider, isEcho) VALUES
    (#303, #100, 'system', NULL, 3000, 3500, 'Wer spricht?', 'live', NULL, 0),
    (#300, #100, 'mic', #200, 0, 900, 'Hallo zusammen', 'live', NULL, 0),
    (#301, #100, 'system', #201, 1000, 1900, replace(hex(zeroblob(80)), '00', 'é'), 'batch', NULL, 0),
    (#305, #100, 'mic', #201, 1000, 1900, hex(zeroblob(500)), 'live', NULL, 1),
    (#302, #100, 'system', #202, 2000, 2900, 'Guten Tag', 'batch', NULL, 0),
    (#306, #100, 'system', #203, 2500, 2600, hex(zeroblob(60)), 'batch', NULL, 0),
    (#304, #100, 'system', #201, 4000, 9000, 'Lücke von 5 Sekunden', 'live', 'gap', 0),
    (#310, #101, 'mic', NULL, 0, 100, 'Anderes Meeting', 'live', NULL, 0);
INSERT INTO audioTrack (meetingId, kind, filePath) VALUES (#100, 'system', '/s.m4a'), (#100, 'mic', '/m.m4a');
INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt) VALUES
    (#400, #100, 'b.pdf', '', '2025-03-04 10:00:00.000'),
    (#401, #100, 'a.pdf', '', '2025-03-04 09:30:00.000');
INSERT INTO invitee (meetingId, name) VALUES (#100, 'Zed'), (#100, 'Amy');
)";

class MeetingDocumentTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(recordedMeeting);
        // The "é" above is one code point; make it "e" + combining acute: one character, two units.
        script("UPDATE segment SET text = replace(text, 'é', 'e' || char(769)) WHERE id = #301");
    }

    struct LineView {
        QUuid segment;
        QString speakerName;
        bool isSelf;
        QString displayName;
        bool operator==(const LineView&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const LineView& l) {
            return os << l.speakerName.toStdString() << '/' << l.isSelf << '/' << l.displayName.toStdString();
        }
    };
    static QList<LineView> lines(const MeetingDocument& document) {
        QList<LineView> result;
        for (const MeetingDocument::Line& line : document.lines)
            result.append({line.id(), line.speakerName, line.isSelf, line.displayName});
        return result;
    }
    template <class R, class F> static QStringList names(const QList<R>& records, F field) {
        QStringList result;
        for (const R& r : records)
            result.append(field(r));
        return result;
    }
    MeetingDocument document(int meeting = 100) {
        std::optional<MeetingDocument> built = database->meetingDocument(id(meeting));
        EXPECT_TRUE(built.has_value());
        return built.value_or(MeetingDocument{});
    }
};

TEST_F(MeetingDocumentTest, bundlesTheMeetingWithNamedLinesAndOrderedParts) {
    const MeetingDocument doc = document();
    EXPECT_EQ(doc.meeting.title, QStringLiteral("Planung"));
    ASSERT_TRUE(doc.project && doc.area);
    EXPECT_EQ(doc.project->name, QStringLiteral("Messe"));
    EXPECT_EQ(doc.area->name, QStringLiteral("Arbeit")); // the project's area
    EXPECT_EQ(names(doc.tags, [](const Tag& t) { return t.name; }),
              (QStringList{QStringLiteral("äpfel"), QStringLiteral("Extern"), QStringLiteral("Kunde")}));

    // Talk in user-perceived characters, echo left out; silent participants by code point.
    EXPECT_EQ(names(doc.participants, [](const Contact& c) { return c.name; }),
              (QStringList{QStringLiteral("Ben"), QStringLiteral("Anna"), QStringLiteral("Zoe"),
                           QStringLiteral("Émile")}));

    const QList<LineView> expected{
        {id(300), QStringLiteral("Ich"), true, QStringLiteral("Ich")},
        {id(301), QStringLiteral("Anna"), false, QStringLiteral("Anna")},
        {id(302), QStringLiteral("Sprecher B"), false, QStringLiteral("Sprecher B (unbekannt)")},
        {id(306), QStringLiteral("Ben"), false, QStringLiteral("Ben")},
        {id(303), QStringLiteral("Gegenseite"), false, QStringLiteral("Gegenseite")},
        {id(304), QStringLiteral("Hinweis"), false, QStringLiteral("Hinweis")},
    };
    EXPECT_EQ(lines(doc), expected);
    EXPECT_EQ(doc.lines[1].segment.text.size(), 160); // stored unchanged

    EXPECT_EQ(names(doc.tracks, [](const AudioTrackRecord& t) { return t.kind; }),
              (QStringList{QStringLiteral("mic"), QStringLiteral("system")}));
    EXPECT_EQ(names(doc.attachments, [](const Attachment& a) { return a.fileName; }),
              (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    EXPECT_EQ(names(doc.invitees, [](const Invitee& i) { return i.name; }),
              (QStringList{QStringLiteral("Amy"), QStringLiteral("Zed")}));
}

TEST_F(MeetingDocumentTest, microphoneLinesAreTheUsersOnlyWithoutKindOrOnline) {
    struct Case {
        const char* kind;
        bool micIsSelf;
    };
    for (const Case& c : {Case{"online", true}, Case{"onSite", false}, Case{"hybrid", false}}) {
        SCOPED_TRACE(c.kind);
        write([&](sql::Connection& db) {
            db.execute(
                fixtures::expand(QStringLiteral(
                    "INSERT OR REPLACE INTO meetingKind (meetingId, kind, manual) VALUES (#100, ?, 1)")),
                sql::args(QString::fromLatin1(c.kind)));
        });
        const MeetingDocument doc = document();
        EXPECT_EQ(doc.lines[0].speakerName, QStringLiteral("Ich"));
        EXPECT_EQ(doc.lines[0].isSelf, c.micIsSelf);
        // A line with a contact takes the contact's own flag whatever the kind.
        EXPECT_FALSE(doc.lines[1].isSelf);
    }
    // In a hybrid meeting a microphone voice of the room is named as such and is not the user's.
    script("UPDATE speaker SET label = '2' WHERE id = #200");
    EXPECT_EQ(document().lines[0].speakerName, QStringLiteral("Im Raum B"));
    EXPECT_FALSE(document().lines[0].isSelf);
}

TEST_F(MeetingDocumentTest, aContactLineTakesTheContactsSelfFlag) {
    script("UPDATE speaker SET contactId = #1 WHERE id = #200; INSERT INTO meetingKind VALUES (#100, "
           "'onSite', 1)");
    const MeetingDocument doc = document();
    EXPECT_EQ(doc.lines[0].speakerName, QStringLiteral("Ich"));
    EXPECT_TRUE(doc.lines[0].isSelf);
}

TEST_F(MeetingDocumentTest, missingRowsAreSkipped) {
    // A segment whose speaker is gone has no speaker; an area id without a row gives no area,
    // even though the project has one.
    // Written as another writer without foreign keys could leave them (the pragma needs to run
    // outside a transaction).
    database->writer().writeWithoutTransaction([](sql::Connection& db) {
        fixtures::script(db, QStringLiteral("PRAGMA foreign_keys = OFF;"
                                            "UPDATE segment SET speakerId = #299 WHERE id = #302;"
                                            "UPDATE meeting SET areaId = #98 WHERE id = #100;"
                                            "INSERT INTO participant (meetingId, contactId, source) "
                                            "VALUES (#100, #97, 'manual');"
                                            "PRAGMA foreign_keys = ON;"));
    });
    const MeetingDocument doc = document();
    EXPECT_EQ(doc.lines[2].speakerName, QStringLiteral("Gegenseite"));
    EXPECT_EQ(doc.lines[2].displayName, QStringLiteral("Gegenseite"));
    EXPECT_FALSE(doc.area.has_value());
    EXPECT_TRUE(doc.project.has_value());
    EXPECT_EQ(doc.participants.size(), 4);
}

TEST_F(MeetingDocumentTest, trashedMeetingsHaveDocumentsAndMissingOnesNone) {
    script("UPDATE meeting SET deletedAt = '2025-04-01 00:00:00.000' WHERE id = #100");
    EXPECT_EQ(document().lines.size(), 6);
    EXPECT_EQ(database->meetingDocument(id(999)), std::nullopt);
}

TEST_F(MeetingDocumentTest, listLeavesOutTheTrashNewestFirst) {
    script("INSERT INTO meeting (id, title, startedAt, status, areaId) VALUES"
           " (#102, 'Neu', '2025-03-06 09:00:00.000', 'finished', #10),"
           " (#103, 'Weg', '2025-03-07 09:00:00.000', 'finished', NULL);"
           "UPDATE meeting SET deletedAt = '2025-04-01 00:00:00.000' WHERE id = #103;");
    const QList<MeetingListItem> list = database->meetingList();
    QList<QUuid> order;
    for (const MeetingListItem& item : list)
        order.append(item.id());
    EXPECT_EQ(order, (QList<QUuid>{id(102), id(101), id(100)}));

    EXPECT_EQ(list[0].areaName, QStringLiteral("Arbeit"));
    EXPECT_EQ(list[0].projectName, std::nullopt);
    EXPECT_TRUE(list[0].tags.isEmpty());
    EXPECT_TRUE(list[0].participantIDs.isEmpty());

    EXPECT_EQ(list[1].areaName, std::nullopt);
    EXPECT_EQ(names(list[1].tags, [](const Tag& t) { return t.name; }),
              QStringList{QStringLiteral("Intern")});

    const MeetingListItem& planning = list[2];
    EXPECT_EQ(planning.meeting, document().meeting);
    EXPECT_EQ(planning.projectName, QStringLiteral("Messe"));
    EXPECT_EQ(planning.areaName, QStringLiteral("Arbeit"));
    // Lists order tags in plain text order, unlike the document's collation order.
    EXPECT_EQ(names(planning.tags, [](const Tag& t) { return t.name; }),
              (QStringList{QStringLiteral("Extern"), QStringLiteral("Kunde"), QStringLiteral("äpfel")}));
    // Participant rows and the contacts of speakers, each once (Anna is both).
    EXPECT_EQ(planning.participantIDs, (QSet<QUuid>{id(2), id(3), id(5), id(6)}));
}

TEST_F(MeetingDocumentTest, listItemsKeepTheGivenOrderAndOneItemPerMeeting) {
    const QList<MeetingListItem> items = read([](sql::Connection& db) {
        const QList<Meeting> meetings = sql::fetchAll<Meeting>(
            db, fixtures::expand(QStringLiteral("SELECT * FROM meeting WHERE id = #100")));
        return AppDatabase::listItems({meetings[0], meetings[0]}, db);
    });
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], items[1]);
    EXPECT_TRUE(read([](sql::Connection& db) { return AppDatabase::listItems({}, db); }).isEmpty());
}

using fixtures::Deliveries;

TEST_F(MeetingDocumentTest, observedDocumentFollowsChangesAndDropsEqualValues) {
    Deliveries<std::optional<MeetingDocument>> seen;
    auto observation =
        database->observeMeetingDocument(id(100), &seen.context, seen.onValue(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.values[0], database->meetingDocument(id(100)));

    // A change committed on another thread arrives on the observer's thread.
    std::thread([&] { script("UPDATE contact SET name = 'Anne' WHERE id = #2"); }).join();
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.values[1]->lines[1].speakerName, QStringLiteral("Anne"));

    // Each of these re-reads the document (a contact, a segment of another meeting) and finds it
    // unchanged, or touches no table it reads; none is delivered. The last change is.
    for (const char* change : {"UPDATE contact SET name = 'Xavier' WHERE id = #7",
                               "UPDATE segment SET text = 'Anders' WHERE id = #310",
                               "INSERT INTO setting (key, value) VALUES ('x', 'y')",
                               "UPDATE meeting SET title = 'Rückblick 2' WHERE id = #101"}) {
        script(change);
        EXPECT_TRUE(seen.quietAt(2)) << change;
    }
    script("UPDATE meeting SET title = 'Planung 2' WHERE id = #100");
    ASSERT_TRUE(seen.waitFor(3));
    EXPECT_EQ(seen.values[2]->meeting.title, QStringLiteral("Planung 2"));
    EXPECT_EQ(seen.values[2]->lines[1].speakerName, QStringLiteral("Anne"));

    script("DELETE FROM meeting WHERE id = #100");
    ASSERT_TRUE(seen.waitFor(4));
    EXPECT_EQ(seen.values[3], std::nullopt);
    // Absent stays absent: no second empty value for later commits.
    script("UPDATE contact SET name = 'Anna' WHERE id = #2");
    EXPECT_TRUE(seen.quietAt(4));
    script("INSERT INTO meeting (id, title, startedAt, status) VALUES (#100, 'Wieder', '2025-03-04', "
           "'finished')");
    ASSERT_TRUE(seen.waitFor(5));
    EXPECT_EQ(seen.values[4]->meeting.title, QStringLiteral("Wieder"));
    EXPECT_FALSE(seen.offThread);
    EXPECT_FALSE(seen.error);

    observation.reset();
    script("UPDATE meeting SET title = 'Später' WHERE id = #100");
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.values.size(), 5);
}

TEST_F(MeetingDocumentTest, aReadErrorEndsTheDocumentObservation) {
    Deliveries<std::optional<MeetingDocument>> seen;
    auto observation =
        database->observeMeetingDocument(id(100), &seen.context, seen.onValue(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    script("INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#100, 'remote', 0)");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return seen.error != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(seen.error), sql::DatabaseError);
    EXPECT_TRUE(observation->isCancelled());
}

// The long lists keep no meeting's notes or summary text (at tens of thousands of meetings they
// would be most of the memory); whether there is a summary still shows, and the meeting's page
// reads both whole.
TEST_F(MeetingDocumentTest, listItemsHoldNoLongTextsThePageReadsThem) {
    const QString notes = QString(20'000, u'n'), summary = QString(30'000, u's');
    database->writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET notes = ?, summaryMarkdown = ? WHERE id = ?"),
                   sql::args(notes, summary, id(100)));
        db.execute(QStringLiteral("UPDATE meeting SET notes = 'kurz', summaryMarkdown = NULL WHERE id = ?"),
                   sql::args(id(101)));
    });
    script("INSERT INTO actionItem (id, meetingId, text, done, source) VALUES (#500, #100, 'A', 0, 'summary')");
    const auto expectShort = [](const Meeting& meeting, bool summarised) {
        SCOPED_TRACE(meeting.title.toStdString());
        EXPECT_TRUE(meeting.notes.isEmpty());
        EXPECT_EQ(meeting.summaryMarkdown.has_value(), summarised);
        EXPECT_TRUE(meeting.summaryMarkdown.value_or(QString()).isEmpty());
    };
    Deliveries<QList<MeetingListItem>> seen;
    auto observation = database->observeMeetingList(&seen.context, seen.onValue(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    for (const QList<MeetingListItem>& list :
         {database->meetingList(), read([](sql::Connection& db) { return AppDatabase::meetingList(db); }),
          seen.values[0]}) {
        ASSERT_EQ(list.size(), 2);
        for (const MeetingListItem& item : list)
            expectShort(item.meeting, item.id() == id(100));
    }
    const QList<TaskListItem> tasks = database->allTasks();
    ASSERT_EQ(tasks.size(), 1);
    expectShort(tasks[0].meeting.get(), true);

    EXPECT_EQ(document().meeting.notes, notes);
    EXPECT_EQ(document().meeting.summaryMarkdown, summary);
    EXPECT_EQ(database->meeting(id(100))->notes, notes);
    // Typing in the notes changes nothing the list shows.
    script("UPDATE meeting SET notes = 'anders' WHERE id = #100");
    EXPECT_TRUE(seen.quietAt(1));
}

// Everyone who follows the list holds one copy of it: reads that give an equal list give the very
// same one; a change gives a new one.
TEST_F(MeetingDocumentTest, equalListReadsShareOneCopy) {
    const QList<MeetingListItem> first = database->meetingList();
    Deliveries<QList<MeetingListItem>> seen;
    auto observation = database->observeMeetingList(&seen.context, seen.onValue(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.values[0].constData(), first.constData());
    EXPECT_EQ(database->meetingList().constData(), first.constData());

    script("UPDATE meeting SET title = 'Anders' WHERE id = #101");
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_NE(seen.values[1].constData(), first.constData());
    EXPECT_EQ(database->meetingList().constData(), seen.values[1].constData());
    // The list handed out before stays as it was.
    for (const MeetingListItem& item : first)
        EXPECT_NE(item.meeting->title, QStringLiteral("Anders"));
}

// A meeting is one record however many lists show it: its meeting list item, its tasks' items and
// the lists read after another meeting changed all hold the record the reads keep, not a copy.
TEST_F(MeetingDocumentTest, theListsShareOneRecordPerMeeting) {
    script("INSERT INTO actionItem (id, meetingId, text) VALUES (#700, #100, 'Angebot schicken')");
    const auto recordOf = [](const QList<MeetingListItem>& list, int meeting) -> const Meeting* {
        for (const MeetingListItem& item : list)
            if (item.id() == id(meeting)) {
                const Meeting& record = item.meeting;
                return &record;
            }
        return nullptr;
    };
    const QList<MeetingListItem> before = database->meetingList();
    const QList<TaskListItem> tasks = database->allTasks();
    ASSERT_EQ(tasks.size(), 1);
    ASSERT_NE(recordOf(before, 100), nullptr);
    EXPECT_EQ(recordOf(before, 100), &tasks[0].meeting.get());

    script("UPDATE meeting SET title = 'Anders' WHERE id = #101");
    const QList<MeetingListItem> after = database->meetingList();
    EXPECT_EQ(recordOf(after, 100), recordOf(before, 100));
    EXPECT_NE(recordOf(after, 101), recordOf(before, 101));
    EXPECT_EQ(recordOf(after, 101)->title, QStringLiteral("Anders"));
    EXPECT_EQ(&database->allTasks()[0].meeting.get(), recordOf(before, 100));
}

TEST_F(MeetingDocumentTest, observedListFollowsChangesAndDropsEqualValues) {
    Deliveries<QList<MeetingListItem>> seen;
    auto observation = database->observeMeetingList(&seen.context, seen.onValue(), seen.onError());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(seen.values[0], database->meetingList());
    EXPECT_EQ(seen.values[0].size(), 2);

    script("UPDATE meeting SET deletedAt = '2025-04-01 00:00:00.000' WHERE id = #101");
    ASSERT_TRUE(seen.waitFor(2));
    ASSERT_EQ(seen.values[1].size(), 1);
    EXPECT_EQ(seen.values[1][0].id(), id(100));

    // A transcript edit touches nothing the list reads; a project nobody files under and a
    // tag of the trashed meeting are read but leave the list equal.
    for (const char* change : {"UPDATE segment SET text = 'Anders' WHERE id = #300",
                               "INSERT INTO project (id, areaId, name) VALUES (#12, #10, 'Leer')",
                               "UPDATE tag SET name = 'Intern 2' WHERE id = #21"}) {
        script(change);
        EXPECT_TRUE(seen.quietAt(2)) << change;
    }
    script("UPDATE tag SET name = 'Kundin' WHERE id = #20");
    ASSERT_TRUE(seen.waitFor(3));
    EXPECT_EQ(seen.values[2][0].tags[1].name, QStringLiteral("Kundin"));

    script("UPDATE speaker SET contactId = #7 WHERE id = #200");
    ASSERT_TRUE(seen.waitFor(4));
    EXPECT_TRUE(seen.values[3][0].participantIDs.contains(id(7)));
    EXPECT_FALSE(seen.offThread);
    EXPECT_FALSE(seen.error);
}

} // namespace

// The document, the meeting list and the task list keep the rows they decoded for the next read.
// After any change of their rows, a read gives what the builders give without anything kept.
TEST_F(MeetingDocumentTest, rereadsGiveWhatAFreshReadGives) {
    script("INSERT INTO actionItem (id, meetingId, text, done, source) VALUES"
           " (#500, #100, 'Angebot schicken', 0, 'summary'), (#501, #101, 'Folien', 0, 'notes');");
    const char* const changes[] = {
        "UPDATE meeting SET title = 'Planunh' WHERE id = #100",       // same length
        "UPDATE segment SET text = 'Hallo zusammeN' WHERE id = #300", // same length
        "UPDATE segment SET text = CAST(text AS BLOB) WHERE id = #302",
        "UPDATE segment SET startMs = 5000 WHERE id = #300", // another order
        "DELETE FROM segment WHERE id = #303",
        "UPDATE actionItem SET done = 1 WHERE id = #500",
        "UPDATE actionItem SET text = 'Angebot schickeN' WHERE id = #500",
        "UPDATE meeting SET notes = 'Neu' WHERE id = #101",
        "UPDATE meeting SET deletedAt = '2025-04-01 00:00:00.000' WHERE id = #101",
        "UPDATE meeting SET deletedAt = NULL WHERE id = #101",
        "INSERT INTO meeting (id, title, startedAt, status) VALUES (#102, 'Neu', '2025-03-06 09:00:00.000', "
        "'finished')",
    };
    const auto expectFresh = [&](const char* after) {
        SCOPED_TRACE(after);
        const std::optional<MeetingDocument> fresh =
            read([](sql::Connection& db) { return AppDatabase::document(id(100), db); });
        const std::optional<MeetingDocument> kept = database->meetingDocument(id(100));
        EXPECT_EQ(kept, fresh);
        EXPECT_EQ(database->meetingList(),
                  read([](sql::Connection& db) { return AppDatabase::meetingList(db); }));
        EXPECT_EQ(database->allTasks(), read([](sql::Connection& db) { return AppDatabase::tasks(db); }));
    };
    expectFresh("the first read");
    for (const char* change : changes) {
        script(change);
        expectFresh(change);
    }
    // What did not change is shared: after a change of another meeting's task, the task of #100
    // carries the very record read before.
    const auto meetingOf = [](const QList<TaskListItem>& items, int task) -> const Meeting* {
        for (const TaskListItem& item : items)
            if (item.id() == id(task)) return &item.meeting.get();
        return nullptr;
    };
    const QList<TaskListItem> before = database->allTasks();
    script("UPDATE actionItem SET text = 'Folien!' WHERE id = #501");
    const QList<TaskListItem> after = database->allTasks();
    ASSERT_TRUE(meetingOf(before, 500));
    EXPECT_EQ(meetingOf(before, 500), meetingOf(after, 500));
}

namespace {

// Meetings #500… each with one speaker (#600…) and lines (#700…) as the case says; the list's mark
// beside the plain statement that says whether a meeting waits for its speakers: finished, not in
// the trash, speakers not confirmed, no summary, a speaker with a line that is no echo.
const char* const waitingForSpeakers = R"(
INSERT INTO meeting (id, title, startedAt, status, summaryMarkdown, speakersConfirmedAt) VALUES
    (#500, 'Gezählt', '2025-04-01 09:00:00.000', 'finished', NULL, NULL),
    (#501, 'Zusammengefasst', '2025-04-02 09:00:00.000', 'finished', 'Text', NULL),
    (#502, 'Nur Echo', '2025-04-03 09:00:00.000', 'finished', NULL, NULL),
    (#503, 'Leere Zeile', '2025-04-04 09:00:00.000', 'finished', NULL, NULL),
    (#504, 'Noch nicht gezählt', '2025-04-05 09:00:00.000', 'finished', NULL, NULL),
    (#505, 'Bestätigt', '2025-04-06 09:00:00.000', 'finished', NULL, '2025-04-06 10:00:00.000'),
    (#506, 'Läuft', '2025-04-07 09:00:00.000', 'recording', NULL, NULL),
    (#507, 'Ohne Zeilen', '2025-04-08 09:00:00.000', 'finished', NULL, NULL),
    (#508, 'Fremd gelöscht', '2025-04-09 09:00:00.000', 'finished', NULL, NULL);
INSERT INTO speaker (id, meetingId, trackKind, label) VALUES
    (#600, #500, 'system', '1'), (#601, #501, 'system', '1'), (#602, #502, 'system', '1'),
    (#603, #503, 'system', '1'), (#604, #504, 'system', '1'), (#605, #505, 'system', '1'),
    (#606, #506, 'system', '1'), (#607, #507, 'system', '1'), (#608, #508, 'system', '1');
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
    (#700, #500, 'system', #600, 0, 900, 'Hallo', 'batch', 0),
    (#701, #501, 'system', #601, 0, 900, 'Hallo', 'batch', 0),
    (#702, #502, 'system', #602, 0, 900, 'Hallo', 'batch', 1),
    (#703, #503, 'system', #603, 0, 900, '', 'batch', 0),
    (#704, #504, 'system', #604, 0, 900, 'Hallo', 'batch', 0),
    (#705, #505, 'system', #605, 0, 900, 'Hallo', 'batch', 0),
    (#706, #506, 'system', #606, 0, 900, 'Hallo', 'batch', 0),
    (#708, #508, 'system', #608, 0, 900, 'Hallo', 'batch', 0);
)";

const char* const speakersWaitOracle =
    "SELECT DISTINCT speaker.meetingId FROM speaker JOIN meeting ON meeting.id = speaker.meetingId WHERE "
    "meeting.status = 'finished' AND meeting.deletedAt IS NULL AND meeting.speakersConfirmedAt IS NULL AND "
    "meeting.summaryMarkdown IS NULL AND EXISTS (SELECT 1 FROM segment WHERE segment.speakerId = speaker.id AND "
    "segment.isEcho = 0)";

} // namespace

// Whether a meeting waits for its speakers comes from the speakers' stored talk where there is
// one; a meeting not counted yet, a line without text and lines another program removed without
// the count still give what the lines say.
TEST_F(MeetingDocumentTest, theListMarksTheMeetingsWhoseSpeakersWaitAsTheirLinesSay) {
    script(waitingForSpeakers);
    // A meeting from before the counts: its talk is counted later, read from its lines until then.
    script("DELETE FROM speakerTalk WHERE meetingId = #504; INSERT INTO speakerTalkPending (meetingId) VALUES (#504)");
    {
        // Another program removes #508's only line; the count's note of it waits to be folded.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file(QStringLiteral("veskara.sqlite")).toUtf8().constData(), &raw), SQLITE_OK);
        const QByteArray remove = "DELETE FROM segment WHERE id = " + fixtures::expand(QStringLiteral("#708")).toUtf8();
        EXPECT_EQ(sqlite3_exec(raw, remove.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    const auto expected = [&] {
        QSet<QUuid> waiting;
        read([&](sql::Connection& c) {
            c.query(QString::fromLatin1(speakersWaitOracle), {},
                    [&](const sql::Row& row) { waiting.insert(row.get<QUuid>(0)); });
        });
        return waiting;
    };
    const auto marked = [](const QList<MeetingListItem>& items) {
        QSet<QUuid> waiting;
        for (const MeetingListItem& item : items)
            if (item.hasSpeakers) waiting.insert(item.meeting->id);
        return waiting;
    };
    // #100 of the fixture waits too.
    const QSet<QUuid> named{id(100), id(500), id(503), id(504)};
    EXPECT_EQ(expected(), named);
    EXPECT_EQ(marked(database->meetingList()), named);
    QList<Meeting> given;
    given.append(database->meetingDocument(id(100))->meeting);
    for (int n = 500; n <= 508; ++n)
        given.append(database->meetingDocument(id(n))->meeting);
    EXPECT_EQ(marked(read([&](sql::Connection& c) { return AppDatabase::listItems(given, c); })), named);
    // Once a write of ours folds the note, the count alone says it.
    script("UPDATE contact SET name = 'Bea' WHERE id = #3");
    EXPECT_EQ(rows("SELECT count(*) FROM speakerTalkChange"), 0);
    EXPECT_EQ(marked(database->meetingList()), named);
}

namespace {

// What this process has read so far through read calls ("rchar" of /proc/self/io).
qint64 bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// The list of every meeting reads its index and the narrow link tables: neither a meeting's row
// (long notes, whether there is a summary) nor the transcript of a meeting that waits for its
// speakers, so it reads less than a page per meeting however long those are.
TEST(MeetingListReads, theListReadsLessThanAPagePerMeeting) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    constexpr int meetings = 150;
    {
        auto db = AppDatabase::open(path);
        db->writer().write([](sql::Connection& c) {
            const QString notes(3000, QLatin1Char('n'));
            const QString line(1500, QLatin1Char('l'));
            for (int m = 0; m < meetings; ++m) {
                const QUuid meeting = QUuid::createUuid();
                c.execute(QStringLiteral("INSERT INTO meeting (id, title, startedAt, status, notes, summaryMarkdown) "
                                         "VALUES (?, ?, ?, 'finished', ?, ?)"),
                          sql::args(meeting, QStringLiteral("Treffen %1").arg(m),
                                    QDateTime::currentDateTimeUtc().addDays(-m), notes,
                                    m % 4 == 0 ? std::optional<QString>(notes) : std::nullopt));
                for (int s = 0; s < 3; ++s) {
                    const QUuid speaker = QUuid::createUuid();
                    c.execute(QStringLiteral("INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (?, ?, 'system', ?)"),
                              sql::args(speaker, meeting, QString::number(s)));
                    for (int l = 0; l < 4; ++l)
                        c.execute(QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, "
                                                 "endMs, text, source, isEcho) VALUES (?, ?, 'system', ?, ?, ?, ?, 'batch', 0)"),
                                  sql::args(QUuid::createUuid(), meeting, speaker, l * 1000, l * 1000 + 900, line));
                }
            }
        });
    }
    auto db = AppDatabase::open(path);
    db->allContacts(); // the schema read
    const qint64 before = bytesReadSoFar();
    const QList<MeetingListItem> list = db->meetingList();
    const qint64 read = bytesReadSoFar() - before;
    ASSERT_EQ(list.size(), meetings);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const MeetingListItem& item) { return item.hasSpeakers; }),
              meetings - (meetings + 3) / 4);
    EXPECT_LT(read, qint64(meetings) * 4096) << read / 4096 << " pages";
}
