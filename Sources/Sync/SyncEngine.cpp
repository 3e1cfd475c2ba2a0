#include "Sync/SyncEngine.h"

#include "Support/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>

namespace syncing {

namespace {

QString parkedKey(const LWWRecord& record) {
    return *record.collection + QLatin1Char(':') + *record.uuid;
}

} // namespace

std::map<QString, LWWRecord> readParkedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    std::map<QString, LWWRecord> parked;
    const QJsonObject object = document.object();
    try {
        for (auto it = object.begin(); it != object.end(); ++it)
            parked.emplace(it.key(), LWWRecord::fromJson(it.value()));
    } catch (const RecordDecodingError&) {
        return {};
    }
    return parked;
}

bool writeParkedFile(const QString& path, const std::map<QString, LWWRecord>& parked) {
    QJsonObject object;
    for (const auto& [key, record] : parked)
        object.insert(key, record.toJson());
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    const support::TemporaryNames names{info.fileName().toUtf8() + '.', QByteArrayLiteral("XXXXXX")};
    auto file = support::TemporaryFile::create(info.absolutePath(), names);
    if (!file) return false;
    return file->writeAndSync(QJsonDocument(object).toJson(QJsonDocument::Compact)) && file->replace(path);
}

SyncEngine::SyncEngine(std::shared_ptr<SyncChannel> channel, const std::vector<std::shared_ptr<SyncStore>>& stores,
                       std::optional<QString> parkedFile)
    : channel_(std::move(channel)), parkedFile_(std::move(parkedFile)) {
    for (const auto& store : stores)
        stores_.emplace(store->collection(), store); // the first of a collection stays
    if (parkedFile_) parked_ = readParkedFile(*parkedFile_);
    worker_ = std::thread([this] { workerLoop(); });
}

SyncEngine::~SyncEngine() {
    {
        std::lock_guard guard(requestLock_);
        stopping_ = true;
    }
    requestReady_.notify_all();
    worker_.join();
}

void SyncEngine::setFinished(Finished finished) {
    std::lock_guard guard(requestLock_);
    finished_ = std::move(finished);
}

void SyncEngine::requestPass() {
    {
        std::lock_guard guard(requestLock_);
        requested_ = true;
    }
    requestReady_.notify_all();
}

void SyncEngine::workerLoop() {
    for (;;) {
        Finished finished;
        {
            std::unique_lock guard(requestLock_);
            requestReady_.wait(guard, [this] { return requested_ || stopping_; });
            if (stopping_) return;
            requested_ = false;
            finished = finished_;
        }
        std::optional<Report> report;
        std::optional<SyncProblem> problem;
        try {
            report = syncNow();
        } catch (const SyncProblem& p) {
            problem = p;
        }
        if (finished) finished(report, problem);
    }
}

std::map<QString, LWWRecord> SyncEngine::parked() const {
    std::lock_guard guard(passLock_);
    return parked_;
}

SyncEngine::Report SyncEngine::syncNow() {
    std::lock_guard guard(passLock_);
    return pass();
}

SyncStore* SyncEngine::storeOf(const LWWRecord& record) const {
    if (!record.collection) return nullptr;
    const auto it = stores_.find(*record.collection);
    return it == stores_.end() ? nullptr : it->second.get();
}

bool SyncEngine::keep(const std::map<QString, LWWRecord>& parked) {
    parked_ = parked;
    return !parkedFile_ || writeParkedFile(*parkedFile_, parked_); // a failed write keeps the old file
}

SyncEngine::Report SyncEngine::pass() {
    Report report;
    channel_->beginPass();
    struct EndPass {
        SyncChannel& channel;
        ~EndPass() { channel.endPass(); }
    } endPass{*channel_};

    // Collect.
    std::map<QString, LWWRecord> outgoing;
    struct Origin {
        QString collection;
        QString uuid;
    };
    std::vector<std::pair<QString, Origin>> order; // record id and row, in collection order
    for (const auto& [collection, store] : stores_) {
        for (auto& [uuid, record] : store->pendingChanges()) {
            LWWRecord out = record;
            out.collection = collection;
            out.uuid = uuid;
            out.schema = store->schema();
            const QString rid = channel_->rid(collection, uuid);
            outgoing[rid] = std::move(out);
            order.push_back({rid, Origin{collection, uuid}});
        }
    }

    // Pull first, to the service's head: a newer epoch or a second branch the records show is
    // taken through the checks before anything is sealed. A pull its bounds ended pushes nothing;
    // the rows go at a later pass.
    SyncChannel::PullAnswer pulled = channel_->pull();

    // Push: only the rows whose records the service took count as sent.
    std::vector<LWWRecord> answered;
    if (!outgoing.empty() && pulled.complete) {
        SyncChannel::PushAnswer answer = channel_->push(outgoing);
        for (SyncChange& change : answer.changes)
            answered.push_back(std::move(change.record));
        std::map<QString, QStringList> sentRows;
        for (const auto& [rid, origin] : order)
            if (answer.accepted.contains(rid)) sentRows[origin.collection].append(origin.uuid);
        for (const auto& [collection, uuids] : sentRows)
            stores_.at(collection)->markSent(uuids);
        report.sent = qint64(answer.accepted.size());
    }
    report.received = qint64(answered.size() + pulled.changes.size());

    // Order: parked, then answered, then pulled; stably by the stores' levels, and within a level
    // by collection, so that each store's records form runs to apply together.
    std::vector<LWWRecord> work;
    work.reserve(parked_.size() + answered.size() + pulled.changes.size());
    for (const auto& [key, record] : parked_)
        work.push_back(record);
    for (LWWRecord& record : answered)
        work.push_back(std::move(record));
    for (SyncChange& change : pulled.changes)
        work.push_back(std::move(change.record));
    auto levelOf = [this](const LWWRecord& record) {
        const SyncStore* store = storeOf(record);
        return store ? store->order() : std::numeric_limits<qint64>::max();
    };
    auto collectionOf = [](const LWWRecord& record) { return record.collection.value_or(QString()); };
    std::stable_sort(work.begin(), work.end(), [&](const LWWRecord& a, const LWWRecord& b) {
        const qint64 left = levelOf(a), right = levelOf(b);
        return left != right ? left < right : collectionOf(a) < collectionOf(b);
    });

    // Apply, in groups of one store's records: a commit per record made applying a whole library
    // many times slower than sending it. A group that does not land is offered again as a whole.
    std::map<QString, LWWRecord> parked;
    for (std::size_t begin = 0; begin < work.size();) {
        SyncStore* store = storeOf(work[begin]);
        const std::size_t limit = store ? std::max<std::size_t>(1, store->groupLimit()) : 1;
        const auto weight = [store](const LWWRecord& record) {
            return store ? std::max<std::size_t>(1, store->groupWeight(record)) : 1;
        };
        std::size_t end = begin + 1;
        std::size_t load = weight(work[begin]); // a record heavier than the limit goes alone
        while (end < work.size() && storeOf(work[end]) == store) {
            const std::size_t next = weight(work[end]);
            if (load + next > limit) break;
            load += next;
            ++end;
        }
        if (store) {
            std::vector<const LWWRecord*> coming;
            coming.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i)
                if (work[i].uuid) coming.push_back(&work[i]);
            store->beforeGroup(coming);
            std::vector<std::size_t> refused;
            const bool landed = store->applyGroup([&] {
                // A store may undo a run and start it again: only the last run's refusals count.
                refused.clear();
                for (std::size_t i = begin; i < end; ++i) {
                    const LWWRecord& incoming = work[i];
                    if (!incoming.uuid) continue;
                    const std::optional<LWWRecord> local = store->localRecord(*incoming.uuid);
                    LWWRecord::Merge merge = local ? local->mergedKeepingLosers(incoming) : LWWRecord::Merge{incoming, {}};
                    if (!store->apply(*incoming.uuid, merge.merged, merge.losers)) refused.push_back(i);
                }
            });
            if (!landed) {
                refused.clear();
                for (std::size_t i = begin; i < end; ++i)
                    if (work[i].uuid) refused.push_back(i);
            }
            for (const std::size_t i : refused)
                parked[parkedKey(work[i])] = work[i];
        }
        begin = end;
    }

    // Keep, then let the service move the pull position past what is now applied or parked. When
    // the parked records could not be written, the position stays: a crash would drop them, so
    // the next pass pulls them again (applying a record twice changes nothing).
    const bool kept = keep(parked);
    report.waiting = qint64(parked_.size());
    if (kept && !pulled.position.isEmpty()) channel_->commitPull(pulled.position);
    return report;
}

} // namespace syncing
