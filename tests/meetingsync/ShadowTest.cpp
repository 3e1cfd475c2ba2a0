/*
 * Tests how rows become stamped entries: which fields get a new stamp, when a missing row turns
 * into a deletion, and how values are hashed and read from JSON. The usual path is to write rows
 * with SQL, collect them with syncPending, mark them sent, write again and look at what the next
 * collection returns. An entry comes back with each collection until it is marked sent, so that
 * step separates old changes from new ones. The counter shows whether a collection stamped
 * anything at all. Two tests let Python compute the expected bytes independently.
 */
#include "SyncFixtures.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace storage;
using namespace syncfixtures;

namespace {

struct ShadowTest : ::testing::Test {
    std::shared_ptr<AppDatabase> db = AppDatabase::inMemory();
    CountingTick counter;
};

} // namespace

TEST_F(ShadowTest, PendingStampsChangedFieldsOnly) {
    const QUuid area = addArea(*db, QStringLiteral("Vertrieb"));
    const SyncTable& areas = tableOf("area");
    auto first = db->syncPending(areas, counter.tick());
    ASSERT_EQ(first.size(), 1u);
    const SyncEntry& entry = first.at(idText(area));
    // Listed in the order in which the fields are iterated, by name; a new synchronised column
    // must be put in its alphabetical place.
    const QStringList columns = {"colorIndex", "id", "name", "sortIndex"};
    QStringList names;
    for (const auto& [name, field] : entry.fields) names << name;
    EXPECT_EQ(names, columns);
    EXPECT_EQ(counter.calls, 4) << "one tick per field";
    EXPECT_EQ(entry.fields.at(QStringLiteral("name")).value, SyncScalar::fromText(QStringLiteral("Vertrieb")));

    EXPECT_EQ(db->syncPending(areas, counter.tick()), first) << "asked again: same entries, same stamps";
    EXPECT_EQ(counter.calls, 4);

    db->syncMarkSent(areas.collection, {idText(area)});
    EXPECT_TRUE(db->syncPending(areas, counter.tick()).empty());

    // sortIndex goes from 0 to 3 and back with no collection in between, so it equals what the
    // shadow already holds and takes no tick. That makes 4 ticks from the first collection and 1
    // for the name, 5 in all.
    exec(*db, QStringLiteral("UPDATE area SET name = 'Einkauf' WHERE id = ?"), sql::args(area));
    exec(*db, QStringLiteral("UPDATE area SET sortIndex = 3 WHERE id = ?"), sql::args(area));
    exec(*db, QStringLiteral("UPDATE area SET sortIndex = 0 WHERE id = ?"), sql::args(area)); // and back
    const auto changed = db->syncPending(areas, counter.tick());
    EXPECT_EQ(counter.calls, 5) << "only the name is stamped anew";
    // The row travels whole: the unchanged fields keep the stamps they were sent with.
    const SyncEntry& again = changed.at(idText(area));
    ASSERT_EQ(again.fields.size(), 4u);
    // Stamps are strings, so a newer one has to be greater in text order.
    EXPECT_GT(again.fields.at(QStringLiteral("name")).stamp, entry.fields.at(QStringLiteral("name")).stamp);
    EXPECT_EQ(again.fields.at(QStringLiteral("sortIndex")), entry.fields.at(QStringLiteral("sortIndex")));
}

// The shadow holds the SHA-256 of each value's JSON form, as hashlib computes it.
TEST_F(ShadowTest, HashesMatchPythonHashlib) {
    // Compared with the script's list by position, so the two must stay in step. The blob is given
    // its length because the literal starts with a zero byte; its bytes 00 01 ff are "AAH/" in
    // base64.
    const std::vector<SyncScalar> values = {SyncScalar::fromInt(5), SyncScalar::fromReal(5), SyncScalar::fromReal(0.1),
                                            SyncScalar::fromText(QString::fromUtf8("Grüße \"x\"\n")), SyncScalar::null(),
                                            SyncScalar::fromBlob(QByteArray("\x00\x01\xff", 3)), SyncScalar::fromInt(-7)};
    QByteArray script = "import hashlib, json\n";
    script += "vals = [{'int':{'_0':5}}, {'real':{'_0':5.0}}, {'real':{'_0':0.1}}, {'text':{'_0':'Grüße \"x\"\\n'}},"
              " {'null':{}}, {'blob':{'_0':'AAH/'}}, {'int':{'_0':-7}}]\n";
    // Python writes the real 5 as 5.0 while the hashed form has a plain 5, so the replace evens
    // that out. ensure_ascii=False keeps ü and ß as they are, which makes the hash run over their
    // UTF-8 bytes; the separators drop the blanks json.dumps would put in.
    script += "for v in vals:\n"
              "    s = json.dumps(v, separators=(',', ':'), ensure_ascii=False).replace('5.0', '5')\n"
              "    print(hashlib.sha256(s.encode('utf-8')).hexdigest())\n"
              "print(hashlib.sha256(b'').hexdigest())\n";
    const auto result = testsupport::run(testsupport::python(), {"-c", QString::fromUtf8(script)});
    const QStringList expected = QString::fromLatin1(result.out).split('\n', Qt::SkipEmptyParts);
    // One line for each value and one more for the hash of no bytes. It has to be an ASSERT, since
    // the loop indexes into the list.
    ASSERT_EQ(expected.size(), int(values.size()) + 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].hash(), expected[int(i)]) << i;
    // JSON has no infinity, so there is no encoded form and the hash is that of empty input.
    EXPECT_EQ(SyncScalar::fromReal(std::numeric_limits<double>::infinity()).hash(), expected.last());
    // The forms differ only in the key, "int" or "real", and that is enough for a change of type
    // to count as a change of value.
    EXPECT_NE(SyncScalar::fromInt(5).hash(), SyncScalar::fromReal(5).hash());
}

// The single key selects the type of the value. A key that names no known type is not counted,
// which is why {"other":1} fails with the same message as an empty object or one with two types.
TEST(SyncScalarJson, ReadsOneCase) {
    struct Case {
        const char* json;
        std::optional<SyncScalar> value; // nothing: fails
        // Null where the text of the error is not checked, and also where reading succeeds.
        const char* error;
    } cases[] = {
        {R"({"null":{}})", SyncScalar::null(), nullptr},
        {R"({"int":{"_0":42}})", SyncScalar::fromInt(42), nullptr},
        {R"({"real":{"_0":0.5}})", SyncScalar::fromReal(0.5), nullptr},
        {R"({"text":{"_0":"Hallo"}})", SyncScalar::fromText(QStringLiteral("Hallo")), nullptr},
        {R"({"blob":{"_0":"AAE="}})", SyncScalar::fromBlob(QByteArray("\x00\x01", 2)), nullptr},
        {R"({"int":{"_0":1},"text":{"_0":"a"}})", std::nullopt, "Invalid number of keys found, expected one."},
        {R"({})", std::nullopt, "Invalid number of keys found, expected one."},
        {R"({"other":1})", std::nullopt, "Invalid number of keys found, expected one."},
        {R"({"int":{"_0":1.5}})", std::nullopt, nullptr},
        {R"({"int":{}})", std::nullopt, nullptr},
        {R"({"blob":{"_0":"A*=="}})", std::nullopt, nullptr},
        {R"({"text":5})", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        const QJsonValue json = QJsonDocument::fromJson(QByteArray(c.json)).object();
        if (c.value) {
            EXPECT_EQ(SyncScalar::fromJson(json), *c.value) << c.json;
            continue;
        }
        // Only SyncDecodingError counts as the expected failure; any other exception leaves the
        // loop and fails the test. ADD_FAILURE is reached only when fromJson returned.
        try {
            SyncScalar::fromJson(json);
            ADD_FAILURE() << "read " << c.json;
        } catch (const SyncDecodingError& error) {
            if (c.error) {
                EXPECT_EQ(error.detail(), QString::fromLatin1(c.error)) << c.json;
            }
        }
    }
}

TEST_F(ShadowTest, DeletedRowGetsOneTombstone) {
    const QUuid area = addArea(*db, QStringLiteral("A"));
    const SyncTable& areas = tableOf("area");
    const auto sent = db->syncPending(areas, counter.tick());
    db->syncMarkSent(areas.collection, {idText(area)});
    exec(*db, QStringLiteral("DELETE FROM area WHERE id = ?"), sql::args(area));
    const auto gone = db->syncPending(areas, counter.tick());
    ASSERT_EQ(gone.size(), 1u);
    const SyncEntry& entry = gone.at(idText(area));
    EXPECT_TRUE(entry.fields.empty());
    ASSERT_TRUE(entry.deleted);
    // The deletion must beat each value another device may already have received, so it is
    // compared with all the stamps that were sent.
    for (const auto& [name, field] : sent.at(idText(area)).fields)
        EXPECT_GT(*entry.deleted, field.stamp) << "the tombstone is newer than every field";
    EXPECT_EQ(db->syncPending(areas, counter.tick()), gone);
    db->syncMarkSent(areas.collection, {idText(area)});
    // Once sent, the deletion is finished. The row is still missing in the next round, but that
    // may neither give an entry nor take a tick, or the same deletion would go out again and again
    // with newer stamps.
    const int calls = counter.calls;
    EXPECT_TRUE(db->syncPending(areas, counter.tick()).empty());
    EXPECT_EQ(counter.calls, calls);
}

// A meeting back in "recording" (or an import under way) is only held back, not deleted on the
// other devices; a meeting gone from the table is.
TEST_F(ShadowTest, LeavingTheFilterIsNoDeletion) {
    const QUuid held = addMeeting(*db, QStringLiteral("held"));
    const QUuid gone = addMeeting(*db, QStringLiteral("gone"));
    addSegment(*db, held, 0, QStringLiteral("Hallo"));
    // Both collections are brought to the sent state first, so whatever appears later comes from
    // the two edits below. `gone` has no segments and thus no transcript entry; the same id list
    // simply serves both.
    for (const char* collection : {"meeting", "transcript"}) {
        db->syncPending(tableOf(collection), counter.tick());
        db->syncMarkSent(QString::fromLatin1(collection), {idText(held), idText(gone)});
    }
    exec(*db, QStringLiteral("UPDATE meeting SET status = 'recording' WHERE id = ?"), sql::args(held));
    exec(*db, QStringLiteral("DELETE FROM meeting WHERE id = ?"), sql::args(gone));
    const auto meetings = db->syncPending(tableOf("meeting"), counter.tick());
    // The one entry is the deletion of `gone`. `held` is absent altogether, neither as a changed
    // row nor as a deleted one.
    EXPECT_EQ(meetings.size(), 1u);
    EXPECT_TRUE(meetings.count(idText(gone)) && meetings.at(idText(gone)).deleted);
    // The segment of `held` is still in its table, but the transcript follows the meeting's status
    // and is held back with it.
    EXPECT_TRUE(db->syncPending(tableOf("transcript"), counter.tick()).empty());
    // Looks into the shadow itself, where a deletion is kept under the name "_deleted". The
    // missing entry alone would also fit a deletion that was recorded but not returned.
    EXPECT_FALSE(shadowOf(*db, QStringLiteral("meeting")).at(idText(held)).count(QStringLiteral("_deleted")));

    exec(*db, QStringLiteral("UPDATE meeting SET status = 'finished' WHERE id = ?"), sql::args(held));
    EXPECT_FALSE(db->syncPending(tableOf("meeting"), counter.tick()).count(idText(held))) << "back as it was sent: nothing to send";
}

TEST_F(ShadowTest, TranscriptIsSortedCanonicalJson) {
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    // The later segment is inserted first, so output in order of insertion would fail the check on
    // the positions below.
    const QUuid late = addSegment(*db, meeting, 900, QStringLiteral("zwei"));
    const QUuid early = addSegment(*db, meeting, 100, QString::fromUtf8("eins \"ä\""));
    addMeeting(*db, QStringLiteral("empty"));
    addSegment(*db, addMeeting(*db, QStringLiteral("rec"), QStringLiteral("recording")), 0, QStringLiteral("x"));
    const auto rows = db->writer().read([&](sql::Connection& c) { return SyncShadow::syncRows(tableOf("transcript"), c); });
    ASSERT_EQ(rows.size(), 1u) << "no row for a meeting without segments or still recording";
    const QString text = rows.at(idText(meeting)).at(QStringLiteral("segments")).text;

    // Python re-reads and re-writes it with sorted keys: the same bytes.
    const auto result = testsupport::run(
        testsupport::python(),
        {"-c", "import sys, json\nrows = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
               "sys.stdout.buffer.write(json.dumps(rows, sort_keys=True, separators=(',', ':'), ensure_ascii=False).encode('utf-8'))\n"
               "print('\\n' + ','.join(str(len(r)) for r in rows))"},
        text.toUtf8());
    // The script prints the JSON, a line break and then the number of fields of each segment.
    // Splitting at line breaks is possible because JSON escapes those inside strings.
    const QList<QByteArray> lines = result.out.split('\n');
    EXPECT_EQ(QString::fromUtf8(lines[0]), text);
    // Two segments with 11 columns each; another synchronised column of segment changes these
    // numbers.
    EXPECT_EQ(lines[1], "11,11");
    // Ids travel as blobs, so the text holds the base64 of their 16 raw bytes and not the usual
    // uuid form.
    EXPECT_LT(text.indexOf(QString::fromLatin1(early.toRfc4122().toBase64())),
              text.indexOf(QString::fromLatin1(late.toRfc4122().toBase64())));
    // endMs leads because the keys are sorted, and 600 belongs to the segment that starts at 100.
    // The expected text stops where the random id begins.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[{\"endMs\":{\"int\":{\"_0\":600}},\"id\":{\"blob\":{\"_0\":\"")));

    db->syncPending(tableOf("transcript"), counter.tick());
    db->syncMarkSent(QStringLiteral("transcript"), {idText(meeting)});
    // A transcript is one record per meeting, so a changed flag on a single segment makes the
    // whole list due again, as one entry.
    exec(*db, QStringLiteral("UPDATE segment SET isEcho = 1 WHERE id = ?"), sql::args(late));
    EXPECT_EQ(db->syncPending(tableOf("transcript"), counter.tick()).size(), 1u);
}

TEST_F(ShadowTest, LocalOnlyColumnsNeverTravel) {
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    // Two things are needed: the columns are missing from the entry, and writing them later does
    // not make the row due again.
    const auto first = db->syncPending(tableOf("meeting"), counter.tick());
    EXPECT_FALSE(first.at(idText(meeting)).fields.count(QStringLiteral("mirrorPath")));
    EXPECT_FALSE(first.at(idText(meeting)).fields.count(QStringLiteral("audioDeletedAt")));
    db->syncMarkSent(QStringLiteral("meeting"), {idText(meeting)});
    exec(*db, QStringLiteral("UPDATE meeting SET mirrorPath = '/x', audioDeletedAt = '2026-01-01 00:00:00.000' WHERE id = ?"),
         sql::args(meeting));
    EXPECT_TRUE(db->syncPending(tableOf("meeting"), counter.tick()).empty());
}

TEST_F(ShadowTest, LocalReadsRowAndShadow) {
    const QUuid area = addArea(*db, QStringLiteral("A"));
    const SyncTable& areas = tableOf("area");
    // No collection has run yet, so there is a row but no shadow: the fields have their values and
    // empty stamps.
    auto local = db->syncLocal(areas, idText(area));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->fields.size(), 4u);
    for (const auto& [name, field] : local->fields) EXPECT_TRUE(field.stamp.isEmpty());
    EXPECT_FALSE(local->deleted);
    EXPECT_FALSE(db->syncLocal(areas, idText(area).toLower())) << "only the upper-case id finds the row";
    EXPECT_FALSE(db->syncLocal(areas, idText(QUuid::createUuid())));

    db->syncPending(areas, counter.tick());
    exec(*db, QStringLiteral("DELETE FROM area WHERE id = ?"), sql::args(area));
    // The row is gone, but no collection has noticed yet. The shadow still gives a result, with no
    // fields and no deletion, so a caller must not read missing fields as deleted. The syncPending
    // that follows is what records the deletion.
    local = db->syncLocal(areas, idText(area));
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->fields.empty());
    EXPECT_FALSE(local->deleted);
    db->syncPending(areas, counter.tick());
    EXPECT_TRUE(db->syncLocal(areas, idText(area))->deleted);
}

TEST_F(ShadowTest, LinkRecreatedComesBackEverywhere) {
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    const QUuid tag = QUuid::createUuid();
    exec(*db, QStringLiteral("INSERT INTO tag (id, name) VALUES (?, 'T')"), sql::args(tag));
    const auto link = [&] { exec(*db, QStringLiteral("INSERT INTO meetingTag (meetingId, tagId) VALUES (?, ?)"), sql::args(meeting, tag)); };
    // Empties the whole table, which here holds just the one link.
    const auto unlink = [&] { exec(*db, QStringLiteral("DELETE FROM meetingTag")); };
    const SyncTable& links = tableOf("meetingTag");
    link();
    const auto first = db->syncPending(links, counter.tick());
    // The key is taken from the first result and used for all later rounds, so the same meeting
    // and tag must give the same key when the link is made again.
    const QString id = first.begin()->first;
    db->syncMarkSent(links.collection, {id});
    unlink();
    const auto deleted = db->syncPending(links, counter.tick());
    ASSERT_TRUE(deleted.at(id).deleted);
    db->syncMarkSent(links.collection, {id});
    link();
    const auto again = db->syncPending(links, counter.tick());
    ASSERT_TRUE(again.count(id)) << "the link made again is sent again";
    for (const auto& [name, field] : again.at(id).fields)
        EXPECT_GT(field.stamp, *deleted.at(id).deleted) << "stamped after its deletion, so it is not deleted elsewhere";
}

TEST_F(ShadowTest, ObservationFollowsSyncedTablesOnly) {
    std::atomic<int> calls{0};
    // The observation lasts as long as the token. The token is declared after `calls`, which the
    // callback uses by reference, and is therefore destroyed before it.
    auto token = db->observeSyncedChanges([&] { ++calls; });
    addArea(*db, QStringLiteral("A"));
    // Checked straight after the write, so the callback must have run by the time addArea returns.
    EXPECT_EQ(calls.load(), 1);
    exec(*db, QStringLiteral("INSERT INTO setting (key, value) VALUES ('k', 'v')"));
    // This does write to the database: the new area has no stamps yet, so the collection puts them
    // into the shadow.
    db->syncPending(tableOf("area"), counter.tick());
    EXPECT_EQ(calls.load(), 1) << "settings and the shadow are not observed";
    token.reset();
    addArea(*db, QStringLiteral("B"));
    EXPECT_EQ(calls.load(), 1);
}
