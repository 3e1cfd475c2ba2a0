#pragma once

#include "Sql/Record.h"

#include <QHash>
#include <QUuid>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sql {

// Records kept from one read of a table to the next, so that a long list read again after a
// change (the task list after a task was ticked off) decodes only the rows that changed and
// shares the records of the others with the list before it. A row is taken from the cache only
// when every column the record maps is stored exactly as when it was decoded: the same storage
// class and the same bytes. Rows are known by their first mapped column when it holds a 16-byte
// id; other rows are always decoded. Passes may run on several threads at once.
template <class R> class RecordCache {
    struct Entry {
        QUuid id;
        std::size_t offset = 0; // of the row's columns as stored, in Generation::stored
        std::size_t size = 0;
        std::shared_ptr<const R> record;
    };
    // What one pass read, in its order; the stored columns of all rows in one block, so that
    // comparing a list's rows walks memory in line.
    struct Generation {
        std::vector<Entry> entries;
        std::string stored;
        std::string_view storedOf(const Entry& entry) const {
            return std::string_view(stored).substr(entry.offset, entry.size);
        }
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
        ~Pass() {
            // The same rows in the same order, none changed: the cache stays as it is.
            if (!seen_ && inOrder_ == previous_->entries.size()) return;
            try {
                if (!seen_) diverge();
                std::shared_ptr<const Generation> generation = std::move(seen_);
                std::lock_guard lock(cache_.mutex_);
                cache_.generation_ = std::move(generation);
            } catch (...) {
                // Only a cache: the next pass decodes what it cannot find.
            }
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        // How many rows the last pass read: a size to reserve for.
        qsizetype previousCount() const { return qsizetype(previous_->entries.size()); }

        // The row's record: the cached one when the row is stored as it was, else decoded as
        // RecordReader does (with its errors).
        std::shared_ptr<const R> read(const Row& row) {
            if (positions_.empty()) {
                R probe{};
                R::columns(probe, [&]<class T>(const char* name, T&) {
                    positions_.push_back(row.index(QString::fromLatin1(name)).value_or(-1));
                });
            }
            const std::optional<QUuid> id = idOf(row);
            if (!id) return std::make_shared<const R>(reader_.read(row));
            const Generation& previous = *previous_;
            // Mostly the rows come as last time: the next one in line, unchanged.
            if (!seen_ && inOrder_ < previous.entries.size()) {
                const Entry& next = previous.entries[inOrder_];
                if (next.id == *id && matches(row, previous.storedOf(next))) {
                    ++inOrder_;
                    return next.record;
                }
            }
            if (!seen_) diverge();
            if (const Entry* known = find(*id); known && matches(row, previous.storedOf(*known))) {
                keep(*known, previous.storedOf(*known));
                return known->record;
            }
            const std::size_t offset = seen_->stored.size();
            append(row, seen_->stored);
            auto record = std::make_shared<const R>(reader_.read(row));
            seen_->entries.push_back({*id, offset, seen_->stored.size() - offset, record});
            return record;
        }

    private:
        std::optional<QUuid> idOf(const Row& row) const {
            if (positions_.front() < 0) return std::nullopt;
            const Row::Cell cell = row.cell(positions_.front());
            if (cell.storageClass != StorageClass::blob) return std::nullopt;
            const QByteArrayView bytes = cell.bytes();
            if (bytes.size() != 16) return std::nullopt;
            return QUuid::fromRfc4122(bytes);
        }

        // The row's mapped columns as stored, each as its storage class followed by its value (8
        // bytes for numbers, length and bytes for texts and blobs): two rows with the same form
        // decode to the same record.
        void append(const Row& row, std::string& out) const {
            for (const int position : positions_) {
                const Row::Cell cell = position < 0 ? Row::Cell{} : row.cell(position);
                out.push_back(char(cell.storageClass));
                switch (cell.storageClass) {
                case StorageClass::integer: {
                    const qint64 n = row.get<qint64>(cell, position);
                    out.append(reinterpret_cast<const char*>(&n), sizeof n);
                    break;
                }
                case StorageClass::real: {
                    const double d = row.get<double>(cell, position);
                    out.append(reinterpret_cast<const char*>(&d), sizeof d);
                    break;
                }
                case StorageClass::text:
                case StorageClass::blob: {
                    const QByteArrayView bytes = cell.bytes();
                    const qint64 size = bytes.size();
                    out.append(reinterpret_cast<const char*>(&size), sizeof size);
                    out.append(bytes.data(), std::size_t(size));
                    break;
                }
                default:
                    break;
                }
            }
        }

        // Whether the row's form is `stored`, compared in place.
        bool matches(const Row& row, std::string_view stored) const {
            const char* at = stored.data();
            const char* const end = at + stored.size();
            const auto same = [&](const void* bytes, std::size_t size) {
                if (std::size_t(end - at) < size || std::memcmp(at, bytes, size) != 0) return false;
                at += size;
                return true;
            };
            for (const int position : positions_) {
                const Row::Cell cell = position < 0 ? Row::Cell{} : row.cell(position);
                const char storageClass = char(cell.storageClass);
                if (!same(&storageClass, 1)) return false;
                switch (cell.storageClass) {
                case StorageClass::integer: {
                    const qint64 n = row.get<qint64>(cell, position);
                    if (!same(&n, sizeof n)) return false;
                    break;
                }
                case StorageClass::real: {
                    const double d = row.get<double>(cell, position);
                    if (!same(&d, sizeof d)) return false;
                    break;
                }
                case StorageClass::text:
                case StorageClass::blob: {
                    const QByteArrayView bytes = cell.bytes();
                    const qint64 size = bytes.size();
                    if (!same(&size, sizeof size) || !same(bytes.data(), std::size_t(size))) return false;
                    break;
                }
                default:
                    break;
                }
            }
            return at == end;
        }

        // From here on every row goes into a generation of its own, starting with those that
        // came in line so far.
        void diverge() {
            const Generation& previous = *previous_;
            seen_ = std::make_shared<Generation>();
            seen_->entries.reserve(previous.entries.size());
            seen_->stored.reserve(previous.stored.size());
            for (std::size_t i = 0; i < inOrder_; ++i)
                keep(previous.entries[i], previous.storedOf(previous.entries[i]));
        }

        void keep(const Entry& entry, std::string_view stored) {
            const std::size_t offset = seen_->stored.size();
            seen_->stored.append(stored);
            seen_->entries.push_back({entry.id, offset, stored.size(), entry.record});
        }

        // The previous pass's entry with the id, looked up once the rows no longer come in line.
        const Entry* find(const QUuid& id) {
            const std::vector<Entry>& previous = previous_->entries;
            if (!index_) {
                index_.emplace();
                index_->reserve(qsizetype(previous.size()));
                for (std::size_t i = 0; i < previous.size(); ++i)
                    index_->insert(previous[i].id, i);
            }
            const auto found = index_->constFind(id);
            return found == index_->cend() ? nullptr : &previous[*found];
        }

        RecordCache& cache_;
        std::shared_ptr<const Generation> previous_;
        std::size_t inOrder_ = 0;          // rows that came as the previous pass's first ones, unchanged
        std::shared_ptr<Generation> seen_; // once a row came otherwise: every row read
        std::optional<QHash<QUuid, std::size_t>> index_;
        std::vector<int> positions_;
        RecordReader<R> reader_;
    };

private:
    std::mutex mutex_;
    std::shared_ptr<const Generation> generation_ = std::make_shared<const Generation>();
};

} // namespace sql
