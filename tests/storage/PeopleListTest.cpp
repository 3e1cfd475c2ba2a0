/*
 * Fills the meeting library with people linked to meetings in different ways and checks the list
 * built from them: counts, last meeting and order. The fixture's SetUp adds the rows, render turns
 * a list into one line of text, and initial is that line for the untouched data. Tests then change
 * rows by SQL and compare again, either by asking for the list or by observing it. The last test
 * breaks a date to follow an error through both ways.
 */
#include "MeetingFixtures.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QThread>
#include <thread>

namespace {

using fixtures::id;
using fixtures::utc;
using storage::PersonListItem;

// Meetings #100 (03-04), #101 (03-05), #102 (03-06, the self contact's only meeting).
//   Anna: participant, speaker, mention and open task, all in #100
//   Ben: only a done task in #101         Zed, abe: participants of #101, Zed with an open task
//   Carl, zora, Édith (stored decomposed): no meetings           Ich (self): #102
//   an unassigned open task in #100 counts for nobody
class PeopleListTest : public fixtures::MeetingLibraryTest {
protected:
    // The base class must run first: the rows below refer to contacts #1 to #3 and to meetings
    // #100 and #101, which this script does not create.
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        // Anna is tied to #100 in four ways, so counting links instead of distinct meetings would
        // give her 4 instead of 1. char(769) is the combining acute accent, which stores Édith's
        // name decomposed.
        script(R"(
INSERT INTO contact (id, name, isSelf, createdAt) VALUES
    (#4, 'Zed', 0, '2025-01-01 00:00:00.000'), (#5, 'abe', 0, '2025-01-01 00:00:00.000'),
    (#6, 'E' || char(769) || 'dith', 0, '2025-01-01 00:00:00.000'), (#7, 'zora', 0, '2025-01-01 00:00:00.000'),
    (#8, 'Carl', 0, '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, title, startedAt, status) VALUES (#102, 'Neu', '2025-03-06 09:00:00.000', 'finished');
INSERT INTO participant (meetingId, contactId, source) VALUES
    (#100, #2, 'manual'), (#101, #4, 'manual'), (#101, #5, 'manual'), (#102, #1, 'manual');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#200, #100, 'system', '1', #2);
INSERT INTO mention (id, meetingId, contactId, target, rangeStart, rangeLength) VALUES
    (#300, #100, #2, 'notes', 0, 5);
INSERT INTO actionItem (id, meetingId, assigneeContactId, text, done) VALUES
    (#400, #100, #2, 'Angebot', 0), (#401, #101, #3, 'Bericht', 1), (#402, #101, #4, 'Termin', 0),
    (#403, #100, NULL, 'Offen', 0);
)");
    }

    // Gives "Anna 1/1 03-04" for one meeting, one open task and the last meeting on 4 March, with
    // "-" for no meeting. Names are composed to NFC so that the decomposed Édith equals the
    // literal in the expected text.
    static QString render(const QList<PersonListItem>& items) {
        QStringList rows;
        for (const PersonListItem& item : items)
            rows.append(QStringLiteral("%1 %2/%3 %4")
                            .arg(item.contact.name.normalized(QString::NormalizationForm_C))
                            .arg(item.meetingCount)
                            .arg(item.openTaskCount)
                            .arg(item.lastMeetingAt ? item.lastMeetingAt->toString(QStringLiteral("MM-dd"))
                                                    : QStringLiteral("-")));
        return rows.join(QStringLiteral(" | "));
    }

    // The latest meeting comes first, equal days go by code point (Ben, Zed, then lower-case abe),
    // and people without a meeting follow. É is U+00C9 and therefore comes after the z of zora.
    // The self contact is last in spite of the newest date.
    static inline const QString initial =
        QStringLiteral("Ben 1/0 03-05 | Zed 1/1 03-05 | abe 1/0 03-05 | Anna 1/1 03-04 | "
                       "Carl 0/0 - | zora 0/0 - | Édith 0/0 - | Ich 1/0 03-06");
};

TEST_F(PeopleListTest, CountsAndOrder) {
    const QList<PersonListItem> list = database->peopleList();
    EXPECT_EQ(render(list), initial);
    // render shows only month and day, so the hour is compared here; index 3 is Anna.
    EXPECT_EQ(list[3].lastMeetingAt, utc(2025, 3, 4, 9));
    EXPECT_EQ(list[3].id(), id(2));
}

TEST_F(PeopleListTest, EmptyLibraryAndSelfOnly) {
    // A library of its own in memory, which has none of the fixture's rows.
    auto empty = storage::AppDatabase::inMemory();
    EXPECT_TRUE(empty->peopleList().isEmpty());
    const storage::Contact self = empty->saveSelfContact(QStringLiteral("Ich"));
    // Fields not named keep their defaults, so this also expects no meetings and no open tasks for
    // the new contact.
    EXPECT_EQ(empty->peopleList(), (QList<PersonListItem>{{.contact = self}}));
}

TEST_F(PeopleListTest, MeetingIDsUnionsEveryLinkAndLeavesOutTheTrash) {
    const auto meetings = [&](int contact) {
        return read([&](sql::Connection& c) { return storage::AppDatabase::meetingIDs(id(contact), c); });
    };
    // Gives Anna a second meeting, so the set must hold #100 once, despite its several links, and
    // #101.
    script("INSERT INTO participant (meetingId, contactId, source) VALUES (#101, #2, 'manual')");
    EXPECT_EQ(meetings(2), (QSet<QUuid>{id(100), id(101)}));
    EXPECT_EQ(meetings(3), QSet<QUuid>{id(101)}); // a done task still links the meeting
    EXPECT_EQ(meetings(999), QSet<QUuid>{});
    // Only the mark on the meeting changes; the rows that link Anna to it stay, and the result
    // must leave it out all the same.
    script("UPDATE meeting SET deletedAt = '2025-06-01 00:00:00.000' WHERE id = #100");
    EXPECT_EQ(meetings(2), QSet<QUuid>{id(101)});
}

TEST_F(PeopleListTest, TrashRemovesAMeetingAndRestoreBringsItBack) {
    script("UPDATE meeting SET deletedAt = '2025-06-01 00:00:00.000' WHERE id = #101");
    // Zed loses the open task along with the meeting, since a task in a trashed meeting does not
    // count. Anna alone still has a meeting besides the self contact, and everyone else falls back
    // to name order.
    EXPECT_EQ(render(database->peopleList()),
              QStringLiteral("Anna 1/1 03-04 | Ben 0/0 - | Carl 0/0 - | Zed 0/0 - | abe 0/0 - | zora 0/0 - | "
                             "Édith 0/0 - | Ich 1/0 03-06"));
    script("UPDATE meeting SET deletedAt = NULL WHERE id = #101");
    EXPECT_EQ(render(database->peopleList()), initial);
}

TEST_F(PeopleListTest, SelfSortsLastEvenWithTheLatestMeeting) {
    script("UPDATE meeting SET startedAt = '2030-01-01 00:00:00.000' WHERE id = #102");
    EXPECT_TRUE(database->peopleList().constLast().contact.isSelf);
}

// The name key against Python's ordering of NFC strings by code point, with letters from beyond
// the BMP (whose UTF-16 order differs) and a decomposed accent.
TEST_F(PeopleListTest, NamesWithoutMeetingsSortLikePythonCodePointOrderOfNfc) {
    // U+1D504 begins with the surrogate D835 in UTF-16, which sorts before U+FB00, while by code
    // point it comes after. "Ära" comes before "Ärger" only if its decomposed accent is composed
    // first.
    const QStringList names = {QStringLiteral("ﬀ"),      QString::fromUcs4(U"\U0001D504x"),
                               QStringLiteral("Ärger"),  QStringLiteral("A\u0308ra"),
                               QStringLiteral("zz"),     QStringLiteral("Zz"),
                               QStringLiteral("\u00E9"), QStringLiteral("e\u0301a")};
    // None of these contacts has a meeting or is the self contact, so the name alone decides the
    // order.
    auto db = storage::AppDatabase::inMemory();
    for (const QString& name : names)
        db->save(storage::Contact{.id = QUuid::createUuid(), .name = name, .createdAt = utc(2025, 1, 1)});
    QStringList ours;
    for (const PersonListItem& item : db->peopleList())
        ours.append(item.contact.name.normalized(QString::NormalizationForm_C));

    // Python gets the names as they were typed, does its own normalizing and sorts by code point,
    // as it does for any strings.
    const QByteArray input = QJsonDocument(QJsonArray::fromStringList(names)).toJson();
    const auto result =
        testsupport::run(testsupport::python(),
                         {QStringLiteral("-c"),
                          QStringLiteral("import json,sys,unicodedata; "
                                         "n=[unicodedata.normalize('NFC',x) for x in json.load(sys.stdin)]; "
                                         "print(json.dumps(sorted(n)))")},
                         input);
    // Without a clean exit there is no output worth parsing, so the test stops here.
    ASSERT_EQ(result.exitCode, 0);
    QStringList python;
    for (const QJsonValue& v : QJsonDocument::fromJson(result.out).array())
        python.append(v.toString());
    EXPECT_EQ(ours, python);
}

TEST_F(PeopleListTest, ObservationDropsEqualListsAndFollowsRelevantChanges) {
    QList<QList<PersonListItem>> values;
    // The immediate scheduler delivers within the call that causes the change, first of all in
    // this one, so the sizes can be checked without an event loop.
    auto observation = database->observePeople([&](const QList<PersonListItem>& v) { values.append(v); },
                                               sql::Scheduler::immediate());
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(render(values[0]), initial);

    database->updateNotes(QStringLiteral("Neue Notizen ohne Personen"), id(102)); // re-read, same list
    script("INSERT INTO tag (id, name) VALUES (#40, 'Neu')");
    // The text of a task is not part of the list, so this write to a table the list does read must
    // still deliver nothing.
    script("UPDATE actionItem SET text = 'Anders' WHERE id = #403");
    EXPECT_EQ(values.size(), 1);

    // Ben becomes Aaron and stays ahead of Zed, as both last met on 03-05; the change of name
    // alone is enough for a new list.
    script("UPDATE contact SET name = 'Aaron' WHERE id = #3");
    ASSERT_EQ(values.size(), 2);
    EXPECT_TRUE(render(values[1]).startsWith(QStringLiteral("Aaron 1/0 03-05 | Zed")));

    script("UPDATE actionItem SET done = 1 WHERE id = #400"); // Anna's open task done
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[2][3].openTaskCount, 0);

    // Letting go of the handle ends the observation: the renaming below would change the list but
    // no longer arrives.
    observation.reset();
    script("UPDATE contact SET name = 'Berta' WHERE id = #3");
    EXPECT_EQ(values.size(), 3);
}

TEST_F(PeopleListTest, AFailedReadThrowsAndEndsTheObservation) {
    // Declared before the observation, like the variables its callbacks write to, so all of them
    // outlive it.
    QObject context;
    QList<QList<PersonListItem>> values;
    bool onContextThread = true;
    std::exception_ptr failure;
    auto observation = database->observePeople(
        [&](const QList<PersonListItem>& v) {
            // Combines all deliveries into one flag, so a single one on another thread is enough
            // to fail the check below.
            onContextThread = onContextThread && QThread::currentThread() == context.thread();
            values.append(v);
        },
        sql::Scheduler::on(&context), [&](std::exception_ptr e) { failure = e; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 1; }));
    // The write comes from another thread, while its list must still arrive on the context's
    // thread. join() waits for the write before the test goes on to process events.
    std::thread([&] { database->addParticipant(id(8), id(100)); }).join();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 2; }));
    EXPECT_TRUE(onContextThread);

    // A text that cannot be read as a date makes the next read of the list fail, and the error has
    // to reach the second callback.
    script("UPDATE meeting SET startedAt = 'kein Datum' WHERE id = #100");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return failure != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(failure), sql::DatabaseError);
    // Asking directly meets the same row and throws to the caller.
    EXPECT_THROW(database->peopleList(), sql::DatabaseError);
    // The row is readable again, and pending events are processed so that a late list would be
    // seen. The count stays at 2: an observation ended by an error does not start again.
    script("UPDATE meeting SET startedAt = '2025-03-04 09:00:00.000' WHERE id = #100");
    QCoreApplication::processEvents();
    EXPECT_EQ(values.size(), 2);
    EXPECT_TRUE(observation->isCancelled());
}

} // namespace
