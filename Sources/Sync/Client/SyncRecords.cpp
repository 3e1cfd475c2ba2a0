// Record ids, push and pull of the sync client.
#include "Sync/Client/SyncClient.h"
#include "Sync/HLC.h"
#include "Sync/LWWRecord.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace syncing {

namespace C = SyncCrypto;

namespace {

std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble() || value.toDouble() != double(value.toInteger())) return std::nullopt;
    return value.toInteger();
}

} // namespace

QString SyncClient::rid(const QString& collection, const QString& uuid) {
    const auto key = current();
    if (!key) throw SyncProblem::noKeys();
    return C::recordId(key->idKey, collection, uuid);
}

qint64 SyncClient::head() const {
    const auto text = read(headAccount());
    if (!text) return 0;
    // "<cursor>" or "<cursor> <library>": a cursor of another library starts this one from 0.
    const QStringList parts = text->split(QLatin1Char(' '));
    if (parts.size() > 2 || (parts.size() == 2 ? parts[1] : QString()) != library_) return 0;
    bool ok = false;
    const qint64 cursor = parts[0].toLongLong(&ok);
    return ok ? cursor : 0;
}

void SyncClient::keepHead(qint64 cursor) {
    secrets_->set(QString::number(cursor) + (library_.isEmpty() ? QString() : QLatin1Char(' ') + library_),
                  headAccount());
}

void SyncClient::resetPull() {
    std::lock_guard guard(lock_);
    secrets_->set(std::nullopt, headAccount());
    uncommitted_.clear();
}

QStringList SyncClient::takeRejected() {
    std::lock_guard guard(lock_);
    rejectedSet_.clear();
    return std::exchange(rejected_, {});
}

void SyncClient::reject(const QString& name) {
    if (rejectedSet_.contains(name)) return;
    rejectedSet_.insert(name);
    rejected_.append(name);
}

bool SyncClient::trustsAuthor(const QByteArray& sign, Trust& trusted, bool& listedOnce) {
    if (trusted.trusts(sign)) return true;
    // A device certified since the last listing: list once per pull, then decide.
    if (listedOnce) return false;
    listedOnce = true;
    devices();
    trusted = trust();
    return trusted.trusts(sign);
}

bool SyncClient::isMarker(const QJsonObject& change, const C::KeyMap& keys) const {
    const QJsonValue device = change.value(QLatin1String("device"));
    if (keys.empty() || !device.isString()) return false;
    try {
        const qint64 epoch = C::recordEpoch(change.value(QLatin1String("data")).toString());
        return change.value(QLatin1String("rid")).toString() ==
               C::recordId(keys.rbegin()->second.idKey, QString::fromLatin1(markerCollection),
                           QString::number(epoch) + QLatin1Char(':') + device.toString());
    } catch (const support::Error&) {
        return false;
    }
}

SyncClient::Pulled SyncClient::pullPages() {
    loadFreshness();
    pullListing_.reset();
    Pulled pulled;
    pulled.cursor = head();
    pulled.seqs = seqs();
    C::KeyMap keys = spaceKeys();
    const std::optional<QString> self = deviceId();
    bool reloaded = false;
    bool listedOnce = false;
    // Read once: the store may be a keyring behind a bus, and a pull may bring thousands.
    Trust trusted = trust();
    int limit = pullPageSize;
    std::map<QString, QString> versions; // newest stamp per record id in this pull
    pulled.waiting = waiting_;
    qint64 waitingBytes = 0;
    for (const auto& [rid, change] : pulled.waiting)
        waitingBytes += change.value(QLatin1String("data")).toString().size();
    // The epochs of envelopes no held key opens, as their unsigned headers give them; a few newest.
    std::set<qint64> seenEpochs;
    const auto sawEpoch = [&](qint64 epoch) {
        seenEpochs.insert(epoch);
        if (seenEpochs.size() > 16) seenEpochs.erase(seenEpochs.begin());
    };
    std::map<QString, qint64> takenSeq; // rid -> sequence number of the envelope taken in this pull
    // Opens, checks and takes one change; `waited` for an envelope kept from an earlier pull.
    const auto take = [&](const QJsonObject& change, bool waited) {
        const QJsonValue ridValue = change.value(QLatin1String("rid"));
        const QJsonValue data = change.value(QLatin1String("data"));
        const auto seq = integer(change.value(QLatin1String("seq")));
        if (!ridValue.isString() || !data.isString() || !seq) return;
        const QString rid = ridValue.toString();
        if (!waited) pulled.seqs[rid] = std::max(pulled.seqs.count(rid) ? pulled.seqs[rid] : 0, *seq);
        if (self && change.value(QLatin1String("device")) == QJsonValue(*self)) return;
        if (change.value(QLatin1String("kind")) != QJsonValue(QStringLiteral("lww"))) return;
        LWWRecord record;
        try {
            QByteArray plain;
            try {
                plain = C::decryptRecord(data.toString(), rid, keys);
            } catch (const C::Failure& failure) {
                if (failure.kind() != C::Failure::Kind::missingKey) throw;
                // The failure names the envelope's epoch: a large envelope is not decoded again for it.
                const auto note = [&](const C::Failure& missing) {
                    if (missing.kind() == C::Failure::Kind::missingKey && !keys.empty() &&
                        missing.epoch() > keys.rbegin()->first)
                        sawEpoch(missing.epoch());
                };
                // Sealed under an epoch not held yet (a rotation elsewhere): fetch the keys
                // once per pull; what still does not open is set aside and tried at the next.
                // Once fetched, the keys tried above are all there are.
                if (reloaded) {
                    note(failure);
                    throw;
                }
                reloaded = true;
                try {
                    loadKeys();
                } catch (const SyncProblem& problem) {
                    if (problem.kind() != SyncProblem::Kind::pending) throw;
                }
                keys = spaceKeys();
                trusted = trust();
                try {
                    plain = C::decryptRecord(data.toString(), rid, keys);
                } catch (const C::Failure& again) {
                    note(again);
                    throw;
                }
            }
            // Signed by its author, who must be a member this device trusts: a removed
            // device still holds old epochs but can no longer write.
            if (plain.size() < 96) throw C::Failure(C::Failure::Kind::malformed);
            const QByteArray author = plain.left(32);
            const QByteArray json = plain.mid(96);
            if (!C::verify(author, C::recordMessage(rid, C::recordEpoch(data.toString()), json),
                           plain.mid(32, 64)) ||
                !trustsAuthor(author, trusted, listedOnce))
                throw C::Failure(C::Failure::Kind::malformed);
            const QJsonDocument document = QJsonDocument::fromJson(json);
            if (!document.isObject()) throw RecordDecodingError(QStringLiteral("not an object"));
            record = LWWRecord::fromJson(document.object());
            // A rotation's marker: opening it was its whole point.
            if (record.collection == QLatin1String(markerCollection)) return;
        } catch (const SyncProblem&) {
            throw;
        } catch (const XChaChaPoly::Failure&) {
            // Under a key held for its epoch and still shut: changed on the way, or a second branch.
            unopened(change, keys, trusted);
            reject(rid);
            return;
        } catch (const C::Failure& failure) {
            // Another device's rotation marker under an epoch not held yet: its header counted
            // (noted above); nothing to report or keep, the key's grant is what is waited for.
            if (failure.kind() == C::Failure::Kind::missingKey && isMarker(change, keys)) return;
            // Not opened or not authentic: reported by id, never applied; the pull goes on.
            reject(rid);
            // Its epoch's key may still come (a grant made after the record): kept and tried
            // again at each pull, unless a newer envelope of the record was taken.
            const auto newer = takenSeq.find(rid);
            if (failure.kind() == C::Failure::Kind::missingKey && (newer == takenSeq.end() || newer->second < *seq) &&
                (pulled.waiting.count(rid) || pulled.waiting.size() < maxWaitingEnvelopes)) {
                if (const auto kept = pulled.waiting.find(rid); kept != pulled.waiting.end())
                    waitingBytes -= kept->second.value(QLatin1String("data")).toString().size();
                const qint64 size = data.toString().size();
                if (size <= maxWaitingEnvelopeBytes && waitingBytes + size <= maxWaitingBytes) {
                    pulled.waiting[rid] = change;
                    waitingBytes += size;
                } else {
                    // Too much to hold: its place is kept, and the envelope is asked for again
                    // once a key of its epoch is held.
                    // Made afresh: a copy with "data" removed would still hold its bytes.
                    QJsonObject place{{"rid", rid}, {"seq", *seq}, {"place", true}};
                    for (const char* name : {"device", "kind"})
                        place.insert(QLatin1String(name), change.value(QLatin1String(name)));
                    place.insert(QLatin1String("epoch"), failure.epoch());
                    pulled.waiting[rid] = place;
                }
            }
            return;
        } catch (const support::Error&) {
            reject(rid);
            return;
        }
        if (!waited) {
            // A newer envelope of the record than the waiting one takes its place.
            const auto kept = pulled.waiting.find(rid);
            if (kept != pulled.waiting.end() && integer(kept->second.value(QLatin1String("seq"))).value_or(0) < *seq) {
                waitingBytes -= kept->second.value(QLatin1String("data")).toString().size();
                pulled.waiting.erase(kept);
            }
            takenSeq[rid] = *seq;
        }
        const qint64 now = clock_now_.now().toMSecsSinceEpoch();
        QString version;
        bool future = false;
        const auto consider = [&](const QString& stamp) {
            // Stamps merge as text: one not in the form this clock writes ("9-0-x", a wall
            // without its counter) could outrank every real stamp while its time reads as old.
            const HLC::Parts parts = HLC::parse(stamp);
            if (parts.wall > now + maxStampDriftMs ||
                HLC::format(parts.wall, parts.counter, parts.node) != stamp)
                future = true;
            if (version.isEmpty() || HLC::less(version, stamp)) version = stamp;
        };
        for (const auto& [name, field] : record.fields)
            consider(field.t);
        if (record.deleted) consider(*record.deleted);
        if (future) {
            reject(rid);
            return;
        }
        // Freshness: an older version of a record than one already taken is not applied.
        const auto seen = versions.find(rid);
        if (seen != versions.end() && HLC::less(version, seen->second)) return;
        const auto applied = appliedVersion_.find(rid);
        if (applied != appliedVersion_.end() && HLC::less(version, applied->second)) return;
        versions[rid] = version;
        for (const auto& [name, field] : record.fields)
            clock_->receive(field.t, now);
        if (record.deleted) clock_->receive(*record.deleted, now);
        if (!remoteRecordCache_.count(rid)) cacheOrder_.push_back(rid);
        remoteRecordCache_[rid] = record;
        while (cacheOrder_.size() > std::size_t(recordCacheSize)) {
            remoteRecordCache_.erase(cacheOrder_.front());
            cacheOrder_.pop_front();
        }
        if (const auto at = pulled.changeAt.find(rid); at != pulled.changeAt.end()) {
            pulled.changes[*at] = SyncChange{rid, std::move(record)};
        } else {
            pulled.changeAt[rid] = pulled.changes.size();
            pulled.changes.push_back(SyncChange{rid, std::move(record)});
        }
    };
    // Every request of the pull counts against its bounds, the fetches of waiting envelopes too;
    // its time is its pass's, and a request the pass's end refused or cut ends the pull with what
    // it took.
    int requests = 0;
    const auto spent = [&] {
        const auto left = passLeft();
        return requests >= maxPullRequests || (left && *left <= 0);
    };
    // What waited for a key first: a later envelope of the same record in this pull then wins.
    // One kept by its place only is fetched again once its epoch's key is held, a bounded number
    // per pull and within the pull's time; the rest wait for the next.
    waitingBytes = 0;
    int fetched = 0;
    // Once the pass's time is up, this one and the rest wait as they were.
    bool ended = false;
    const auto takeWaiting = [&](const QString& rid, const QJsonObject& kept, const QJsonObject& change) {
        try {
            take(change, true);
        } catch (const SyncProblem& problem) {
            if (!endedByPass(problem)) throw;
            ended = true;
            pulled.waiting[rid] = kept;
        }
    };
    for (auto& [rid, change] : std::exchange(pulled.waiting, {})) {
        if (ended) {
            pulled.waiting[rid] = change;
            continue;
        }
        if (change.value(QLatin1String("place")) != QJsonValue(true)) {
            takeWaiting(rid, change, change);
            continue;
        }
        const auto epoch = integer(change.value(QLatin1String("epoch")));
        const auto seq = integer(change.value(QLatin1String("seq")));
        if (!seq) continue;
        if (epoch && !keys.count(*epoch) && !reloaded) {
            reloaded = true;
            try {
                loadKeys();
            } catch (const SyncProblem& problem) {
                if (problem.kind() != SyncProblem::Kind::pending && !endedByPass(problem)) throw;
            }
            keys = spaceKeys();
            trusted = trust();
        }
        if (epoch && !keys.count(*epoch)) {
            reject(rid);
            if (!keys.empty() && *epoch > keys.rbegin()->first) sawEpoch(*epoch);
            pulled.waiting[rid] = change;
            continue;
        }
        if (fetched >= maxRefetches || spent()) {
            pulled.waiting[rid] = change;
            continue;
        }
        ++fetched;
        ++requests;
        QJsonObject page;
        try {
            page = call("GET", QStringLiteral("/sync/pull?since=%1&limit=1").arg(*seq - 1), std::nullopt, true);
        } catch (const SyncProblem& problem) {
            if (endedByPass(problem)) {
                ended = true;
                pulled.waiting[rid] = change;
                continue;
            }
            // Over the answer cap even alone: named, and its place kept for a later pass.
            if (problem.kind() != SyncProblem::Kind::server || problem.error() != QLatin1String("too_large")) throw;
            reject(rid);
            pulled.waiting[rid] = change;
            continue;
        }
        const QJsonArray found = page.value(QLatin1String("changes")).toArray();
        // Replaced since: the newer envelope came (or comes) through the pages.
        if (found.isEmpty() || found.first().toObject().value(QLatin1String("rid")) != QJsonValue(rid) ||
            integer(found.first().toObject().value(QLatin1String("seq"))) != seq)
            continue;
        takeWaiting(rid, change, found.first().toObject());
    }
    for (const auto& [rid, change] : pulled.waiting)
        waitingBytes += change.value(QLatin1String("data")).toString().size();
    // Where a one-record page is still over the answer cap, the cursor steps on one sequence
    // number at a time: `since` then runs ahead of the cursor until a page fits.
    qint64 since = pulled.cursor;
    int pages = 0;
    qint64 records = 0, bytes = 0;
    for (;;) {
        // The fetches of waiting envelopes may have used the pull's time: no page then. (Ahead of
        // the cursor, `since` only passed records too large for any answer.)
        if (ended || spent()) {
            pulled.cursor = since;
            break;
        }
        QJsonObject answer;
        try {
            ++requests;
            answer = call("GET", QStringLiteral("/sync/pull?since=%1&limit=%2").arg(since).arg(limit),
                          std::nullopt, true);
        } catch (const SyncProblem& problem) {
            if (endedByPass(problem)) {
                pulled.cursor = since;
                break;
            }
            if (problem.kind() != SyncProblem::Kind::server || problem.error() != QLatin1String("too_large"))
                throw;
            // A service that answers everything over the cap ends the pass as well.
            if (spent()) {
                pulled.cursor = since; // the next pull asks from here
                break;
            }
            // A page over the answer cap: ask for smaller pages rather than stall on this one.
            if (limit > 1) {
                limit = std::max(1, limit / 4);
                continue;
            }
            // One record alone is over the cap. Every record between the cursor and `since + 1` is
            // then that large (a smaller one would have been the page), so none is lost by stepping.
            // The transport refuses such an answer once its declared length or its bytes pass the
            // cap, before the rest comes, so the steps run to the pull's own bounds.
            ++since;
            continue;
        }
        if (since != pulled.cursor) {
            // The page after `since - 1` was too large and the one after `since` is not: the record
            // at `since` is the one. Its id cannot be read, so it is named by its number.
            const QString name = QStringLiteral("Nr. %1").arg(since);
            reject(name);
            pulled.cursor = since;
            limit = pullPageSize;
        }
        const QJsonValue changes = answer.value(QLatin1String("changes"));
        const QJsonValue moreValue = answer.value(QLatin1String("more"));
        // Not a page of this protocol: a fault of the service, not an empty pass.
        if (!changes.isArray() || !(moreValue.isUndefined() || moreValue.isBool()))
            throw SyncProblem::badAnswer();
        const QJsonArray page = changes.toArray();
        try {
            for (const QJsonValue& value : page) {
                const QJsonObject change = value.toObject();
                bytes += change.value(QLatin1String("data")).toString().size() +
                         change.value(QLatin1String("pad")).toString().size();
                take(change, false);
            }
        } catch (const SyncProblem& problem) {
            // A key listing for this page ran out of the pass's time: the page comes again from
            // its start at the next pull (taking a record twice changes nothing).
            if (!endedByPass(problem)) throw;
            pulled.cursor = since;
            break;
        }
        records += page.size();
        ++pages;
        const auto next = integer(answer.value(QLatin1String("next")));
        const bool more = moreValue == QJsonValue(true);
        // A page that names no later cursor would be asked for again and again.
        if (more && (!next || *next <= pulled.cursor)) break;
        if (next) pulled.cursor = *next;
        since = pulled.cursor;
        if (!more) {
            pulled.complete = true;
            break;
        }
        // Bounded, whatever the service says of more: what was taken counts, the rest comes
        // at the next pass from this cursor.
        if (pages >= maxPullPages || records >= maxPullRecords || bytes >= maxPullBytes || spent()) break;
    }
    try {
        awaitEpoch(seenEpochs);
    } catch (const SyncProblem& problem) {
        // A newer epoch not weighed yet: this pull has not shown all there is, and seals nothing.
        if (!endedByPass(problem)) throw;
        pulled.complete = false;
    }
    if (pulled.complete) {
        // At the head, through every check: what a first membership was owed.
        if (Trust done = trust(); done.pullOwed) {
            done.pullOwed = false;
            keepTrust(done);
        }
    }
    for (const auto& [rid, version] : versions)
        appliedVersion_[rid] = version;
    if (!versions.empty()) freshnessDirty_ = true;
    return pulled;
}

void SyncClient::pullIfOwed() {
    std::lock_guard guard(lock_);
    if (!trust().pullOwed) return;
    if (trust().fork) throw SyncProblem::forked();
    PassScope pass(*this);
    pullPages();
    if (trust().pullOwed) throw SyncProblem::unreachable();
}

SyncChannel::PullAnswer SyncClient::pull() {
    std::lock_guard guard(lock_);
    PassScope pass(*this);
    // In a fork even a member's record may come from the other branch.
    if (trust().fork) throw SyncProblem::forked();
    Pulled pulled = pullPages();
    const QString position = QString::number(pulled.cursor);
    PullAnswer answer{std::move(pulled.changes), position, pulled.complete};
    uncommitted_[position] = Pulled{{}, pulled.cursor, std::move(pulled.seqs), std::move(pulled.waiting), {}};
    return answer;
}

void SyncClient::commitPull(const QString& position) {
    std::lock_guard guard(lock_);
    const auto found = uncommitted_.find(position);
    if (found == uncommitted_.end()) return;
    // The waiting envelopes reach the disk before the cursor passes them, or they would be lost.
    if (found->second.waiting != waiting_) {
        waiting_ = found->second.waiting;
        freshnessDirty_ = true;
        if (!keepFreshness()) return;
    }
    std::map<QString, qint64> stored = seqs();
    for (const auto& [rid, seq] : found->second.seqs)
        stored[rid] = std::max(stored.count(rid) ? stored[rid] : 0, seq);
    setSeqs(stored);
    keepHead(found->second.cursor);
    keepFreshness(); // versions not kept stay held for this launch
    uncommitted_.clear();
}

SyncChannel::PushAnswer SyncClient::push(const std::map<QString, LWWRecord>& records) {
    std::lock_guard guard(lock_);
    PassScope pass(*this);
    if (!current()) throw SyncProblem::noKeys();
    // An owed rotation first: nothing new is sealed under a key a removed device holds. Then the
    // newest epoch the service offers, through every check: another device may have rotated.
    // Either cut by the pass's end seals nothing; the rows go at the next pass.
    try {
        settle();
        checkKeys();
    } catch (const SyncProblem& problem) {
        // Waiting for a newer key seals nothing; the pull still brings what the others wrote.
        if (problem.kind() != SyncProblem::Kind::awaitingKeys && !endedByPass(problem)) throw;
        return {};
    }
    PushAnswer answer;
    std::map<QString, LWWRecord> batch;
    qint64 bytes = 0;
    // What the service took counts; a batch the pass's end cut stays unsent and goes again.
    const auto send = [&](std::map<QString, LWWRecord> pending) {
        try {
            pushBatch(std::move(pending), answer);
            return true;
        } catch (const SyncProblem& problem) {
            if (!endedByPass(problem)) throw;
            return false;
        }
    };
    for (const auto& [rid, record] : records) {
        const qint64 size = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact).size();
        if (!batch.empty() && (int(batch.size()) >= pushBatchSize || bytes + size > pushBatchBytes)) {
            if (!send(std::exchange(batch, {}))) return answer;
            bytes = 0;
        }
        batch[rid] = record;
        bytes += size;
    }
    if (!batch.empty()) send(std::move(batch));
    return answer;
}

void SyncClient::pushBatch(std::map<QString, LWWRecord> pending, PushAnswer& answer) {
    C::SpaceKey key = *current();
    const zenthaccess::DeviceIdentity me = identity();
    const QByteArray author = me.publicKey();
    std::map<QString, qint64> pulledBases;
    for (int attempt = 0; attempt < 3 && !pending.empty(); ++attempt) {
        // A removal marked meanwhile, or a newer epoch a conflict pull showed: not under this key.
        settle();
        if (trust().awaited || !current()) return;
        key = *current();
        std::map<QString, qint64> bases = seqs();
        for (const auto& [rid, seq] : pulledBases)
            bases[rid] = std::max(bases.count(rid) ? bases[rid] : 0, seq);
        QJsonArray changes;
        for (const auto& [rid, record] : pending) {
            QString envelope;
            const QByteArray json = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact);
            const QByteArray signature = signed_(me, C::recordMessage(rid, key.epoch, json));
            try {
                envelope = C::encryptRecord(author + signature + json, rid, key);
            } catch (const support::Error&) {
                continue;
            }
            changes.append(QJsonObject{{"rid", rid},
                                       {"kind", "lww"},
                                       {"epoch", key.epoch},
                                       {"data", envelope},
                                       {"base", bases.count(rid) ? bases[rid] : 0}});
        }
        if (changes.isEmpty()) return;
        const QJsonObject result = call("POST", QStringLiteral("/sync/push"), QJsonObject{{"changes", changes}}, true);
        QStringList conflicts;
        std::map<QString, qint64> stored = seqs();
        for (const QJsonValue& value : result.value(QLatin1String("results")).toArray()) {
            const QJsonObject element = value.toObject();
            const QJsonValue rid = element.value(QLatin1String("rid"));
            if (!rid.isString()) continue;
            if (const auto seq = integer(element.value(QLatin1String("seq")))) {
                stored[rid.toString()] = *seq;
                if (pending.erase(rid.toString())) answer.accepted.insert(rid.toString());
            } else if (element.contains(QLatin1String("conflict"))) {
                conflicts.append(rid.toString());
            }
        }
        setSeqs(stored);
        if (conflicts.isEmpty()) return;
        // The conflict pull stores nothing: the engine's own pull fetches the same changes
        // again and commits them once they are applied.
        const Pulled pulled = pullPages();
        for (const auto& [rid, seq] : pulled.seqs)
            pulledBases[rid] = std::max(pulledBases.count(rid) ? pulledBases[rid] : 0, seq);
        for (const QString& rid : conflicts) {
            const auto mine = pending.find(rid);
            if (mine == pending.end()) continue;
            const LWWRecord* remote = nullptr;
            for (const SyncChange& change : pulled.changes)
                if (change.rid == rid) remote = &change.record;
            if (!remote) {
                const auto cached = remoteRecordCache_.find(rid);
                if (cached == remoteRecordCache_.end()) continue;
                remote = &cached->second;
            }
            mine->second = mine->second.mergedKeepingLosers(*remote).merged;
            answer.changes.push_back(SyncChange{rid, mine->second});
        }
    }
}

} // namespace syncing
