#pragma once

#include "Sql/Record.h"

#include <QHash>
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sql {

// Records kept from one read of a table to the next, so that a long list read again after a
// change (the task list after a task was ticked off) decodes only the rows that changed and
// shares the records of the others with the list before it. A row is taken from the cache only
// when every column the record maps is stored exactly as when it was decoded: the same storage
// class and the same bytes, which a 128-bit digest under keys of this cache's own (drawn at
// random) tells without keeping a copy of the bytes. Rows are known by their first mapped column
// when it holds a 16-byte id; other rows are always decoded. Passes may run on several threads
// at once.
//
// A list of many values that each carry some of the records (the task list) can have them share
// one owner instead of each counting references on its own records: see Pass::owner.
template <class R> class RecordCache {
    // Of a row's mapped columns as stored.
    struct Digest {
        quint64 first = 0, second = 0;
        bool operator==(const Digest&) const = default;
    };
    struct Entry {
        QUuid id;
        Digest digest;
        std::shared_ptr<const R> record;
    };
    // What one pass read, in its order. The entries have an allocation of their own: they hold
    // the records, and whoever shares the records through them then does not keep the index
    // alive.
    struct Generation {
        std::shared_ptr<const std::vector<Entry>> rows = std::make_shared<const std::vector<Entry>>();
        const std::vector<Entry>& entries() const { return *rows; }
        // The entry with the id, for rows that do not come in line; the index is made once.
        const Entry* find(const QUuid& id) const {
            std::call_once(indexed, [this] {
                index.reserve(qsizetype(entries().size()));
                for (std::size_t i = 0; i < entries().size(); ++i)
                    index.insert(entries()[i].id, i);
            });
            const auto found = index.constFind(id);
            return found == index.cend() ? nullptr : &entries()[*found];
        }
        mutable std::once_flag indexed;
        mutable QHash<QUuid, std::size_t> index;
    };

public:
    // The records of one statement's rows. When it ends, what it read replaces the cache's
    // content, so rows the statement no longer returns leave the cache: use one pass per
    // statement that reads the whole set the cache keeps.
    class Pass {
    public:
        explicit Pass(RecordCache& cache) : cache_(cache) {
            std::lock_guard lock(cache.mutex_);
            previous_ = cache.generation_;
        }
        ~Pass() { finish(); }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        // How many rows the last pass read: a size to reserve for.
        qsizetype previousCount() const { return qsizetype(previous_->entries().size()); }
        // How many rows a first read (nothing kept yet) is about to bring, at most: its entries
        // are then laid out once rather than grown and copied.
        void expect(qsizetype rows) {
            if (previous_->entries().empty() && rows > 0) first_.reserve(std::size_t(rows));
        }

        // One object that keeps every record this pass handed out alive as long as it lives. Values
        // that hold many of the records take it as the owner of each (std::shared_ptr's aliasing
        // constructor), so that copying and dropping them counts on this one object rather than
        // on every record, which with records spread over memory costs a cache miss each. Ends
        // the pass: call it after the last read.
        std::shared_ptr<const void> owner() {
            if (owner_) return owner_;
            finish();
            if (published_ && loose_.empty()) return owner_ = published_->rows;
            // The records the cache does not hold are held beside it.
            struct Held {
                std::shared_ptr<const std::vector<Entry>> rows;
                std::vector<Seen> seen;
                std::vector<Entry> first;
                std::vector<std::shared_ptr<const R>> loose;
            };
            return owner_ = std::make_shared<const Held>(
                       Held{published_ ? published_->rows : previous_->rows,
                            published_ ? std::vector<Seen>() : std::move(seen_),
                            published_ ? std::vector<Entry>() : std::move(first_), std::move(loose_)});
        }

        // The row's record: the cached one when the row is stored as it was, else decoded as
        // RecordReader does (with its errors). The reference holds until the next read, the
        // record itself as long as the pass and then as long as its owner().
        const std::shared_ptr<const R>& read(const Row& row) {
            if (positions_.empty()) {
                R probe{};
                R::columns(probe, [&]<class T>(const char* name, T&) {
                    positions_.push_back(row.index(QString::fromLatin1(name)).value_or(-1));
                });
            }
            const std::optional<QUuid> id = idOf(row);
            if (!id) return loose_.emplace_back(std::make_shared<const R>(reader_.read(row)));
            const Generation& previous = *previous_;
            // Mostly the rows come as last time: the next one in line, unchanged.
            const Digest digest = digestOf(row);
            // Nothing kept yet: every row is decoded, in the order it becomes the content.
            if (previous.entries().empty()) {
                changed_ = true;
                first_.push_back({*id, digest, std::make_shared<const R>(reader_.read(row))});
                return first_.back().record;
            }
            if (!diverged_ && inOrder_ < previous.entries().size()) {
                const Entry& next = previous.entries()[inOrder_];
                if (next.id == *id && next.digest == digest) {
                    ++inOrder_;
                    return next.record;
                }
            }
            diverged_ = true;
            if (const Entry* known = previous.find(*id); known && known->digest == digest) {
                seen_.push_back({known, {}});
                return known->record;
            }
            changed_ = true;
            auto record = std::make_shared<const R>(reader_.read(row));
            seen_.push_back({nullptr, {*id, digest, std::move(record)}});
            return seen_.back().fresh.record;
        }

    private:
        // What the pass read becomes the cache's content; published_ is then what holds it.
        void finish() {
            if (finished_) return;
            finished_ = true;
            // The same rows, none changed (in line or not): the cache stays as it is.
            const std::size_t read = inOrder_ + seen_.size() + first_.size();
            if (!changed_ && read == previous_->entries().size()) {
                published_ = previous_;
                return;
            }
            try {
                const std::vector<Entry>& previous = previous_->entries();
                auto generation = std::make_shared<Generation>();
                auto rows = std::make_shared<std::vector<Entry>>();
                if (!first_.empty()) {
                    // A first read's entries are the content as they stand, taken over whole
                    // (a move cannot throw, so they are never lost half-way).
                    *rows = std::move(first_);
                } else {
                    rows->reserve(read);
                    // Every row decoded now: what this pass collected is the content as it
                    // stands, taken over rather than copied (nothing throws once the entries are
                    // reserved).
                    if (inOrder_ == 0 &&
                        std::all_of(seen_.begin(), seen_.end(), [](const Seen& row) { return !row.kept; })) {
                        for (Seen& row : seen_)
                            rows->push_back(std::move(row.fresh));
                    } else {
                        for (std::size_t i = 0; i < inOrder_; ++i)
                            rows->push_back(previous[i]);
                        for (const Seen& row : seen_)
                            rows->push_back(row.kept ? *row.kept : row.fresh);
                    }
                }
                generation->rows = std::move(rows);
                published_ = std::move(generation);
                std::lock_guard lock(cache_.mutex_);
                cache_.generation_ = published_;
            } catch (...) {
                // Only a cache: the next pass decodes what it cannot find.
            }
        }

        std::optional<QUuid> idOf(const Row& row) const {
            if (positions_.front() < 0) return std::nullopt;
            const Row::Cell cell = row.cell(positions_.front());
            if (cell.storageClass != StorageClass::blob) return std::nullopt;
            const QByteArrayView bytes = cell.bytes();
            if (bytes.size() != 16) return std::nullopt;
            return QUuid::fromRfc4122(bytes);
        }

        // The digest of the row's mapped columns as stored, each as its storage class followed by
        // its value (8 bytes for numbers, length and bytes for texts and blobs): two rows of one
        // digest decode to the same record. The columns are laid out one after another and hashed
        // at once under each of the cache's two keys: hashing each column apart cost more than
        // decoding the row.
        Digest digestOf(const Row& row) {
            // Written in place, each head a store of known size: a vector's insert of each few
            // bytes, or a copy of unknown size per column, cost more than the hashing.
            std::size_t used = 0;
            for (const int position : positions_) {
                const Row::Cell cell = position < 0 ? Row::Cell{} : row.cell(position);
                qint64 head[2] = {qint64(cell.storageClass), 0};
                switch (cell.storageClass) {
                case StorageClass::integer:
                    head[1] = row.get<qint64>(cell, position);
                    std::memcpy(room(used, sizeof head), head, sizeof head);
                    used += sizeof head;
                    break;
                case StorageClass::real: {
                    const double d = row.get<double>(cell, position);
                    std::memcpy(&head[1], &d, sizeof d);
                    std::memcpy(room(used, sizeof head), head, sizeof head);
                    used += sizeof head;
                    break;
                }
                case StorageClass::text:
                case StorageClass::blob: {
                    const QByteArrayView bytes = cell.bytes();
                    head[1] = bytes.size();
                    char* at = room(used, sizeof head + std::size_t(bytes.size()));
                    std::memcpy(at, head, sizeof head);
                    if (!bytes.isEmpty()) std::memcpy(at + sizeof head, bytes.data(), std::size_t(bytes.size()));
                    used += sizeof head + std::size_t(bytes.size());
                    break;
                }
                default:
                    std::memcpy(room(used, sizeof head[0]), head, sizeof head[0]);
                    used += sizeof head[0];
                    break;
                }
            }
            return {qHashBits(layout_.data(), used, cache_.keys_[0]), qHashBits(layout_.data(), used, cache_.keys_[1])};
        }

        // Where `size` more bytes go after the `used` ones of the layout.
        char* room(std::size_t used, std::size_t size) {
            if (used + size > layout_.size()) layout_.resize(std::max(2 * layout_.size(), used + size + 256));
            return layout_.data() + used;
        }

        // A row read after the rows stopped coming in line: an unchanged entry of the last
        // pass, or one decoded now.
        struct Seen {
            const Entry* kept;
            Entry fresh;
        };

        RecordCache& cache_;
        std::shared_ptr<const Generation> previous_;
        std::shared_ptr<const Generation> published_; // once finished; none when that failed
        bool finished_ = false;
        std::shared_ptr<const void> owner_;
        std::size_t inOrder_ = 0; // rows that came as the previous pass's first ones, unchanged
        bool diverged_ = false;   // a row came otherwise; from then on seen_ holds every row
        bool changed_ = false;    // a row was decoded now
        std::vector<Seen> seen_;
        std::vector<Entry> first_; // every row of a pass after which nothing was kept
        std::vector<std::shared_ptr<const R>> loose_; // rows without an id
        std::vector<int> positions_;
        std::vector<char> layout_; // the row being digested, kept for its allocation
        RecordReader<R> reader_;
    };

private:
    const quint64 keys_[2] = {QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    std::mutex mutex_;
    std::shared_ptr<const Generation> generation_ = std::make_shared<const Generation>();
};

} // namespace sql
