#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace storage {

// A record held by reference, so that the values that carry the same record (the tasks of one
// meeting in the task list) share one copy of it instead of each holding its own. Never empty;
// read-only; compared by the record's value.
template <class R> class SharedRecord {
public:
    SharedRecord() : record_(std::make_shared<const R>()) {}
    SharedRecord(R record) : record_(std::make_shared<const R>(std::move(record))) {}
    // Shares a record already held elsewhere (a cache of decoded rows). Must not be null.
    explicit SharedRecord(std::shared_ptr<const R> record) : record_(std::move(record)) {}

    const R& get() const { return *record_; }
    const R& operator*() const { return *record_; }
    const R* operator->() const { return record_.get(); }
    operator const R&() const { return *record_; }

    friend bool operator==(const SharedRecord& a, const SharedRecord& b) {
        return a.record_ == b.record_ || *a.record_ == *b.record_;
    }
    friend bool operator==(const SharedRecord& a, const R& b) { return *a.record_ == b; }

private:
    std::shared_ptr<const R> record_;
};

// An optional record held by reference: read like std::optional<R> (test, *, ->), copied for the
// price of a pointer whether the record is there or not.
template <class R> class OptionalSharedRecord {
public:
    OptionalSharedRecord() = default;
    OptionalSharedRecord(std::nullopt_t) {}
    OptionalSharedRecord(R record) : record_(std::make_shared<const R>(std::move(record))) {}
    // Shares a record held elsewhere; null leaves it empty.
    explicit OptionalSharedRecord(std::shared_ptr<const R> record) : record_(std::move(record)) {}

    bool has_value() const { return record_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const R& operator*() const { return *record_; }
    const R* operator->() const { return record_.get(); }

    friend bool operator==(const OptionalSharedRecord& a, const OptionalSharedRecord& b) {
        if (a.record_ == b.record_) return true;
        return a.record_ && b.record_ && *a.record_ == *b.record_;
    }
    friend bool operator==(const OptionalSharedRecord& a, std::nullopt_t) { return !a.record_; }

private:
    std::shared_ptr<const R> record_;
};

} // namespace storage
