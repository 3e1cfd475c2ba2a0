#include "MeetingSync/MeetingSync.h"
#include "MeetingSync/TableStore.h"
#include "Sql/Connection.h"
#include "Storage/Sync/SyncShadow.h"
#include "Sync/SyncEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

// The library sync binding on library_bench's library of 10 000 meetings (2 million segments):
//  1. the first full collection of pending changes (every table, empty shadow): time and the
//     shadow rows it writes;
//  2. one pass after one edit (a meeting's title), with a channel that takes everything and
//     answers nothing;
//  3. applying every record the first pass sent into an empty library, and its time as a ratio
//     of the first pass's.
// Times are wall time of one run each; the machine may be shared.
//
//   sync_bench [--meetings=10000]

namespace {

using namespace storage;

QString besideProgram(const QString& name) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(name);
}

QString library(int meetings) {
    const QString file = besideProgram(QStringLiteral("library_bench-%1.sqlite").arg(meetings));
    if (!QFileInfo::exists(file)) {
        QProcess generate;
        generate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        generate.start(QStringLiteral(LIBRARY_BENCH), {QStringLiteral("--generate"), QStringLiteral("--meetings=%1").arg(meetings)});
        if (!generate.waitForFinished(-1) || !QFileInfo::exists(file))
            throw std::runtime_error("library_bench did not generate the library");
    }
    return file;
}

// Takes every record, answers nothing new; keeps what it was given for the apply step.
class CollectingChannel : public syncing::SyncChannel {
public:
    QString rid(const QString& collection, const QString& uuid) override { return collection + QLatin1Char('.') + uuid; }
    PushAnswer push(const std::map<QString, syncing::LWWRecord>& records) override {
        PushAnswer answer;
        for (const auto& [rid, record] : records) {
            answer.accepted.insert(rid);
            kept.push_back({rid, record});
        }
        return answer;
    }
    PullAnswer pull() override { return PullAnswer{std::exchange(toPull, {}), QStringLiteral("1")}; }
    void commitPull(const QString&) override {}

    std::vector<syncing::SyncChange> kept;
    std::vector<syncing::SyncChange> toPull;
};

// Passes every call to `inner` and adds up, per collection, the time of the local reads and of
// the applies: where applying spends its time.
class TimedStore : public syncing::SyncStore {
public:
    struct Totals {
        double reads = 0, applies = 0;
        qint64 records = 0;
        qint64 groups = 0;
        double longestGroup = 0; // how long one group held the writer
        double inGroups = 0;     // all groups together, their commits included
    };
    TimedStore(std::shared_ptr<syncing::SyncStore> inner, Totals& totals) : inner_(std::move(inner)), totals_(totals) {}
    QString collection() const override { return inner_->collection(); }
    qint64 order() const override { return inner_->order(); }
    qint64 schema() const override { return inner_->schema(); }
    std::map<QString, syncing::LWWRecord> pendingChanges() override { return inner_->pendingChanges(); }
    void markSent(const QStringList& uuids) override { inner_->markSent(uuids); }
    std::optional<syncing::LWWRecord> localRecord(const QString& uuid) override {
        QElapsedTimer timer;
        timer.start();
        auto local = inner_->localRecord(uuid);
        totals_.reads += double(timer.nsecsElapsed()) / 1e9;
        return local;
    }
    bool apply(const QString& uuid, const syncing::LWWRecord& record, const syncing::LWWRecord::Fields& losers) override {
        QElapsedTimer timer;
        timer.start();
        const bool done = inner_->apply(uuid, record, losers);
        totals_.applies += double(timer.nsecsElapsed()) / 1e9;
        ++totals_.records;
        return done;
    }
    bool applyGroup(const std::function<void()>& applies) override {
        QElapsedTimer timer;
        timer.start();
        const bool done = inner_->applyGroup(applies);
        const double held = double(timer.nsecsElapsed()) / 1e9;
        totals_.longestGroup = std::max(totals_.longestGroup, held);
        totals_.inGroups += held;
        ++totals_.groups;
        return done;
    }
    std::size_t groupLimit() const override { return inner_->groupLimit(); }
    std::size_t groupWeight(const syncing::LWWRecord& record) const override { return inner_->groupWeight(record); }
    void beforeGroup(const std::vector<const syncing::LWWRecord*>& records) override { inner_->beforeGroup(records); }

private:
    std::shared_ptr<syncing::SyncStore> inner_;
    Totals& totals_;
};

double seconds(QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// Processor time of the process: on a shared machine it varies far less than wall time.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int meetings = 10000;
    for (const QString& argument : app.arguments().mid(1))
        if (argument.startsWith(QLatin1String("--meetings="))) meetings = argument.mid(11).toInt();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sync.sqlite"));
    QFile::copy(library(meetings), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto db = AppDatabase::open(path);
    auto clock = meetingsync::MeetingSync::makeClock(*db, QStringLiteral("BENCH1"));
    const SyncTick tick = meetingsync::MeetingSync::tickFrom(clock);
    auto channel = std::make_shared<CollectingChannel>();
    syncing::SyncEngine engine(channel, meetingsync::MeetingSync::stores(db, tick, true));

    QElapsedTimer timer;
    timer.start();
    double processor = processorSeconds();
    const auto first = engine.syncNow();
    const double firstSeconds = seconds(timer);
    const double firstProcessor = processorSeconds() - processor;
    const qint64 shadowRows = db->writer().read([](sql::Connection& c) {
        return c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM syncShadow")).value_or(0);
    });
    std::printf("first pass (every table, empty shadow): %.2f s, %lld records, %lld shadow rows\n", firstSeconds,
                qlonglong(first.sent), qlonglong(shadowRows));

    db->writer().write([](sql::Connection& c) {
        c.execute(QStringLiteral("UPDATE meeting SET title = title || ' (bearbeitet)' WHERE rowid = (SELECT max(rowid) FROM meeting)"));
    });
    timer.restart();
    const auto one = engine.syncNow();
    std::printf("one pass after one edit: %.3f s, %lld record sent\n", seconds(timer), qlonglong(one.sent));

    // Apply: everything the first pass sent, into a fresh library, as a second device receives it.
    const QString emptyPath = dir.filePath(QStringLiteral("empty.sqlite"));
    auto empty = AppDatabase::open(emptyPath);
    auto otherClock = std::make_shared<syncing::SyncClock>(QStringLiteral("BENCH2"));
    auto receiving = std::make_shared<CollectingChannel>();
    receiving->toPull = channel->kept;
    std::map<QString, TimedStore::Totals> totals;
    std::vector<std::shared_ptr<syncing::SyncStore>> timed;
    for (auto& store : meetingsync::MeetingSync::stores(empty, meetingsync::MeetingSync::tickFrom(otherClock), true))
        timed.push_back(std::make_shared<TimedStore>(store, totals[store->collection()]));
    syncing::SyncEngine other(receiving, timed);
    timer.restart();
    processor = processorSeconds();
    const auto applied = other.syncNow();
    const double applySeconds = seconds(timer);
    const double applyProcessor = processorSeconds() - processor;
    std::printf("applying the %lld received records into an empty library: %.2f s, %lld waiting\n",
                qlonglong(applied.received), applySeconds, qlonglong(applied.waiting));
    for (const auto& [collection, total] : totals)
        if (total.records)
            std::printf("  %-15s %6lld records: local reads %.2f s, applies %.2f s; %lld groups %.2f s, longest %.3f s\n",
                        qPrintable(collection), qlonglong(total.records), total.reads, total.applies,
                        qlonglong(total.groups), total.inGroups, total.longestGroup);
    double grouped = 0;
    for (const auto& [collection, total] : totals)
        grouped += total.inGroups;
    std::printf("  outside the groups (merging, ordering, the pull's records): %.2f s\n", applySeconds - grouped);
    std::printf("apply / first push: %.2f (aim: at most 2)\n", firstSeconds > 0 ? applySeconds / firstSeconds : 0.0);
    std::printf("processor time: first push %.2f s, apply %.2f s, apply / first push %.2f\n", firstProcessor,
                applyProcessor, firstProcessor > 0 ? applyProcessor / firstProcessor : 0.0);
    return 0;
}
