#pragma once

#include "Sync/SyncChannel.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <map>
#include <memory>
#include <mutex>

namespace syncfixtures {

// A stand-in for the sync service: records kept as JSON under their record id, each with the
// sequence number of its last write; pulls page through what changed after a cursor.
struct TestService {
    std::mutex lock;
    qint64 sequence = 0;
    struct Stored {
        qint64 seq = 0;
        QByteArray json;
    };
    std::map<QString, Stored> records;
};

// One device's channel: remembers the sequence it last saw per record, so that a push over a
// stale base is a conflict, which it merges and pushes again like the real client, answering
// the merged record. It refuses a few records at random (not accepted: sent again later).
class TestChannel : public syncing::SyncChannel {
public:
    TestChannel(std::shared_ptr<TestService> service, quint64 seed, int pageSize = 7)
        : service_(std::move(service)), random_(seed), pageSize_(pageSize) {}

    QString rid(const QString& collection, const QString& uuid) override { return collection + QLatin1Char('.') + uuid; }

    PushAnswer push(const std::map<QString, syncing::LWWRecord>& records) override {
        if (failNext_ && failNext_--) throw syncing::SyncProblem::unreachable();
        std::lock_guard guard(service_->lock);
        PushAnswer answer;
        for (const auto& [rid, record] : records) {
            if (refuseSome && random_.bounded(10) == 0) continue;
            syncing::LWWRecord out = record;
            auto stored = service_->records.find(rid);
            if (stored != service_->records.end() && stored->second.seq > seen_[rid]) {
                const auto remote = syncing::LWWRecord::fromJson(QJsonDocument::fromJson(stored->second.json).object());
                out = record.merged(remote);
                answer.changes.push_back({rid, out});
                ++conflicts;
            }
            const qint64 seq = ++service_->sequence;
            service_->records[rid] = {seq, QJsonDocument(out.toJson()).toJson(QJsonDocument::Compact)};
            seen_[rid] = seq;
            answer.accepted.insert(rid);
        }
        return answer;
    }

    PullAnswer pull() override {
        if (failPull_ && failPull_--) throw syncing::SyncProblem::offline();
        PullAnswer answer;
        qint64 position = cursor_;
        for (;;) { // page by page
            std::vector<std::pair<qint64, QString>> page;
            {
                std::lock_guard guard(service_->lock);
                for (const auto& [rid, stored] : service_->records)
                    if (stored.seq > position) page.push_back({stored.seq, rid});
            }
            std::sort(page.begin(), page.end());
            if (page.size() > std::size_t(pageSize_)) page.resize(std::size_t(pageSize_));
            if (page.empty()) break;
            std::lock_guard guard(service_->lock);
            for (const auto& [seq, rid] : page) {
                const auto& stored = service_->records.at(rid);
                // A later page may carry a newer version of a record: keep one per id.
                std::erase_if(answer.changes, [&](const syncing::SyncChange& c) { return c.rid == rid; });
                answer.changes.push_back({rid, syncing::LWWRecord::fromJson(QJsonDocument::fromJson(stored.json).object())});
                pendingSeen_[rid] = stored.seq;
                position = std::max(position, seq);
            }
        }
        answer.position = QString::number(position);
        return answer;
    }

    void commitPull(const QString& position) override {
        cursor_ = position.toLongLong();
        for (const auto& [rid, seq] : pendingSeen_) seen_[rid] = std::max(seen_[rid], seq);
        pendingSeen_.clear();
    }

    void failNextPushes(int n) { failNext_ = n; }
    void failNextPulls(int n) { failPull_ = n; }

    bool refuseSome = true;
    int conflicts = 0;

private:
    std::shared_ptr<TestService> service_;
    QRandomGenerator random_;
    int pageSize_;
    qint64 cursor_ = 0;
    std::map<QString, qint64> seen_, pendingSeen_;
    int failNext_ = 0, failPull_ = 0;
};

} // namespace syncfixtures
