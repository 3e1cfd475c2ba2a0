/*
 * Replaces a meeting's summary tasks and decisions and compares the stored rows with what the
 * rules for names, repeats and dismissed tasks call for. Names arrive as text and are resolved
 * against two groups of candidates, the meeting's own people before everyone else, so the first
 * test pins down those groups and their order. A table of cases then runs the task rules, each
 * case seeding its rows, replacing the items and reading the summary tasks back in rowid order.
 * The remaining tests cover decisions, empty items and failing inserts, where other meetings and
 * the previous rows must stay as they were.
 */
#include "MeetingFixtures.h"
#include "Storage/Meetings/SummaryItems.h"

#include <gtest/gtest.h>

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

// Contacts inserted out of id order so that rowid order shows: #2 Anna Berg takes part in
// meeting #100, #5 Carla Weiss speaks in it, #3 Anna Kurz and the self contact #1 do not.
const char* const storePeople = R"(
INSERT INTO contact (id, name, isSelf, createdAt) VALUES
    (#3, 'Anna Kurz', 0, '2025-01-01 00:00:00.000'),
    (#1, 'Paula Sommer', 1, '2025-01-01 00:00:00.000'),
    (#5, 'Carla Weiss', 0, '2025-01-01 00:00:00.000'),
    (#2, 'Anna Berg', 0, '2025-01-01 00:00:00.000'),
    (#4, 'Ben Roth', 0, '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, title, startedAt, status) VALUES
    (#100, 'Planung', '2025-03-04 09:00:00.000', 'finished'),
    (#101, 'Rückblick', '2025-03-05 09:00:00.000', 'finished');
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'manual'), (#101, #4, 'manual');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
    (#300, #100, 'system', '1', #5), (#301, #100, 'system', '2', NULL);
)";

const QUuid storedMeeting = id(100);
// An empty assignee, for tasks and decisions that belong to no person.
const std::optional<QUuid> nobody;

// The part of a stored task that the cases predict. The id is left out because the cases do not
// foresee it, and the defaults let a case name just text and assignee when the task is open and
// has no due date.
struct Stored {
    QString text;
    std::optional<QUuid> assignee;
    bool done = false;
    std::optional<QDateTime> dueDate = {};
    bool operator==(const Stored&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Stored. A failing case then prints the text, the assignee or "-", and the done mark and due date
// when present.
void PrintTo(const Stored& s, std::ostream* os) {
    *os << '"' << s.text.toStdString() << "\" "
        << (s.assignee ? s.assignee->toString().toStdString() : std::string("-")) << (s.done ? " done" : "")
        << (s.dueDate ? " " + s.dueDate->toString(Qt::ISODate).toStdString() : std::string());
}

// The person is a name as written in a summary, not a contact id; resolving it is part of what is
// tested.
SummaryItems::Task task(const std::optional<QString>& person, const QString& text,
                        std::optional<QDateTime> due = {}) {
    return SummaryItems::Task{.person = person, .text = text, .dueDate = due};
}

// Builds a row that exists before the replacement. Its source decides its fate: a summary task is
// replaced, while a notes or manual task stays and can suppress an extracted one.
ActionItem userTask(int n, ActionItem::Source source, std::optional<QUuid> assignee, const QString& text,
                    std::optional<QDateTime> due = {}, bool done = false) {
    return ActionItem{.id = id(n),
                      .meetingId = storedMeeting,
                      .assigneeContactId = assignee,
                      .text = text,
                      .dueDate = due,
                      .done = done,
                      .source = source};
}

// The dismissal time is the same for all of them, so no case depends on when a task was dismissed.
DismissedTask dismissedTask(int n, std::optional<QUuid> assignee, const QString& text) {
    return DismissedTask{.id = id(n),
                         .meetingId = storedMeeting,
                         .assigneeContactId = assignee,
                         .text = text,
                         .dismissedAt = utc(2025, 3, 6)};
}

class SummaryItemsStoreTest : public fixtures::MeetingLibraryTest {
protected:
    // Leaves out the base SetUp on purpose: its contacts use the ids #1 to #3 as well, and the
    // rowid order tested here needs the contacts of storePeople alone.
    void SetUp() override { script(storePeople); }

    // Rowid order is the order of insertion, so comparing lists also checks that tasks are stored
    // in the order they were given.
    QList<Stored> summaryTasks(const QUuid& meetingId = storedMeeting) {
        QList<Stored> result;
        for (const ActionItem& item : read([&](sql::Connection& c) {
                 return sql::fetchAll<ActionItem>(
                     c,
                     QStringLiteral("SELECT * FROM actionItem WHERE meetingId = ? AND source = 'summary' "
                                    "ORDER BY rowid"),
                     sql::args(meetingId));
             }))
            result.append({item.text, item.assigneeContactId, item.done, item.dueDate});
        return result;
    }
    QList<Decision> decisions(const QUuid& meetingId = storedMeeting) {
        return read([&](sql::Connection& c) {
            return sql::fetchAll<Decision>(
                c, QStringLiteral("SELECT * FROM decision WHERE meetingId = ? ORDER BY rowid"),
                sql::args(meetingId));
        });
    }
};

constexpr auto summary = ActionItem::Source::summary;
constexpr auto notes = ActionItem::Source::notes;
constexpr auto manual = ActionItem::Source::manual;

} // namespace

// The rowids run #3, #1, #5, #2, #4. For meeting #100 that puts Carla Weiss (third) before Anna
// Berg (fourth), although one is a speaker and the other a participant. Ben Roth falls into the
// second group because he takes part only in #101, and the speaker without a contact adds nobody.
TEST_F(SummaryItemsStoreTest, CandidatesAreTheMeetingsPeopleThenEveryoneElseInRowidOrder) {
    const auto names = [&](const QUuid& meetingId) {
        QList<QStringList> groups;
        for (const QList<Contact>& group :
             read([&](sql::Connection& c) { return AppDatabase::nameCandidates(meetingId, c); })) {
            groups.append(QStringList());
            for (const Contact& contact : group)
                groups.last().append(contact.name);
        }
        return groups;
    };
    EXPECT_EQ(names(storedMeeting),
              (QList<QStringList>{{"Carla Weiss", "Anna Berg"}, {"Anna Kurz", "Paula Sommer", "Ben Roth"}}));
    // No meeting has this id: the first group stays in the result but is empty, and all the
    // contacts move to the second.
    EXPECT_EQ(
        names(id(102)),
        (QList<QStringList>{{}, {"Anna Kurz", "Paula Sommer", "Carla Weiss", "Anna Berg", "Ben Roth"}}));
}

// Each case starts from meeting #100 with the given tasks and dismissed tasks and replaces its
// summary items by `items`; `expected` are the summary tasks stored, in order.
TEST_F(SummaryItemsStoreTest, KeepsCarriesOverAndLeavesOutTasksByTheirRules) {
    // Due days are the user's days: two moments of one local day, whatever the zone the tests run in.
    const auto local = [](int day, int hour) { return QDateTime(QDate(2025, 3, day), QTime(hour, 0)).toUTC(); };
    // This and the next moment are 10:00 and 12:00 of the same local day. They differ as values,
    // so a task is left out for its due day only if days, not moments, are compared.
    const QDateTime tenth = local(10, 10);
    const QDateTime tenthLater = local(10, 12);
    const QDateTime eleventh = local(11, 12);
    const struct {
        const char* name;
        // An old summary task passes its done mark on only if assignee and text agree after case,
        // accents and outer blanks are folded. " ÁNGEBOT schicken\t" for Anna matches "Angebot
        // schicken" and stays done; the added "!" or Carla as assignee loses the mark. Notes and
        // manual tasks suppress matching items instead.
        QList<ActionItem> before;
        // A dismissed task blocks an item with the same assignee, overlapping words and the same
        // people named in the text. "Protokoll an Ben senden" is blocked by "Protokoll an Ben Roth
        // senden", as both name Ben Roth, while "Protokoll an Anna Kurz senden" gets through.
        QList<DismissedTask> dismissed;
        // Items are checked in order, and one that was left out still counts. "Folien drucken"
        // goes because Anna has a notes task due that day; "Folien drucken lassen" has no due date
        // but goes as a repeat of it. "Flyer" stays despite "Agenda" on the same day, because the
        // due day rule needs a person.
        QList<SummaryItems::Task> items;
        // Word overlap needs the same assignee too. Against "Angebot Kunde Messe Stand Preis", the
        // text with "Messe Flyer Druck" shares 3 of 5 words (0.6) and is left out for Anna but
        // stored for Anna Kurz; "Angebot Kunde Flyer Porto" shares 2 of its 4 (0.5) and is stored.
        QList<Stored> expected;
    } cases[] = {
        {"done mark survives changes of case, accents and outer blanks",
         {userTask(700, summary, id(2), "Angebot schicken", {}, true)},
         {},
         {task("@Anna", QStringLiteral(" ÁNGEBOT schicken\t"), eleventh)},
         {{QStringLiteral(" ÁNGEBOT schicken\t"), id(2), true, eleventh}}},
        {"done mark is lost with other text or another assignee",
         {userTask(700, summary, id(2), "Angebot schicken", {}, true)},
         {},
         {task("Anna Berg", "Angebot schicken!"), task("Carla", "Angebot schicken")},
         {{"Angebot schicken!", id(2)}, {"Angebot schicken", id(5)}}},
        {"a summary task is replaced, not kept, when extracted again",
         {userTask(700, summary, id(2), "Angebot schicken", eleventh)},
         {},
         {task("Carla", "Angebot schicken")},
         {{"Angebot schicken", id(5)}}},
        {"same key as a notes or manual task: left out; the key needs no words",
         {userTask(720, notes, id(2), "Fax"), userTask(721, manual, nobody, "Tel.")},
         {},
         {task("**Anna Berg**", " fax "), task("Carla", "Fax"), task({}, "TEL."), task("Offen", "tel."),
          task("Ich", "Tel.")},
         {{"Fax", id(5)}, {"Tel.", id(1)}}},
        {"repeats within the list need the same assignee",
         {},
         {},
         {task("Anna", "Bericht an Kunden schicken"), task("Anna", "Kunden Bericht schicken"),
          task("Carla", "Kunden Bericht schicken")},
         {{"Bericht an Kunden schicken", id(2)}, {"Kunden Bericht schicken", id(5)}}},
        {"repeat of a notes task by words: 3 of 5 shared is enough, 2 of 4 is not",
         {userTask(720, notes, id(2), "Angebot Kunde Messe Stand Preis")},
         {},
         {task("Anna", "Angebot Kunde Messe Flyer Druck"), task("Anna", "Angebot Kunde Flyer Porto"),
          task("Anna Kurz", "Angebot Kunde Messe Flyer Druck")},
         {{"Angebot Kunde Flyer Porto", id(2)}, {"Angebot Kunde Messe Flyer Druck", id(3)}}},
        {"texts without significant words are never repeats or dismissed",
         {userTask(720, notes, id(2), "Tel. an X")},
         {dismissedTask(800, id(2), "Tel. an Y")},
         {task("Anna", "Tel. an Y"), task("Anna", "Tel. an Z"), task("Anna", "Tel. an Z.")},
         {{"Tel. an Y", id(2)}, {"Tel. an Z", id(2)}, {"Tel. an Z.", id(2)}}},
        {"dismissed: same assignee (both none too), same people named, words overlapping",
         {},
         {dismissedTask(800, id(2), "Angebot an Kunden schicken"), dismissedTask(801, nobody, "Raum buchen"),
          dismissedTask(802, id(5), "Protokoll an Ben Roth senden")},
         {task("Anna", "Angebot schicken"), task("Carla", "Angebot schicken"), task({}, "Raum buchen!"),
          task("Carla", "Protokoll an Anna Kurz senden"), task("Carla", "Protokoll an Ben senden")},
         {{"Angebot schicken", id(5)}, {"Protokoll an Anna Kurz senden", id(5)}}},
        {"due day of a notes task of the same person: left out, yet still compared with later tasks",
         {userTask(720, notes, id(2), "Protokoll", tenth), userTask(721, notes, nobody, "Agenda", tenth)},
         {},
         {task("Anna", "Folien drucken", tenthLater), task("Anna", "Folien drucken lassen"),
          task("Anna", "Messe planen", eleventh), task("Anna", "Raum buchen"), task({}, "Flyer", tenthLater),
          task("Carla", "Stand bauen", tenthLater)},
         {{"Messe planen", id(2), false, eleventh},
          {"Raum buchen", id(2)},
          {"Flyer", nobody, false, tenthLater},
          {"Stand bauen", id(5), false, tenthLater}}},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure, since all cases report from the same lines.
        SCOPED_TRACE(c.name);
        write([&](sql::Connection& db) {
            // The cases share one database, so tasks and dismissals of the previous case would
            // otherwise suppress items or lend their done marks to this one.
            db.execute(QStringLiteral("DELETE FROM actionItem"));
            db.execute(QStringLiteral("DELETE FROM dismissedTask"));
            for (const ActionItem& item : c.before)
                sql::insert(db, item);
            for (const DismissedTask& item : c.dismissed)
                sql::insert(db, item);
        });
        database->replaceSummaryItems({.tasks = c.items, .decisions = {}}, storedMeeting);
        // Holds the summary tasks only, in their stored text: the folded form serves for comparing
        // and is not written.
        EXPECT_EQ(summaryTasks(), c.expected);
        // The user's own tasks stay as they were.
        QList<ActionItem> userTasks;
        for (const ActionItem& item : c.before)
            if (item.source != summary) userTasks.append(item);
        // Compares complete rows, ids included, so a task deleted and inserted again under a new
        // id would fail.
        EXPECT_EQ(all<ActionItem>("SELECT * FROM actionItem WHERE source <> 'summary' ORDER BY rowid"),
                  userTasks);
    }
}

// Decisions skip the repeat rules for tasks: "Messe A" is given twice and stored twice. Only the
// names are worked on, and a name that fits nobody leaves the decision without a person instead of
// dropping it.
TEST_F(SummaryItemsStoreTest, DecisionsAreReplacedAsGivenWithTheirPeopleResolved) {
    write([&](sql::Connection& db) {
        sql::insert(db, Decision{id(710), storedMeeting, id(2), "Alt"});
        // Belongs to the other meeting and must outlast the replacement.
        sql::insert(db, Decision{id(711), id(101), id(4), "Anderes Meeting"});
    });
    const QList<SummaryItems::Decision> given{
        {"Messe A", "Ich"}, {"Messe A", "Ich"},      {"Offen bleibt", "offen"}, {"Ohne Person", {}},
        {"Budget", "anna"}, {"Budget", "Anna Kurz"}, {"Ort", "Unbekannt"}};
    database->replaceSummaryItems({.tasks = {}, .decisions = given}, storedMeeting);

    const QList<Decision> stored = decisions();
    // "anna" fits both Annas and gives #2, since Anna Berg belongs to the meeting, although Anna
    // Kurz has the lower rowid. The full name still reaches #3. "Ich" stands for the self contact
    // #1, whose name is Paula Sommer.
    const QList<std::optional<QUuid>> expected{id(1), id(1), nobody, nobody, id(2), id(3), nobody};
    ASSERT_EQ(stored.size(), given.size());
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].text, given[i].text);
        EXPECT_EQ(stored[i].contactId, expected[i]) << i;
        ids.insert(stored[i].id);
    }
    // As many distinct ids as decisions: even the two equal ones have an id each.
    EXPECT_EQ(ids.size(), given.size());
    EXPECT_FALSE(ids.contains(id(710)));
    EXPECT_EQ(decisions(id(101)).size(), 1);
}

TEST_F(SummaryItemsStoreTest, EmptyItemsRemoveSummaryTasksAndDecisionsOfThatMeetingOnly) {
    write([&](sql::Connection& db) {
        // Marked done to show that the mark does not protect a summary task that is no longer
        // extracted.
        sql::insert(db, userTask(700, summary, id(2), "Angebot schicken", {}, true));
        sql::insert(db, userTask(720, notes, id(2), "Protokoll"));
        sql::insert(db, userTask(721, manual, nobody, "Raum buchen"));
        sql::insert(db, Decision{id(710), storedMeeting, {}, "Alt"});
        // Also a summary task, so only the meeting id keeps it from being removed.
        sql::insert(db, ActionItem{id(730), id(101), {}, "Anderswo", {}, false, summary});
        sql::insert(db, Decision{id(711), id(101), {}, "Anderswo"});
    });
    // Default items hold two empty lists, which means "nothing was found" and clears both kinds.
    database->replaceSummaryItems({}, storedMeeting);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE meetingId = #100 AND source = 'summary'"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM decision WHERE meetingId = #100"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE meetingId = #100 AND source <> 'summary'"), 2);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE meetingId = #101"), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM decision WHERE meetingId = #101"), 1);
}

TEST_F(SummaryItemsStoreTest, AFailingInsertLeavesThePreviousItems) {
    write([&](sql::Connection& db) {
        sql::insert(db, userTask(700, summary, id(2), "Angebot schicken", {}, true));
        sql::insert(db, Decision{id(710), storedMeeting, {}, "Alt"});
        // Refuses a single text, so "Gut" is accepted before "boom" fails and there is work to
        // roll back. The trigger stays for the rest of the test, which is why the last call gives
        // no decisions.
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON decision WHEN NEW.text = 'boom' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    // Taken before the failing call; the done mark and the decision's id are part of the
    // comparison afterwards.
    const QList<Stored> tasksBefore = summaryTasks();
    const QList<Decision> decisionsBefore = decisions();

    const sql::DatabaseError error = failure([&] {
        database->replaceSummaryItems(
            {.tasks = {task("Carla", "Neue Aufgabe")}, .decisions = {{"Gut", {}}, {"boom", {}}}}, storedMeeting);
    });
    // Makes sure that the trigger's own message comes through, so the rollback was not caused by
    // some other error.
    EXPECT_TRUE(error.description().contains(QStringLiteral("refused"))) << error.description().toStdString();
    EXPECT_EQ(summaryTasks(), tasksBefore);
    EXPECT_EQ(decisions(), decisionsBefore);

    // A meeting without its row fails on the foreign key like any other insert.
    failure([&] { database->replaceSummaryItems({.tasks = {task({}, "Waise")}, .decisions = {}}, id(199)); });
    // The task for the meeting without a row left nothing behind.
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE meetingId = #199"), 0);
}
