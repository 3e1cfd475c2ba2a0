/*
 * Drives SyncEngine passes through an in-memory channel and in-memory stores, and checks both the
 * outcome and the order of the steps. The channel and the stores write to one shared string list,
 * so a test can compare the whole sequence of pull, apply, push, sent and commit across objects. A
 * test fills the fakes' public fields, runs a pass with syncNow() or requestPass(), then reads the
 * log, the store rows and the parked records. The log entries are compared as exact text, so
 * changing their wording breaks expectations in many tests.
 */
#include "Sync/SyncEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <thread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"

using namespace syncing;

namespace {

// Builds a record with a single field "v". The stamp is that field's version and decides which
// value wins when two records of one row are merged; with the default "1" it loses to any later
// stamp a test passes.
LWWRecord rec(const char* collection, const char* uuid, const char* value, const char* stamp = "1") {
    LWWRecord r;
    r.collection = QString::fromLatin1(collection);
    r.uuid = QString::fromLatin1(uuid);
    r.set(QStringLiteral("v"), JSONValue::fromString(QString::fromLatin1(value)), QString::fromLatin1(stamp));
    return r;
}

// A store over a map; refuses the uuids in `refuse`; logs what happened to it.
class FakeStore : public SyncStore {
public:
    FakeStore(QString collection, qint64 order, QStringList* log) : collection_(std::move(collection)), order_(order), log_(log) {}
    QString collection() const override { return collection_; }
    qint64 order() const override { return order_; }
    qint64 schema() const override { return 1; }
    // The lookup with operator[] would create an empty record for a pending uuid that has no row,
    // so tests fill rows before they fill pending.
    std::map<QString, LWWRecord> pendingChanges() override {
        std::map<QString, LWWRecord> out;
        for (const QString& uuid : pending) out[uuid] = rows[uuid];
        return out;
    }
    void markSent(const QStringList& uuids) override {
        log_->append(QStringLiteral("sent %1 %2").arg(collection_, uuids.join(',')));
        for (const QString& uuid : uuids) pending.remove(uuid);
    }
    // An empty optional tells the engine that the row is new here and there is nothing to merge
    // with.
    std::optional<LWWRecord> localRecord(const QString& uuid) override {
        const auto it = rows.find(uuid);
        if (it == rows.end()) return std::nullopt;
        return it->second;
    }
    // Losers are stored before the refusal check, so lastLosers describes the latest attempt even
    // if it was refused. Returning false leaves rows untouched, and the engine then keeps the
    // record parked for a later pass.
    bool apply(const QString& uuid, const LWWRecord& record, const LWWRecord::Fields& losers) override {
        if (slowApply) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        lastLosers = losers;
        if (refuse.contains(uuid)) {
            log_->append(QStringLiteral("refused %1:%2").arg(collection_, uuid));
            return false;
        }
        log_->append(QStringLiteral("applied %1:%2=%3").arg(collection_, uuid, record.fields.at(QStringLiteral("v")).v.string()));
        rows[uuid] = record;
        return true;
    }

    std::size_t groupLimit() const override { return limit; }
    // By default each record weighs 1, so the limit of 256 is a plain count of records.
    std::size_t groupWeight(const LWWRecord& record) const override {
        return weighByValue ? std::size_t(record.fields.at(QStringLiteral("v")).v.string().size()) : 1;
    }
    // Silent unless a test asks for it, because tests that compare the complete log expect no
    // group lines.
    void beforeGroup(const std::vector<const LWWRecord*>& records) override {
        if (!logGroups) return;
        QStringList values;
        for (const LWWRecord* record : records)
            values << record->fields.at(QStringLiteral("v")).v.string();
        log_->append(QStringLiteral("group %1").arg(values.join(',')));
    }

    std::map<QString, LWWRecord> rows;
    QSet<QString> pending;
    QSet<QString> refuse;
    LWWRecord::Fields lastLosers;
    bool slowApply = false;
    std::size_t limit = 256;
    bool weighByValue = false; // a record weighs as many as its value has characters
    bool logGroups = false;

private:
    QString collection_;
    qint64 order_;
    // Not owned; the list must outlive the store.
    QStringList* log_;
};

class FakeChannel : public SyncChannel {
public:
    explicit FakeChannel(QStringList* log) : log_(log) {}
    // The id is predictable, for example "meeting/M1", which lets tests name ids in rejected and
    // look them up in pushed.
    QString rid(const QString& collection, const QString& uuid) override {
        ++ridCalls;
        return collection + QLatin1Char('/') + uuid;
    }
    // The attempt is logged and the records are kept before the failure is thrown, so a failed
    // push still shows in the log. A rejected id raises no error; it is just missing from
    // accepted.
    PushAnswer push(const std::map<QString, LWWRecord>& records) override {
        log_->append(QStringLiteral("push %1").arg(records.size()));
        pushed = records;
        if (pushFails) throw SyncProblem::unreachable();
        PushAnswer answer;
        for (const auto& [rid, record] : records)
            if (!rejected.contains(rid)) answer.accepted.insert(rid);
        answer.changes = answered;
        return answer;
    }
    // The counter also rises for a pull that fails, so position numbers count attempts: a failed
    // first pull makes the next position "pos2". The pulled list is not emptied, so the same
    // changes come back on each pull until the test replaces them.
    PullAnswer pull() override {
        ++pullCalls;
        log_->append(QStringLiteral("pull"));
        if (pullFails) throw SyncProblem::offline();
        return PullAnswer{pulled, QStringLiteral("pos%1").arg(pullCalls), complete};
    }
    void commitPull(const QString& position) override {
        log_->append(QStringLiteral("commit %1").arg(position));
        // Runs inside the commit, so a test can inspect what is already on disk at that moment.
        if (onCommit) onCommit();
    }
    std::function<void()> onCommit;

    int ridCalls = 0, pullCalls = 0;
    bool pushFails = false, pullFails = false, complete = true;
    QSet<QString> rejected;
    std::vector<SyncChange> answered, pulled;
    std::map<QString, LWWRecord> pushed;

private:
    QStringList* log_;
};

// The log is declared first and so destroyed last, after the channel and stores that point to it.
struct Rig {
    QStringList log;
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>(&log);
    std::shared_ptr<FakeStore> parents = std::make_shared<FakeStore>(QStringLiteral("meeting"), 2, &log);
    std::shared_ptr<FakeStore> children = std::make_shared<FakeStore>(QStringLiteral("task"), 5, &log);
    std::unique_ptr<SyncEngine> engine(const std::optional<QString>& file = {}) {
        // The stores are handed over with the higher order first (5, then 2), so a test that sees
        // meetings applied before tasks proves that the engine sorts by order() and does not rely
        // on the list. Without a file, parked records live in memory.
        return std::make_unique<SyncEngine>(channel, std::vector<std::shared_ptr<SyncStore>>{children, parents}, file);
    }
};

} // namespace

TEST(SyncEngineTest, NothingPendingOnlyPulls) {
    Rig rig;
    const auto report = rig.engine()->syncNow();
    // The three numbers are sent, received and waiting.
    EXPECT_EQ(report, (SyncEngine::Report{0, 0, 0}));
    EXPECT_EQ(rig.channel->ridCalls, 0);
    EXPECT_EQ(rig.log, QStringList({"pull", "commit pos1"}));
}

TEST(SyncEngineTest, OnlyAcceptedRowsAreMarkedSent) {
    Rig rig;
    rig.parents->rows[QStringLiteral("M1")] = rec("", "", "a");
    rig.parents->rows[QStringLiteral("M2")] = rec("", "", "b");
    rig.parents->pending = {QStringLiteral("M1"), QStringLiteral("M2")};
    // Rejection goes by the channel's id, not by the bare uuid.
    rig.channel->rejected = {QStringLiteral("meeting/M2")};
    auto engine = rig.engine();
    const auto report = engine->syncNow();
    EXPECT_EQ(report.sent, 1) << "only what the service took counts as sent";
    EXPECT_TRUE(rig.log.contains(QStringLiteral("sent meeting M1")));
    EXPECT_EQ(rig.parents->pending, QSet<QString>({QStringLiteral("M2")})) << "a refused record is sent again";
    // The pushed record carries the collection, uuid and schema number of its store.
    const LWWRecord& out = rig.channel->pushed.at(QStringLiteral("meeting/M1"));
    EXPECT_EQ(out.collection, QStringLiteral("meeting"));
    EXPECT_EQ(out.uuid, QStringLiteral("M1"));
    EXPECT_EQ(out.schema, 1);

    rig.channel->rejected.clear();
    engine->syncNow();
    EXPECT_TRUE(rig.parents->pending.isEmpty());
}

TEST(SyncEngineTest, FailedPushMarksNothing) {
    Rig rig;
    rig.parents->rows[QStringLiteral("M1")] = rec("", "", "a");
    rig.parents->pending = {QStringLiteral("M1")};
    rig.channel->pushFails = true;
    auto engine = rig.engine();
    EXPECT_THROW(engine->syncNow(), SyncProblem);
    // The commit comes after the push, so a push that throws leaves the pull position where it
    // was.
    EXPECT_TRUE(rig.log.filter(QStringLiteral("commit")).isEmpty()) << "what was pulled is pulled again";
    rig.channel->pushFails = false;
    // The same engine is used again: a pass that threw must not block the next one.
    engine->syncNow();
    EXPECT_TRUE(rig.log.contains(QStringLiteral("sent meeting M1")));
}

TEST(SyncEngineTest, ParentsFirstAndParkedUntilApplied) {
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("kelto/sync-waiting.test.json"));
    Rig rig;
    // The child comes before its parent on purpose. The third record names a collection without a
    // store and the fourth has no uuid, so neither can be applied or parked.
    rig.channel->pulled = {{"r1", rec("task", "T1", "child")}, {"r2", rec("meeting", "M1", "parent")},
                           {"r3", rec("nothing", "X", "dropped")}, {"r4", [] { LWWRecord r = rec("task", "", "x"); r.uuid.reset(); return r; }()}};
    rig.children->refuse = {QStringLiteral("T1")};
    // The position moves only once the refused record is kept on disk.
    bool keptBeforeCommit = false;
    rig.channel->onCommit = [&] { keptBeforeCommit = readParkedFile(file).count(QStringLiteral("task:T1")) == 1; };
    {
        auto engine = rig.engine(file);
        const auto report = engine->syncNow();
        // All four pulled records count as received: M1 is applied, T1 waits, and the other two
        // are dropped.
        EXPECT_EQ(report, (SyncEngine::Report{0, 4, 1}));
        EXPECT_EQ(rig.log, QStringList({"pull", "applied meeting:M1=parent", "refused task:T1", "commit pos1"}));
        EXPECT_TRUE(keptBeforeCommit);
    }
    rig.channel->onCommit = nullptr;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask strips the file type bits; what remains must let the owner alone read and write the
    // parked data.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A new engine reads the parked record and offers it before the new records of its level.
    rig.log.clear();
    rig.children->refuse.clear();
    rig.channel->pulled = {{"r5", rec("task", "T2", "later")}};
    auto engine = rig.engine(file);
    EXPECT_EQ(engine->parked().count(QStringLiteral("task:T1")), 1u);
    const auto report = engine->syncNow();
    // Received is 1 although two rows were applied, because a record that was already parked is
    // not counted again.
    EXPECT_EQ(report, (SyncEngine::Report{0, 1, 0}));
    EXPECT_EQ(rig.log, QStringList({"pull", "applied task:T1=child", "applied task:T2=later", "commit pos2"}));
    EXPECT_TRUE(readParkedFile(file).empty());
}

// Groups fill up to the store's limit by the weight of their records; a record heavier than the
// limit goes alone, and a group never mixes stores.
TEST(SyncEngineTest, GroupsAreFilledByTheWeightOfTheirRecords) {
    Rig rig;
    rig.children->limit = 4;
    rig.children->weighByValue = true;
    rig.children->logGroups = true;
    rig.parents->logGroups = true;
    const std::vector<const char*> values{"a", "bb", "c", "dddddd", "e", "ff", "ggg", "h"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QByteArray uuid = "T" + QByteArray::number(qulonglong(i));
        rig.channel->pulled.push_back({QStringLiteral("r%1").arg(i), rec("task", uuid.constData(), values[i])});
    }
    rig.channel->pulled.push_back({QStringLiteral("m"), rec("meeting", "M1", "m")});
    auto engine = rig.engine();
    EXPECT_EQ(engine->syncNow().waiting, 0);
    QStringList groups = rig.log.filter(QRegularExpression(QStringLiteral("^group ")));
    // With limit 4, a, bb and c weigh 1+2+1 and fill a group. The value of weight 6 goes alone.
    // Then e and ff make 3, and ggg would bring that to 6, so it opens a new group, which h fills
    // to 4. The meeting was pulled last but comes first by its store's order.
    EXPECT_EQ(groups, QStringList({"group m", "group a,bb,c", "group dddddd", "group e,ff", "group ggg,h"}));
}

TEST(SyncEngineTest, TwoVersionsOfOneRowMergeInOrder) {
    Rig rig;
    rig.parents->rows[QStringLiteral("M1")] = rec("meeting", "M1", "local", "5");
    rig.channel->pulled = {{"a", rec("meeting", "M1", "old", "3")}};
    rig.engine()->syncNow();
    // Local stamp 5 beats pulled stamp 3. The store is still called, and receives the beaten value
    // among the losers.
    EXPECT_EQ(rig.parents->rows[QStringLiteral("M1")].fields.at(QStringLiteral("v")).v.string(), QStringLiteral("local"));
    EXPECT_EQ(rig.parents->lastLosers.at(QStringLiteral("v")).v.string(), QStringLiteral("old"));

    rig.parents->refuse = {QStringLiteral("M2")};
    rig.channel->pulled = {{"a", rec("meeting", "M2", "first", "3")}, {"b", rec("meeting", "M2", "second", "4")}};
    auto engine = rig.engine();
    // Waiting counts rows, not versions: both versions of M2 merge into one parked record, where
    // stamp 4 beats 3.
    EXPECT_EQ(engine->syncNow().waiting, 1);
    EXPECT_EQ(engine->parked().at(QStringLiteral("meeting:M2")).fields.at(QStringLiteral("v")).v.string(), QStringLiteral("second"));
}

// Nothing is sealed before the pull has reached the service's head: a pull that fails pushes
// nothing, and one its bounds ended leaves the rows pending for a later pass.
TEST(SyncEngineTest, APassPullsToTheHeadBeforeItPushes) {
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("parked.json"));
    Rig rig;
    rig.parents->rows[QStringLiteral("M1")] = rec("", "", "a");
    rig.parents->pending = {QStringLiteral("M1")};
    // The push answer can bring changes too. Stamp 9 beats the local "1", so the merged value must
    // end up in the store.
    rig.channel->answered = {{"meeting/M1", rec("meeting", "M1", "merged", "9")}};
    rig.channel->pullFails = true;
    auto engine = rig.engine(file);
    EXPECT_THROW(engine->syncNow(), SyncProblem);
    EXPECT_TRUE(rig.log.filter(QStringLiteral("push")).isEmpty());
    EXPECT_TRUE(rig.log.filter(QStringLiteral("commit")).isEmpty());

    rig.channel->pullFails = false;
    // The pull succeeds but has not reached the head, so the pass ends without an error and M1
    // stays pending.
    rig.channel->complete = false;
    EXPECT_EQ(engine->syncNow().sent, 0);
    EXPECT_TRUE(rig.log.filter(QStringLiteral("push")).isEmpty());
    EXPECT_EQ(rig.parents->pending, QSet<QString>({QStringLiteral("M1")}));

    rig.channel->complete = true;
    rig.log.clear();
    EXPECT_EQ(engine->syncNow().sent, 1);
    EXPECT_EQ(rig.log.mid(0, 2), QStringList({"pull", "push 1"}));
    EXPECT_EQ(rig.parents->rows[QStringLiteral("M1")].fields.at(QStringLiteral("v")).v.string(), QStringLiteral("merged"));
    EXPECT_TRUE(engine->parked().empty());
}

// A pulled record waits in the parked file; when that file cannot be written, the pull position
// must not move past it, or a crash before the next pass would drop the record.
TEST(SyncEngineTest, NoCommitWhileTheParkedFileCannotBeWritten) {
    testsupport::TempDir dir;
    const QString blocker = dir.file(QStringLiteral("kelto"));
    // A plain file at the folder's path makes it impossible to create the folder, so saving the
    // parked records fails.
    testsupport::writeFile(blocker, "a file where the folder belongs");
    const QString file = blocker + QStringLiteral("/sync-waiting.test.json");
    Rig rig;
    rig.channel->pulled = {{"r1", rec("task", "T1", "child")}};
    rig.children->refuse = {QStringLiteral("T1")};
    auto engine = rig.engine(file);
    // The failed write does not throw: the record still waits in memory, and the missing commit
    // line shows that the position stayed put.
    EXPECT_EQ(engine->syncNow().waiting, 1);
    EXPECT_EQ(rig.log, QStringList({"pull", "refused task:T1"}));

    QFile::remove(blocker);
    rig.log.clear();
    EXPECT_EQ(engine->syncNow().waiting, 1);
    EXPECT_EQ(rig.log.last(), QStringLiteral("commit pos2"));
    EXPECT_EQ(readParkedFile(file).count(QStringLiteral("task:T1")), 1u);
}

TEST(SyncEngineTest, UnreadableParkedFileStartsEmpty) {
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("parked.json"));
    // Three kinds of damage: valid JSON of the wrong shape, an object whose entry is not a record,
    // and text that is not JSON.
    for (const QByteArray& content : {QByteArray("[1,2]"), QByteArray("{\"k\":3}"), QByteArray("not json")}) {
        testsupport::writeFile(file, content);
        Rig rig;
        auto engine = rig.engine(file);
        EXPECT_TRUE(engine->parked().empty()) << content.constData();
        engine->syncNow();
        // The contents above are 5, 7 and 8 bytes long, so a size of 2 proves that the file was
        // rewritten.
        EXPECT_EQ(QFile(file).size(), 2) << "the first pass writes the empty set";
    }
}

TEST(SyncEngineTest, DuplicateCollectionsKeepTheFirst) {
    QStringList log;
    auto channel = std::make_shared<FakeChannel>(&log);
    auto first = std::make_shared<FakeStore>(QStringLiteral("tag"), 0, &log);
    auto second = std::make_shared<FakeStore>(QStringLiteral("tag"), 0, &log);
    channel->pulled = {{"r", rec("tag", "T", "x")}};
    SyncEngine engine(channel, {first, second});
    engine.syncNow();
    EXPECT_EQ(first->rows.size(), 1u);
    EXPECT_TRUE(second->rows.empty());
}

// Requests during a pass coalesce into exactly one more pass, and passes never overlap.
TEST(SyncEngineTest, PassesNeverOverlap) {
    Rig rig;
    // The 30 ms sleep in apply keeps a pass running long enough for the requests below to arrive
    // during it.
    rig.parents->slowApply = true;
    rig.channel->pulled = {{"a", rec("meeting", "M1", "x")}};
    auto engine = rig.engine();
    std::atomic<int> finished{0};
    engine->setFinished([&](const auto& report, const auto& problem) {
        EXPECT_TRUE(report);
        EXPECT_FALSE(problem);
        ++finished;
    });
    engine->requestPass();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return rig.channel->pullCalls >= 1; }));
    for (int i = 0; i < 5; ++i)
        engine->requestPass();
    const auto direct = engine->syncNow(); // waits for the pass under way
    EXPECT_EQ(direct.received, 1);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished >= 2; }));
    // Leaves time for an unwanted extra pass to show up before the counts are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(finished.load(), 2);
    // Three passes pulled: the first request, the direct call, and one for the five requests
    // together. The callback counted two, so the direct call reports through its return value
    // instead.
    EXPECT_EQ(rig.channel->pullCalls, 3);
    // Every pull followed the commit of the one before: no two passes interleaved.
    QStringList order = rig.log.filter(QRegularExpression("^(pull|commit)"));
    // Nothing is pending and so no push occurs; even positions must be pulls and odd ones commits.
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i].startsWith("pull"), i % 2 == 0) << order.join(" | ").toStdString();
}
