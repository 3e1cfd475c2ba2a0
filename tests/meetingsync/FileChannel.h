/*
 * Plays a sync service and one device's memory of it out of two JSON files. Push numbers each
 * record from a running sequence, pull hands out those numbered above the device's cursor, and
 * commitPull moves that cursor. A commit belongs to the pull before it on the same object, because
 * the pulled sequences wait in memory in between.
 */
#pragma once

#include "Sync/LWWRecord.h"
#include "Sync/SyncChannel.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <map>

namespace syncfixtures {

// A service-like channel whose service and cursor live in files, so that a device can be killed
// and started again: the service file holds the records with their sequence numbers, the state
// file the device's committed cursor and the sequences it has seen. Each call reads and writes
// them whole (atomic renames), so a kill between library writes never tears them.
class FileChannel : public syncing::SyncChannel {
public:
    FileChannel(QString servicePath, QString statePath)
        : servicePath_(std::move(servicePath)), statePath_(std::move(statePath)) {}

    QString rid(const QString& collection, const QString& uuid) override { return collection + QLatin1Char('.') + uuid; }

    PushAnswer push(const std::map<QString, syncing::LWWRecord>& records) override {
        QJsonObject service = read(servicePath_);
        QJsonObject state = read(statePath_);
        QJsonObject stored = service.value("records").toObject();
        QJsonObject seen = state.value("seen").toObject();
        qint64 sequence = service.value("sequence").toInteger();
        PushAnswer answer;
        for (const auto& [rid, record] : records) {
            syncing::LWWRecord out = record;
            const QJsonObject there = stored.value(rid).toObject();
            // A stored record is merged only if it is newer than this device knows: stored 7 and
            // seen 5 merges, stored 7 and seen 7 is overwritten. An unseen rid counts as 0.
            if (!there.isEmpty() && there.value("seq").toInteger() > seen.value(rid).toInteger()) {
                out = record.merged(syncing::LWWRecord::fromJson(there.value("record")));
                answer.changes.push_back({rid, out});
            }
            stored.insert(rid, QJsonObject{{"seq", ++sequence}, {"record", out.toJson()}});
            // Only the seen sequence moves, not the cursor, so a later pull still returns the
            // device's own push.
            seen.insert(rid, sequence);
            answer.accepted.insert(rid);
        }
        service.insert("records", stored);
        service.insert("sequence", sequence);
        state.insert("seen", seen);
        // The service goes first: a kill before the state write only leaves seen too low, which
        // leads to an extra merge. The other way round, seen could cover a number later given to
        // another device's record.
        write(servicePath_, service);
        write(statePath_, state);
        return answer;
    }

    PullAnswer pull() override {
        const QJsonObject service = read(servicePath_);
        const qint64 cursor = read(statePath_).value("cursor").toInteger();
        PullAnswer answer;
        qint64 position = cursor;
        pendingSeen_.clear();
        const QJsonObject stored = service.value("records").toObject();
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            const qint64 seq = it.value().toObject().value("seq").toInteger();
            if (seq <= cursor) continue;
            answer.changes.push_back({it.key(), syncing::LWWRecord::fromJson(it.value().toObject().value("record"))});
            pendingSeen_[it.key()] = seq;
            position = std::max(position, seq);
        }
        answer.position = QString::number(position);
        return answer;
    }

    void commitPull(const QString& position) override {
        QJsonObject state = read(statePath_);
        QJsonObject seen = state.value("seen").toObject();
        // The larger number wins, so a push between pull and commit is not forgotten: pulled 4,
        // pushed 9, seen stays 9.
        for (const auto& [rid, seq] : pendingSeen_)
            seen.insert(rid, std::max(seen.value(rid).toInteger(), seq));
        state.insert("seen", seen);
        state.insert("cursor", position.toLongLong());
        write(statePath_, state);
    }

private:
    static QJsonObject read(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a new service and device start at 0 and
        // the first record gets 1.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    static void write(const QString& path, const QJsonObject& object) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw syncing::SyncProblem::unreachable();
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        if (!file.commit()) throw syncing::SyncProblem::unreachable();
    }

    QString servicePath_, statePath_;
    std::map<QString, qint64> pendingSeen_;
};

} // namespace syncfixtures
