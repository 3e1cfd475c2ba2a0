#include "MeetingSync/TableStore.h"
#include "Sync/HLC.h"
#include "Sync/StableUUID.h"
#include "SyncFixtures.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace meetingsync;
using namespace storage;
using namespace syncfixtures;
using syncing::JSONValue;
using syncing::LWWRecord;

TEST(MeetingSyncTables, StoresInListOrder) {
    auto db = AppDatabase::inMemory();
    CountingTick counter;
    const auto all = MeetingSync::stores(db, counter.tick(), true);
    const auto some = MeetingSync::stores(db, counter.tick(), false);
    ASSERT_EQ(all.size(), 16u);
    ASSERT_EQ(some.size(), 15u);
    for (const auto& store : some) EXPECT_NE(store->collection(), QStringLiteral("attachment"));
    const QStringList expected = {"area", "tag", "template", "project", "contact", "meeting", "meetingTag", "participant",
                                  "contactProject", "contactArea", "attachment", "speaker", "transcript", "task",
                                  "decision", "dismissedTask"};
    const std::vector<qint64> levels = {0, 0, 0, 1, 1, 2, 3, 3, 2, 2, 3, 3, 4, 5, 5, 5};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->collection(), expected[int(i)]);
        EXPECT_EQ(all[i]->order(), levels[i]);
        EXPECT_EQ(all[i]->schema(), 1);
    }
    // Every parent has a lower level than the table pointing to it.
    std::map<QString, qint64> levelOf;
    for (const auto& entry : MeetingSync::tables()) levelOf[entry.table.table] = entry.order;
    for (const auto& entry : MeetingSync::tables())
        for (const auto& [column, parent] : entry.table.parents) EXPECT_LT(levelOf.at(parent), entry.order) << column.toStdString();
}

TEST(MeetingSyncTables, LinkIdsAgreeAcrossStorageForms) {
    const QUuid meeting = QUuid::createUuid(), tag = QUuid::createUuid();
    const auto uuid = MeetingSync::linkUUID(QStringLiteral("meetingTag"), QStringLiteral("meetingId"), QStringLiteral("tagId"));
    const QString fromBlobs = uuid({{"meetingId", SyncScalar::fromBlob(meeting.toRfc4122())}, {"tagId", SyncScalar::fromBlob(tag.toRfc4122())}});
    const QString fromText = uuid({{"meetingId", SyncScalar::fromText(meeting.toString(QUuid::WithoutBraces))},
                                   {"tagId", SyncScalar::fromBlob(tag.toRfc4122())}});
    EXPECT_EQ(fromBlobs, fromText);
    EXPECT_EQ(fromBlobs, idText(syncing::StableUUID::make({"meetingTag", idText(meeting), idText(tag)})));
    EXPECT_EQ(uuid({{"meetingId", SyncScalar::null()}}), idText(syncing::StableUUID::make({"meetingTag", "", ""})));

    struct Case {
        std::optional<SyncScalar> value;
        const char* text;
    } cases[] = {{SyncScalar::fromInt(-12), "-12"},
                 {SyncScalar::fromReal(0.1), "0.1"},
                 {SyncScalar::fromText(QStringLiteral("kein uuid")), "kein uuid"},
                 {SyncScalar::fromBlob(QByteArray(15, 'x')), ""},
                 {SyncScalar::null(), ""},
                 {std::nullopt, ""}};
    for (const Case& c : cases) EXPECT_EQ(MeetingSync::text(c.value), QString::fromUtf8(c.text));
    EXPECT_EQ(MeetingSync::selfContactId(QStringLiteral("L")), syncing::StableUUID::make({"self", "L"}));
}

TEST(TableStoreConversion, BothWays) {
    struct Case {
        JSONValue in;
        SyncScalar out;
    };
    const std::vector<Case> cases = {
        {JSONValue::fromNumber(3.0), SyncScalar::fromInt(3)},
        {JSONValue::fromNumber(3.5), SyncScalar::fromReal(3.5)},
        {JSONValue::fromNumber(9007199254740992.0), SyncScalar::fromReal(9007199254740992.0)},
        {JSONValue::fromNumber(-9007199254740991.0), SyncScalar::fromInt(-9007199254740991)},
        {JSONValue::fromBool(true), SyncScalar::fromInt(1)},
        {JSONValue::fromString(QStringLiteral("t")), SyncScalar::fromText(QStringLiteral("t"))},
        {JSONValue::fromObject({{"b64", JSONValue::fromString("AAE=")}}), SyncScalar::fromBlob(QByteArray("\0\1", 2))},
        {JSONValue::fromObject({{"b64", JSONValue::fromNumber(5)}}), SyncScalar::null()},
        {JSONValue::fromObject({{"b64", JSONValue::fromString("A*==")}}), SyncScalar::null()},
        {JSONValue::fromObject({{"x", JSONValue::fromString("AAE=")}}), SyncScalar::null()},
        {JSONValue::fromObject({}), SyncScalar::null()},
        {JSONValue::fromArray({}), SyncScalar::null()},
        {JSONValue(), SyncScalar::null()},
    };
    for (const Case& c : cases) {
        LWWRecord r;
        r.set(QStringLiteral("f"), c.in, QStringLiteral("7"));
        const SyncEntry e = TableStore::entry(r);
        EXPECT_EQ(e.fields.at(QStringLiteral("f")), (SyncField{c.out, QStringLiteral("7")}));
    }
    const QByteArray bytes("\x00\xff\x10 binary", 10);
    SyncEntry e;
    e.fields[QStringLiteral("b")] = SyncField{SyncScalar::fromBlob(bytes), QStringLiteral("1")};
    e.fields[QStringLiteral("i")] = SyncField{SyncScalar::fromInt(42), QStringLiteral("2")};
    e.deleted = QStringLiteral("3");
    const LWWRecord r = TableStore::record(e);
    EXPECT_FALSE(r.collection || r.uuid || r.schema);
    EXPECT_EQ(r.fields.at(QStringLiteral("i")).v, JSONValue::fromNumber(42));
    EXPECT_EQ(TableStore::entry(LWWRecord::fromJson(r.toJson())), e) << "a blob comes back as the same bytes";
}

// The losing notes and summary are written in the apply's own transaction: when the apply
// fails, neither the row nor the losers are stored.
TEST(TableStoreApply, LosersGoWithTheApply) {
    auto db = AppDatabase::inMemory();
    CountingTick counter;
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    TableStore store(db, tableOf("meeting"), 2, counter.tick());
    LWWRecord merged;
    merged.set(QStringLiteral("notes"), JSONValue::fromString(QStringLiteral("gewonnen")), QStringLiteral("9"));
    LWWRecord::Fields losers = {{"notes", {JSONValue::fromString(QStringLiteral("verloren")), "8"}},
                                {"summaryMarkdown", {JSONValue::fromString(QStringLiteral("# alt")), "8"}},
                                {"title", {JSONValue::fromString(QStringLiteral("nie")), "8"}}};
    ASSERT_TRUE(store.apply(idText(meeting), merged, losers));
    const auto read = [&] {
        return db->writer().read([&](sql::Connection& c) {
            return c.fetchValue<QString>(QStringLiteral("SELECT notes || '|' || (SELECT group_concat(markdown) FROM summaryVersion) FROM meeting"));
        });
    };
    EXPECT_EQ(read(), QString::fromUtf8("gewonnen\n\n\xe2\x80\x94 Fassung von einem anderen Ger\xc3\xa4t \xe2\x80\x94\nverloren|# alt"));

    // A number as the losing notes is not kept; other collections never look at losers.
    losers = {{"notes", {JSONValue::fromNumber(1), "8"}}};
    ASSERT_TRUE(store.apply(idText(meeting), merged, losers));

    // A refused apply keeps nothing.
    LWWRecord bad;
    bad.set(QStringLiteral("projectId"), JSONValue::fromObject({{"b64", JSONValue::fromString(QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64()))}}), "9");
    const auto before = read();
    EXPECT_FALSE(store.apply(idText(meeting), bad, {{"summaryMarkdown", {JSONValue::fromString(QStringLiteral("# neu")), "1"}}}));
    EXPECT_EQ(read(), before);
}

TEST(TableStoreApply, FailuresReadAsNothing) {
    auto db = AppDatabase::inMemory();
    CountingTick counter;
    SyncTable broken = tableOf("area");
    broken.table = QStringLiteral("noSuchTable");
    TableStore store(db, broken, 0, counter.tick());
    EXPECT_TRUE(store.pendingChanges().empty());
    EXPECT_FALSE(store.localRecord(idText(QUuid::createUuid())));
    LWWRecord r;
    r.set(QStringLiteral("name"), JSONValue::fromString(QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_FALSE(store.apply(idText(QUuid::createUuid()), r, {}));
    store.markSent({QStringLiteral("x")});
}

// After a restart, or behind a device whose clock runs ahead, an edit must still be stamped
// above the write it replaces, or the newer edit would lose everywhere.
TEST(MeetingSyncClock, EditsWinOverTheWritesTheyReplace) {
    auto db = AppDatabase::inMemory();
    const QUuid meeting = addMeeting(*db, QStringLiteral("m"));
    auto clock = MeetingSync::makeClock(*db, QStringLiteral("HERE"));
    const SyncTick tick = MeetingSync::tickFrom(clock);
    db->syncPending(tableOf("meeting"), tick);
    db->syncMarkSent(QStringLiteral("meeting"), {idText(meeting)});

    // Another device, its clock an hour ahead, renamed the meeting.
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3'600'000;
    const QString remote = syncing::HLC::format(ahead, 0, QStringLiteral("THERE"));
    SyncEntry entry;
    entry.fields[QStringLiteral("title")] = SyncField{SyncScalar::fromText(QStringLiteral("dort")), remote};
    ASSERT_TRUE(db->syncApply(tableOf("meeting"), idText(meeting), entry, false, tick));

    // Restarted: a new clock over the same library starts above every stamp it holds.
    auto restarted = MeetingSync::makeClock(*db, QStringLiteral("AGAIN"));
    EXPECT_TRUE(syncing::HLC::less(remote, restarted->tick(QDateTime::currentMSecsSinceEpoch())));

    // A fresh clock that has not seen the remote stamp still stamps the edit above it.
    auto fresh = std::make_shared<syncing::SyncClock>(QStringLiteral("FRESH"));
    exec(*db, QStringLiteral("UPDATE meeting SET title = 'hier' WHERE id = ?"), sql::args(meeting));
    const auto pending = db->syncPending(tableOf("meeting"), MeetingSync::tickFrom(fresh));
    const QString stamp = pending.at(idText(meeting)).fields.at(QStringLiteral("title")).stamp;
    EXPECT_TRUE(syncing::HLC::less(remote, stamp)) << stamp.toStdString();
}

// A link row is found by its id without reading the whole table for each id, and gives what
// reading the whole table gives; a link added after the first look is found too, and one that no
// pass collected reads as nothing (its fields carry no stamps and lose every merge).
TEST(TableStoreLinks, LocalRecordsAgreeWithAWholeTableRead) {
    auto db = AppDatabase::inMemory();
    CountingTick counter;
    const SyncTable& links = tableOf("meetingTag");
    TableStore store(db, links, 3, counter.tick());
    const QUuid meeting = addMeeting(*db, QStringLiteral("Planung"));
    QList<QUuid> tags;
    for (int i = 0; i < 3; ++i) {
        tags << QUuid::createUuid();
        exec(*db, QStringLiteral("INSERT INTO tag (id, name) VALUES (?, ?)"), sql::args(tags.last(), QString::number(i)));
    }
    const auto link = [&](const QUuid& tag) {
        exec(*db, QStringLiteral("INSERT INTO meetingTag (meetingId, tagId) VALUES (?, ?)"), sql::args(meeting, tag));
        return links.linkUUID({{"meetingId", SyncScalar::fromBlob(meeting.toRfc4122())},
                               {"tagId", SyncScalar::fromBlob(tag.toRfc4122())}});
    };
    const QString first = link(tags[0]), second = link(tags[1]);
    const auto pending = store.pendingChanges();
    ASSERT_EQ(pending.size(), 2u);
    store.markSent({first, second});
    for (const QString& id : {first, second}) {
        const auto local = store.localRecord(id);
        ASSERT_TRUE(local);
        EXPECT_EQ(*local, TableStore::record(*db->syncLocal(links, id)));
        EXPECT_FALSE(local->fields.at("tagId").t.isEmpty());
    }

    // Added and collected after the store looked: found all the same.
    const QString third = link(tags[2]);
    db->syncPending(links, counter.tick());
    ASSERT_TRUE(store.localRecord(third));
    EXPECT_EQ(*store.localRecord(third), TableStore::record(*db->syncLocal(links, third)));

    // Deleted here: the tombstone, as the whole read gives it.
    exec(*db, QStringLiteral("DELETE FROM meetingTag WHERE tagId = ?"), sql::args(tags[0]));
    db->syncPending(links, counter.tick());
    ASSERT_TRUE(store.localRecord(first));
    EXPECT_TRUE(store.localRecord(first)->deleted);
    EXPECT_EQ(*store.localRecord(first), TableStore::record(*db->syncLocal(links, first)));

    // Never collected: nothing, and an id of no row at all neither.
    const QUuid newTag = QUuid::createUuid();
    exec(*db, QStringLiteral("INSERT INTO tag (id, name) VALUES (?, 'neu')"), sql::args(newTag));
    const QString fresh = link(newTag);
    EXPECT_FALSE(store.localRecord(fresh));
    EXPECT_FALSE(store.localRecord(idText(QUuid::createUuid())));
}

// A record the library already holds, received again (a whole library sent anew into a new key
// epoch), writes nothing: no commit reaches the synchronised tables.
TEST(TableStoreApply, ARecordAlreadyHeldWritesNothing) {
    auto db = AppDatabase::inMemory();
    CountingTick counter;
    const QUuid meeting = addMeeting(*db, QStringLiteral("Planung"));
    addSegment(*db, meeting, 0, QStringLiteral("Guten Morgen"));
    for (const char* collection : {"meeting", "transcript"}) {
        TableStore store(db, tableOf(collection), 2, counter.tick());
        const auto pending = store.pendingChanges();
        ASSERT_EQ(pending.size(), 1u) << collection;
        store.markSent({idText(meeting)});
        int commits = 0;
        const auto observation = db->observeSyncedChanges([&] { ++commits; });
        const LWWRecord held = *store.localRecord(idText(meeting));
        EXPECT_TRUE(store.apply(idText(meeting), held, {}));
        EXPECT_EQ(commits, 0) << collection;

        // A newer field is written.
        LWWRecord newer = held;
        const QString field = QString::fromLatin1(std::strcmp(collection, "meeting") ? "segments" : "title");
        newer.fields[field].t = newer.fields[field].t + QStringLiteral("9");
        if (field == QLatin1String("title")) newer.fields[field].v = JSONValue::fromString(QStringLiteral("Neu"));
        EXPECT_TRUE(store.apply(idText(meeting), newer, {}));
        EXPECT_EQ(commits, 1) << collection;
    }
}
