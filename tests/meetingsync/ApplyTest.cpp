/*
 * Checks how AppDatabase takes in sync records, and what that leaves in the two places that hold
 * state: the collection's own table and the syncShadow rows with a hash, stamp and pending flag
 * per field. Tests write local data with plain SQL, call apply, then read back the table, the
 * shadow or the answer of syncPending, which reports what has still to be sent. A call to
 * syncMarkSent in between plays the part of a finished push. Two tests take their expected values
 * from a Python process that is given the same JSON.
 */
#include "SyncFixtures.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace storage;
using namespace syncfixtures;

namespace {

// GoogleTest builds a new fixture for each test, so neither rows nor ticks carry over from one
// test to the next.
struct ApplyTest : ::testing::Test {
    std::shared_ptr<AppDatabase> db = AppDatabase::inMemory();
    // Both apply and syncPending draw from this one counter, so local stamps within a test come
    // from a single sequence.
    CountingTick counter;

    // True means the record is dealt with, even where nothing was written, as for an id that is no
    // UUID. False means it cannot go in yet, for example because its parent row is missing. A
    // failing SQL statement comes out as an exception instead.
    bool apply(const char* collection, const QString& uuid, const SyncEntry& entry, bool isDeleted = false) {
        return db->syncApply(tableOf(collection), uuid, entry, isDeleted, counter.tick());
    }
    // Every row of the table and the collection's whole shadow, to show nothing moved.
    QString snapshot(const QString& table, const QString& collection) {
        return db->writer().read([&](sql::Connection& c) {
            QStringList out;
            c.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table), {}, [&](const sql::Row& row) {
                QStringList cells;
                // Hashing first lets blobs, nulls and text share one printable form; eight
                // characters are enough to tell a changed cell in a test.
                for (int i = 0; i < row.count(); ++i) cells << SyncScalar::from(row.value(i)).hash().left(8);
                out << cells.join(',');
            });
            // Sorted by uuid and then field, so the text does not depend on the order in which
            // shadow rows were written.
            c.query(QStringLiteral("SELECT uuid, field, hash, stamp, pending FROM syncShadow WHERE collection = ? ORDER BY 1, 2"),
                    sql::args(collection), [&](const sql::Row& row) {
                        // The call with four strings fills %1 to %4 in one pass; the chained call
                        // then takes the lowest marker left, %5, and writes the pending flag as 0
                        // or 1.
                        out << QStringLiteral("%1 %2 %3 %4 %5").arg(row.get<QString>(0), row.get<QString>(1),
                                                                    row.get<QString>(2).left(8), row.get<QString>(3))
                                   .arg(row.get<bool>(4));
                    });
            return out.join('\n');
        });
    }
};

// Gives all fields of the entry the same stamp. Stamps are padded to a fixed width, so comparing
// them as strings orders them like numbers: the default 0000000000500 lies below the 0000000000600
// and 0000000000900 used by later writes.
SyncEntry entryOf(std::initializer_list<std::pair<const char*, SyncScalar>> fields, const char* stamp = "0000000000500-0000-R") {
    SyncEntry e;
    for (const auto& [name, value] : fields) e.fields[QString::fromLatin1(name)] = SyncField{value, QString::fromLatin1(stamp)};
    return e;
}

// Ids sit in the tables as 16 raw bytes, so an id field has to travel as a blob; the same id as
// text would not match the parent row.
SyncScalar blobOf(const QUuid& id) {
    return SyncScalar::fromBlob(id.toRfc4122());
}

SyncScalar text(const char* t) {
    return SyncScalar::fromText(QString::fromUtf8(t));
}

} // namespace

// Inserts a row through apply, then updates it the same way. The column mirrorPath belongs to this
// device alone: a received value for it must neither replace the local one nor enter the shadow.
TEST_F(ApplyTest, NewRowThenUpdateKeepsLocalOnlyColumns) {
    const QUuid id = QUuid::createUuid();
    // The id field deliberately holds another UUID than the one passed to apply, so the check on
    // quote(id) below can tell which of the two was used.
    const SyncEntry created = entryOf({{"id", blobOf(QUuid::createUuid())}, {"title", text("Runde")},
                                       {"startedAt", text("2026-01-02 10:00:00.000")}, {"status", text("finished")},
                                       {"mirrorPath", text("/fremd")}});
    ASSERT_TRUE(apply("meeting", idText(id), created));
    exec(*db, QStringLiteral("UPDATE meeting SET mirrorPath = '/hier' WHERE id = ?"), sql::args(id));
    // This child row gives away an update done as delete and insert: deleting a meeting takes its
    // segments along, as DeletionsAndLinks shows.
    const QUuid child = addSegment(*db, id, 0, QStringLiteral("bleibt"));
    ASSERT_TRUE(apply("meeting", idText(id), entryOf({{"title", text("Neu")}, {"mirrorPath", text("/fremd")}}, "0000000000600-0000-R")));
    const auto row = db->writer().read([&](sql::Connection& c) {
        // SQLite's quote() writes a blob as X'…' with upper-case hex digits, hence the toUpper()
        // in the expected text.
        return c.fetchValue<QString>(QStringLiteral("SELECT title || '|' || mirrorPath || '|' || quote(id) FROM meeting"));
    });
    EXPECT_EQ(row, QStringLiteral("Neu|/hier|X'%1'").arg(QString::fromLatin1(id.toRfc4122().toHex().toUpper())))
        << "the id comes from the uuid, not from a field";
    EXPECT_TRUE(db->writer().read([&](sql::Connection& c) { return c.exists(QStringLiteral("SELECT 1 FROM segment WHERE id = ?"), sql::args(child)); }));
    const auto shadow = shadowOf(*db, QStringLiteral("meeting")).at(idText(id));
    EXPECT_FALSE(shadow.count(QStringLiteral("mirrorPath")));
    // The title is recorded with the received stamp and is not pending; otherwise the next pass
    // would send the value back to where it came from.
    EXPECT_EQ(shadow.at(QStringLiteral("title")), (SyncShadow::ShadowState{text("Neu").hash(), "0000000000600-0000-R", false}));
    // Applied values are known; only the columns the entry did not carry (filled by the schema's
    // defaults here) are new to the shadow.
    db->syncPending(tableOf("meeting"), counter.tick());
    const auto after = shadowOf(*db, QStringLiteral("meeting")).at(idText(id));
    for (const char* carried : {"title", "startedAt", "status"})
        EXPECT_FALSE(after.at(QString::fromLatin1(carried)).pending) << carried;
    EXPECT_TRUE(after.at(QStringLiteral("languages")).pending);
}

// Nothing is written, and the row and its shadow read back as they were, whenever apply refuses
// or fails.
TEST_F(ApplyTest, RefusedOrFailedLeavesEverythingAsItWas) {
    const QUuid area = addArea(*db, QStringLiteral("A"));
    const QUuid project = QUuid::createUuid();
    exec(*db, QStringLiteral("INSERT INTO project (id, areaId, name) VALUES (?, ?, 'P')"), sql::args(project, area));
    // Gives the project its shadow rows first, so the snapshot has both a table row and a shadow
    // to compare.
    db->syncPending(tableOf("project"), counter.tick());
    const QString before = snapshot(QStringLiteral("project"), QStringLiteral("project"));
    const QUuid missingArea = QUuid::createUuid();
    // The entries also carry the name X, so a record written only in part would show up in the
    // snapshot. In the second case the column name holds SQL text, which has to be turned away as
    // an unknown column before any statement is built from it.
    struct Case {
        const char* what;
        SyncEntry entry;
        bool answer;
    } cases[] = {
        {"a missing parent", entryOf({{"areaId", blobOf(missingArea)}, {"name", text("X")}}), false},
        {"a column the table lacks", entryOf({{"name", text("X")}, {"colour\"; DROP TABLE area; --", text("rot")}}), false},
        {"one unknown column among known ones", entryOf({{"NAME", text("X")}, {"bogus", text("1")}}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apply("project", idText(project), c.entry), c.answer) << c.what;
        // The snapshot is compared after each case rather than once at the end, so a failure names
        // the entry that caused it.
        EXPECT_EQ(snapshot(QStringLiteral("project"), QStringLiteral("project")), before) << c.what;
    }
    // A failing statement (NOT NULL) throws and rolls the shadow back too.
    EXPECT_THROW(apply("project", idText(QUuid::createUuid()), entryOf({{"name", text("ohne Bereich")}})), std::exception);
    // Here the row exists and the null name breaks the update, whereas the statement before fails
    // while inserting a new row without an areaId.
    EXPECT_THROW(apply("project", idText(project), entryOf({{"name", SyncScalar::null()}})), std::exception);
    // The snapshot covers the whole table and collection, so a row or shadow left behind under the
    // new random uuid would be noticed as well.
    EXPECT_EQ(snapshot(QStringLiteral("project"), QStringLiteral("project")), before);

    // Once the parent is there the same entry goes in; a null parent needs none.
    exec(*db, QStringLiteral("INSERT INTO area (id, name) VALUES (?, 'B')"), sql::args(missingArea));
    EXPECT_TRUE(apply("project", idText(project), cases[0].entry));
    EXPECT_TRUE(apply("meeting", idText(QUuid::createUuid()),
                      entryOf({{"areaId", SyncScalar::null()}, {"startedAt", text("2026-01-01 00:00:00.000")}, {"status", text("finished")}})));
    // An id that is no UUID can never be written: dealt with, nothing written.
    EXPECT_TRUE(apply("project", QStringLiteral("not-a-uuid"), entryOf({{"name", text("X")}})));
}

// A transcript record is filed under its meeting's id, and its one field, segments, holds a JSON
// list of segment rows. Apply has three outcomes here: false when the speaker, the meeting or a
// column is missing, true with nothing changed when the list cannot be read, and true with the
// meeting's segments replaced.
TEST_F(ApplyTest, TranscriptReplacesSegmentsOrRefuses) {
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    addSegment(*db, meeting, 0, QStringLiteral("alt"));
    const QUuid speaker = QUuid::createUuid();
    const QUuid s1 = QUuid::createUuid(), s2 = QUuid::createUuid();
    // Builds one segment as a JSON object keyed by column name, with each value in the tagged form
    // that appendJson writes. Without a speaker the member is still there, but as a null.
    const auto segment = [&](const QUuid& id, qint64 start, const char* words, std::optional<QUuid> who) {
        QByteArray json = "{";
        SyncValues v = {{"id", blobOf(id)}, {"meetingId", blobOf(meeting)}, {"trackKind", text("system")},
                        {"startMs", SyncScalar::fromInt(start)}, {"endMs", SyncScalar::fromInt(start + 10)},
                        {"text", text(words)}, {"source", text("batch")},
                        {"speakerId", who ? blobOf(*who) : SyncScalar::null()}};
        bool first = true;
        for (const auto& [name, value] : v) {
            if (!first) json += ',';
            first = false;
            appendJsonString(json, name);
            json += ':';
            value.appendJson(json);
        }
        return json + "}";
    };
    // The segment starting at 50 stands before the one starting at 10, so list order and time
    // order differ; the later read by rowid must give zwei, eins. Only the first of them names a
    // speaker, yet its absence has to hold back the whole list.
    const QString list = QString::fromUtf8("[" + segment(s2, 50, "zwei", speaker) + "," + segment(s1, 10, "eins", {}) + "]");
    const SyncEntry entry = entryOf({{"segments", SyncScalar::fromText(list)}});
    // Table and collection have different names here: the rows live in segment, their shadow under
    // transcript.
    const QString before = snapshot(QStringLiteral("segment"), QStringLiteral("transcript"));
    EXPECT_FALSE(apply("transcript", idText(meeting), entry)) << "the speaker is missing";
    EXPECT_EQ(snapshot(QStringLiteral("segment"), QStringLiteral("transcript")), before);
    // Only the record's uuid is unknown now; the segments inside still name a meeting that exists.
    EXPECT_FALSE(apply("transcript", idText(QUuid::createUuid()), entry)) << "the meeting is missing";

    // These are text that is no JSON, a list element that is no object, and a value with two type
    // tags at once. The answer is true because waiting would not make them readable, and the
    // segments already there must stay.
    for (const char* bad : {"not json", "[1]", R"([{"text":{"int":{"_0":1},"text":{"_0":"a"}}}])"}) {
        EXPECT_TRUE(apply("transcript", idText(meeting), entryOf({{"segments", text(bad)}}))) << bad;
        EXPECT_EQ(snapshot(QStringLiteral("segment"), QStringLiteral("transcript")), before) << bad;
    }
    // This list is well formed, so it is not written off like the unreadable ones: the unknown
    // column makes the answer false.
    EXPECT_FALSE(apply("transcript", idText(meeting), entryOf({{"segments", text(R"([{"colour":{"null":{}}}])")}})))
        << "a column the segment table lacks parks the record";

    exec(*db, QStringLiteral("INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (?, ?, 'system', 'S1')"),
         sql::args(speaker, meeting));
    // The very entry refused above goes in once the speaker exists. The old segment disappears,
    // since the list replaces the meeting's segments instead of adding to them.
    ASSERT_TRUE(apply("transcript", idText(meeting), entry));
    const auto texts = db->writer().read([&](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral("SELECT text FROM segment WHERE meetingId = ? ORDER BY rowid"), sql::args(meeting));
    });
    EXPECT_EQ(texts, QStringList({"zwei", "eins"})) << "list order";
    // Deleting the transcript record counts as dealt with but removes no rows: the count of 2
    // below is that of the list just applied. Segments go when their meeting is deleted.
    EXPECT_TRUE(apply("transcript", idText(meeting), SyncEntry{{}, QStringLiteral("9")}, true));
    EXPECT_EQ(db->writer().read([&](sql::Connection& c) { return c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM segment")); }), 2);
}

// Covers two kinds of deletion: a link between a meeting and a tag, whose record id is worked out
// from its two key fields, and a meeting that takes its segments with it.
TEST_F(ApplyTest, DeletionsAndLinks) {
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    const QUuid tag = QUuid::createUuid();
    exec(*db, QStringLiteral("INSERT INTO tag (id, name) VALUES (?, 'T')"), sql::args(tag));
    const SyncTable& links = tableOf("meetingTag");
    const SyncEntry link = entryOf({{"meetingId", blobOf(meeting)}, {"tagId", blobOf(tag)}});
    // The link's uuid is computed from both linked ids, so it takes the same two values as the
    // record's fields; another pair here would file the link under an id that does not fit it.
    const QString id = links.linkUUID({{"meetingId", blobOf(meeting)}, {"tagId", blobOf(tag)}});
    ASSERT_TRUE(apply("meetingTag", id, link));
    ASSERT_TRUE(apply("meetingTag", id, link)) << "DO NOTHING on an existing link";
    // Two shadow fields, meetingId and tagId; applying the same link a second time must not add
    // more.
    EXPECT_EQ(shadowOf(*db, QStringLiteral("meetingTag")).at(id).size(), 2u);
    SyncEntry gone = link;
    gone.deleted = QStringLiteral("0000000000900-0000-R");
    ASSERT_TRUE(apply("meetingTag", id, gone, true));
    EXPECT_FALSE(db->writer().read([&](sql::Connection& c) { return c.exists(QStringLiteral("SELECT 1 FROM meetingTag")); }));

    addSegment(*db, meeting, 0, QStringLiteral("x"));
    // A deletion can come without any fields: the uuid and the deletion stamp are enough for a
    // meeting.
    ASSERT_TRUE(apply("meeting", idText(meeting), SyncEntry{{}, QStringLiteral("0000000000900-0000-R")}, true));
    EXPECT_FALSE(db->writer().read([&](sql::Connection& c) { return c.exists(QStringLiteral("SELECT 1 FROM segment")); }));
    // The shadow records the deletion under the field name _deleted with the stamp as received.
    // The next syncPending must therefore not take the missing row for a deletion made on this
    // device.
    EXPECT_EQ(shadowOf(*db, QStringLiteral("meeting")).at(idText(meeting)).at(QStringLiteral("_deleted")).stamp,
              QStringLiteral("0000000000900-0000-R"));
    EXPECT_TRUE(db->syncPending(tableOf("meeting"), counter.tick()).empty()) << "no tombstone sent back";
}

// A field edited here after the pass collected the table is not overwritten by the merged
// record: it stays, stamped above the incoming write, and waits to be sent.
TEST_F(ApplyTest, EditAfterCollectionSurvivesApply) {
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    db->syncPending(tableOf("meeting"), counter.tick()); // the pass collects and pushes
    db->syncMarkSent(QStringLiteral("meeting"), {idText(meeting)});
    // No pass has seen this edit, so the shadow still describes the title as it was sent, and only
    // the row itself holds the new text.
    exec(*db, QStringLiteral("UPDATE meeting SET title = 'meine' WHERE id = ?"), sql::args(meeting)); // the user edits
    const QString incoming = QStringLiteral("0000000009000-0000-R");
    ASSERT_TRUE(apply("meeting", idText(meeting), entryOf({{"title", text("fremd")}, {"notes", text("n")}}, "0000000009000-0000-R")));
    const auto row = db->writer().read([&](sql::Connection& c) {
        return c.fetchValue<QString>(QStringLiteral("SELECT title || '|' || notes FROM meeting"));
    });
    // The decision falls per field, not per record: the edited title stays, while notes, untouched
    // here, takes the received value.
    EXPECT_EQ(row, QStringLiteral("meine|n"));
    const auto pending = db->syncPending(tableOf("meeting"), counter.tick());
    ASSERT_TRUE(pending.count(idText(meeting)));
    // The record to be sent holds more than the edit: notes goes along with it, under its received
    // value and stamp rather than a new one.
    const SyncEntry& out = pending.at(idText(meeting));
    EXPECT_EQ(out.fields.at(QStringLiteral("title")).value, text("meine"));
    EXPECT_EQ(out.fields.at(QStringLiteral("notes")), (SyncField{text("n"), incoming})) << "the applied field as received";
    // The new stamp has to lie above the incoming one, or the title fremd would win again when the
    // two records are merged.
    EXPECT_GT(out.fields.at(QStringLiteral("title")).stamp, incoming);
}

// Moves the contact that stands for the user to another id. The rows in participant and
// contactArea that point at it have to follow, and the next pass must send the old id as deleted
// and the new one as present.
TEST_F(ApplyTest, AdoptSelfContactId) {
    const Contact self = db->saveSelfContact(QStringLiteral("Ich"));
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    const QUuid area = addArea(*db, QStringLiteral("A"));
    exec(*db, QStringLiteral("INSERT INTO participant (meetingId, contactId, source) VALUES (?, ?, 'manual')"), sql::args(meeting, self.id));
    exec(*db, QStringLiteral("INSERT INTO contactArea (contactId, areaId) VALUES (?, ?)"), sql::args(self.id, area));
    db->syncPending(tableOf("contact"), counter.tick());
    const auto shadowBefore = shadowOf(*db, QStringLiteral("contact"));
    // Adopting the id the contact already has comes first, so the real change after it also shows
    // that this call did no harm.
    db->adoptSelfContactId(self.id);
    const QUuid account = meetingsync::MeetingSync::selfContactId(QStringLiteral("lic-1"));
    db->adoptSelfContactId(account);
    EXPECT_EQ(db->selfContact()->id, account);
    const auto counts = db->writer().read([&](sql::Connection& c) {
        // The marker ?1 stands in both subqueries and is bound once. The two counts are joined as
        // text, so the expected 11 means one participant and one contactArea row, not eleven.
        return c.fetchValue<QString>(QStringLiteral("SELECT (SELECT count(*) FROM participant WHERE contactId = ?1) || (SELECT count(*) FROM contactArea WHERE contactId = ?1)"),
                                     sql::args(account));
    });
    EXPECT_EQ(counts, QStringLiteral("11"));
    // Adopting leaves the shadow alone on purpose of the next pass: syncPending can then still
    // find the old id there without a row, and the new id as a row without a shadow.
    EXPECT_EQ(shadowOf(*db, QStringLiteral("contact")), shadowBefore);
    const auto pending = db->syncPending(tableOf("contact"), counter.tick());
    EXPECT_TRUE(pending.at(idText(self.id)).deleted);
    EXPECT_FALSE(pending.at(idText(account)).deleted);
}

// Text that loses a merge is kept rather than dropped: notes are appended to the meeting's own
// under a separator line, summaries are stored as rows in summaryVersion.
TEST_F(ApplyTest, LosingNotesAndSummaries) {
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    exec(*db, QStringLiteral("UPDATE meeting SET notes = 'mein Text' WHERE id = ?"), sql::args(meeting));
    db->appendLosingNotes(QStringLiteral("  \n dein Text \n"), meeting);
    // Repeats the text that the call before added after trimming, so nothing may be appended. The
    // blank text and the unknown meeting that follow must be passed over too, without an
    // exception.
    db->appendLosingNotes(QStringLiteral("dein Text"), meeting);
    db->appendLosingNotes(QStringLiteral(" \n "), meeting);
    db->appendLosingNotes(QStringLiteral("x"), QUuid::createUuid());
    const QString notes = *db->writer().read([&](sql::Connection& c) { return c.fetchValue<QString>(QStringLiteral("SELECT notes FROM meeting")); });
    // The escapes are the UTF-8 bytes of a dash (three each) and of ä (two). The size checked next
    // counts bytes, so the separator's 38 characters come to 43.
    const QByteArray separator = "\n\n\xe2\x80\x94 Fassung von einem anderen Ger\xc3\xa4t \xe2\x80\x94\n";
    EXPECT_EQ(separator.size(), 43);
    EXPECT_EQ(notes.toUtf8(), "mein Text" + separator + "dein Text");

    db->keepLosingSummary(QStringLiteral("# A"), meeting);
    // Summaries are not compared with those already kept: the same text twice gives two rows,
    // hence the 2 below. An unknown meeting throws here, unlike with the notes.
    db->keepLosingSummary(QStringLiteral("# A"), meeting);
    db->keepLosingSummary(QString(), meeting);
    EXPECT_THROW(db->keepLosingSummary(QStringLiteral("# B"), QUuid::createUuid()), std::exception);
    // A kept summary is stored with wasEdited 0; a row marked as edited would be left out of this
    // count.
    EXPECT_EQ(db->writer().read([&](sql::Connection& c) {
                  return c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM summaryVersion WHERE wasEdited = 0 AND markdown = '# A'"));
              }),
              2);
}

// The engine applies the merged record; where our own waiting edit won, it has still to be sent.
TEST_F(ApplyTest, AWaitingLocalEditThatWinsTheMergeStaysWaiting) {
    const QUuid id = addMeeting(*db, QStringLiteral("Hier geändert"));
    const QString uuid = idText(id);
    const auto first = db->syncPending(tableOf("meeting"), counter.tick()); // the service refused it: not sent
    const QString ours = first.at(uuid).fields.at(QStringLiteral("title")).stamp;
    // Stands for the result of a merge: our own fields with the stamps they already have, plus
    // notes from the other side with a much lower stamp.
    SyncEntry merged = first.at(uuid);
    merged.fields[QStringLiteral("notes")] = SyncField{text("von dort"), QStringLiteral("0000000000001-0000-R")};
    ASSERT_TRUE(apply("meeting", uuid, merged));
    const auto again = db->syncPending(tableOf("meeting"), counter.tick());
    ASSERT_TRUE(again.count(uuid)) << "the won edit was dropped";
    EXPECT_EQ(again.at(uuid).fields.at(QStringLiteral("title")).value, text("Hier geändert"));
    // The edit was stamped by the first pass and keeps that stamp. A new one on each try would
    // make it look more recent than edits made after it elsewhere.
    EXPECT_EQ(again.at(uuid).fields.at(QStringLiteral("title")).stamp, ours);

    // Likewise our waiting deletion.
    db->syncMarkSent(QStringLiteral("meeting"), {uuid});
    // With everything marked as sent just before, the deletion is the one change still waiting.
    exec(*db, QStringLiteral("DELETE FROM meeting WHERE id = ?"), sql::args(id));
    const SyncEntry deletion = db->syncPending(tableOf("meeting"), counter.tick()).at(uuid);
    ASSERT_TRUE(deletion.deleted);
    // The row is already gone, so apply has nothing left to delete. It must still answer true and
    // must not mark our deletion as sent.
    ASSERT_TRUE(apply("meeting", uuid, deletion, true));
    const auto afterDeletion = db->syncPending(tableOf("meeting"), counter.tick());
    ASSERT_TRUE(afterDeletion.count(uuid));
    EXPECT_EQ(afterDeletion.at(uuid).deleted, deletion.deleted);
}

// Two records with one stamp merge to the local value; when that value is a local edit no pass has
// stamped yet (losing notes kept by an earlier apply in the same pass), it must get its own stamp.
TEST_F(ApplyTest, ALocalValueKeptByAnEqualStampIsStampedAndSent) {
    const QUuid id = QUuid::createUuid();
    const QString uuid = idText(id);
    const char* remote = "0000000000500-0000-R";
    ASSERT_TRUE(apply("meeting", uuid,
                      entryOf({{"title", text("Runde")}, {"startedAt", text("2026-01-02 10:00:00.000")},
                               {"status", text("finished")}, {"notes", text("Notiz von dort")}},
                              remote)));
    db->syncPending(tableOf("meeting"), counter.tick());
    db->syncMarkSent(QStringLiteral("meeting"), {uuid});
    // The shadow still holds the hash of the received text under the remote stamp, while the row
    // now holds a longer one: a local edit that carries a foreign stamp.
    exec(*db, QStringLiteral("UPDATE meeting SET notes = 'Notiz von dort — und von hier' WHERE id = ?"), sql::args(id));
    // The merge of the local record (current value, recorded stamp) with the same remote record.
    ASSERT_TRUE(apply("meeting", uuid, entryOf({{"notes", text("Notiz von dort — und von hier")}}, remote)));
    const auto pending = db->syncPending(tableOf("meeting"), counter.tick());
    ASSERT_TRUE(pending.count(uuid)) << "the local edit is never sent";
    const SyncField notes = pending.at(uuid).fields.at(QStringLiteral("notes"));
    EXPECT_EQ(notes.value, text("Notiz von dort — und von hier"));
    // Sent under the old stamp, the edit would tie with the remote record, and on a tie each side
    // keeps its own text. A higher stamp settles it.
    EXPECT_GT(notes.stamp, QString::fromLatin1(remote));
}

// A received transcript is read as Python's json module reads it: the compact form this library
// writes and every other spelling of the same JSON (white space, escapes, members in any order,
// surrogate pairs written out, big and fractional numbers) give the same segments.
TEST_F(ApplyTest, ATranscriptReadsAsPythonsJsonReadsIt) {
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    // The meeting's id is read back and written in the library's own JSON form, so the segments
    // below name a parent that exists.
    QByteArray meetingJson;
    db->writer().read([&](sql::Connection& c) {
        c.query(QStringLiteral("SELECT id FROM meeting"), {}, [&](const sql::Row& row) { SyncScalar::from(row.value(0)).appendJson(meetingJson); });
    });
    // The number is passed as text and lands unquoted in both endMs and startMs, so the reader
    // gets spellings such as -0 and 1.5e3 as they stand. Ids are short texts instead of blobs,
    // which lets them be compared as plain JSON. Further members go in before the closing brace
    // and bring their own comma.
    const auto seg = [&](const char* id, const char* start, const char* words, const char* extra = "") {
        return QStringLiteral(R"({"endMs":{"int":{"_0":%2}},"id":{"text":{"_0":"%1"}},"meetingId":%4,"source":{"text":{"_0":"live"}},)"
                              R"("startMs":{"int":{"_0":%2}},"text":{"text":{"_0":"%3"}},"trackKind":{"text":{"_0":"system"}}%5})")
            .arg(QLatin1String(id), QLatin1String(start), QString::fromUtf8(words), QString::fromUtf8(meetingJson), QString::fromUtf8(extra));
    };
    const QStringList cases = {
        "[]",
        "[" + seg("a", "0", "Guten Morgen") + "," + seg("b", "1000", "Grüße aus Köln 😀") + "]",
        "[" + seg("a", "0", R"(Zitat \"x\" \\ \/ \n\t\r\b\f \u00e4\u20ac\u0001)") + "]",
        "[" + seg("a", "0", R"(\ud83d\ude00 Paar)") + "]",
        "[" + seg("a", "-0", "minus null") + "," + seg("b", "123456789012345", "gross") + "," + seg("c", "1.5e3", "Bruch") + "]",
        "[" + seg("a", "0", "mit Sprecherlos", R"(,"speakerId":{"null":{}})") + "," + seg("b", "5", "ohne Feld") + "]",
        "[" + seg("a", "0", "eins").replace(",", " ,\n ") + "]",
        QStringLiteral(R"([{"trackKind":{"text":{"_0":"mic"}},"text":{"text":{"_0":"verdreht"}},"startMs":{"int":{"_0":3}},)"
                       R"("source":{"text":{"_0":"batch"}},"meetingId":%1,"id":{"text":{"_0":"z"}},"endMs":{"int":{"_0":4}}}])")
            .arg(QString::fromUtf8(meetingJson)),
    };
    // Unwraps each tagged value: {"int":{"_0":5}} gives 5. A null, which has no _0, and a member
    // that is absent both give None. The order of the names has to match the columns of the SELECT
    // further down.
    const char* oracle = R"py(
import json, sys
out = []
for text in json.load(sys.stdin):
    rows = []
    for s in json.loads(text):
        value = lambda name: next(iter(s[name].values())).get("_0") if name in s else None
        rows.append([value("id"), value("trackKind"), value("startMs"), value("endMs"), value("text"), value("source"), value("speakerId")])
    out.append(rows)
print(json.dumps(out))
)py";
    // The cases are packed into one JSON array of strings, so Python decodes twice: first the
    // array, then each transcript as written above.
    const auto expected = testsupport::run(testsupport::python(), {"-c", QString::fromLatin1(oracle)},
                                           QJsonDocument(QJsonArray::fromStringList(cases)).toJson());
    const QJsonArray wanted = QJsonDocument::fromJson(expected.out).array();
    // If Python fails, its output parses to an empty array; the size check stops here and shows
    // its error text.
    ASSERT_EQ(wanted.size(), cases.size()) << expected.err.toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Clears the table so that rows of an earlier case cannot pass for those of this one,
        // above all where the list is empty.
        exec(*db, QStringLiteral("DELETE FROM segment"));
        EXPECT_TRUE(apply("transcript", idText(meeting), entryOf({{"segments", SyncScalar::fromText(cases[i])}}))) << i;
        const QJsonArray got = db->writer().read([&](sql::Connection& c) {
            QJsonArray rows;
            c.query(QStringLiteral("SELECT id, trackKind, startMs, endMs, text, source, speakerId FROM segment ORDER BY rowid"), {},
                    [&](const sql::Row& row) {
                        QJsonArray cells;
                        for (int k = 0; k < row.count(); ++k) {
                            const sql::Value v = row.value(k);
                            const SyncScalar s = SyncScalar::from(v);
                            // A kind not named here, such as a blob, turns into a JSON null and so
                            // matches only a None from Python.
                            cells.append(s.kind == SyncScalar::Kind::integer ? QJsonValue(s.integer)
                                         : s.kind == SyncScalar::Kind::real  ? QJsonValue(s.real)
                                         : s.kind == SyncScalar::Kind::text  ? QJsonValue(s.text)
                                                                             : QJsonValue());
                        }
                        rows.append(cells);
                    });
            return rows;
        });
        EXPECT_EQ(got, wanted[i].toArray()) << i << ": " << cases[i].toStdString();
    }
}

// The shadow of a received transcript holds the SHA-256 of what arrived, as hashlib computes it,
// for short transcripts and for long ones (whose hash is computed while their segments are written).
TEST_F(ApplyTest, AReceivedTranscriptIsKnownByTheHashOfWhatArrived) {
    const QUuid meetings[] = {addMeeting(*db, QStringLiteral("kurz")), addMeeting(*db, QStringLiteral("lang"))};
    // Numbers the segments by index: segment 3 has 3000 as its start, its end and in its text.
    // Quotes, a backslash and umlauts are included because escaping and encoding both affect the
    // hash.
    const auto transcript = [&](const QUuid& meeting, int segments) {
        QByteArray meetingJson;
        blobOf(meeting).appendJson(meetingJson);
        QStringList rows;
        for (int i = 0; i < segments; ++i)
            rows << QStringLiteral(R"({"endMs":{"int":{"_0":%1}},"id":{"blob":{"_0":"%2"}},"meetingId":%3,)"
                                   R"("source":{"text":{"_0":"live"}},"startMs":{"int":{"_0":%1}},)"
                                   R"("text":{"text":{"_0":"Satz %1: \"Grüße\" aus Köln \\ weiter"}},"trackKind":{"text":{"_0":"system"}}})")
                        .arg(QString::number(i * 1000), QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64()),
                             QString::fromUtf8(meetingJson));
        return QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    // Two segments stay far below the length checked next, 400 go beyond it, so both ways of
    // hashing are used.
    const QStringList cases = {transcript(meetings[0], 2), transcript(meetings[1], 400)};
    // 64 << 10 is 65536, counted in UTF-16 units as QString does.
    ASSERT_GT(cases.last().size(), 64 << 10) << "long enough to be hashed beside the writes";
    const char* oracle = R"py(
import hashlib, json, sys
for text in json.load(sys.stdin):
    form = json.dumps({"text": {"_0": text}}, separators=(",", ":"), ensure_ascii=False)
    print(hashlib.sha256(form.encode("utf-8")).hexdigest())
)py";
    const auto result = testsupport::run(testsupport::python(), {"-c", QString::fromLatin1(oracle)},
                                         QJsonDocument(QJsonArray::fromStringList(cases)).toJson());
    // One digest per line; the empty part after the last line break is dropped, or the size check
    // would be off by one.
    const QStringList expected = QString::fromLatin1(result.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), cases.size()) << result.err.toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QUuid& meeting = meetings[i];
        ASSERT_TRUE(apply("transcript", idText(meeting), entryOf({{"segments", SyncScalar::fromText(cases[i])}}))) << i;
        const auto hash = db->writer().read([&](sql::Connection& c) {
            return c.fetchValue<QString>(QStringLiteral("SELECT hash FROM syncShadow WHERE collection = 'transcript' AND uuid = ? "
                                                        "AND field = 'segments'"),
                                         sql::args(idText(meeting)));
        });
        // A shadow row that is missing becomes an empty string and shows up as a mismatch instead
        // of ending the test run.
        EXPECT_EQ(hash.value_or(QString()), expected[i]) << i;
        // The right hash alone does not show that the rows went in, so the meeting's segments are
        // counted too.
        EXPECT_EQ(db->writer().read([&](sql::Connection& c) {
                      return c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM segment WHERE meetingId = ?"), sql::args(meeting));
                  }),
                  i == 0 ? 2 : 400);
    }
}
