#pragma once

#include "Platform/SecretBackend.h"

#include <QList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>

namespace testsupport {

// An in-memory keychain with both kinds of items (file-based, and data-protection by access
// group), whose calls can be made to answer a chosen status or to wait. It stands in for the
// Secret Service where a test needs a status Linux never produces (a refused probe, an
// unknown code) or a keychain call held at a chosen moment.
class ScriptedSecretBackend : public platform::SecretBackend {
public:
    using Query = platform::SecretQuery;
    using Predicate = std::function<bool(const Query&)>;
    enum class Call { copyMatching, update, add, remove };

    // Calls of `call` whose query matches `when` answer `status` and change nothing.
    void fail(Call call, std::int32_t status, Predicate when) {
        std::lock_guard guard(mutex_);
        failures_.push_back({call, std::move(when), status});
    }

    // copyMatching calls whose query matches `when` wait until `release()`.
    void hold(Predicate when) {
        std::lock_guard guard(mutex_);
        hold_ = std::move(when);
    }
    void release() {
        std::lock_guard guard(mutex_);
        hold_ = nullptr;
        changed_.notify_all();
    }
    // Waits until a call is being held; false after `timeout`.
    bool waitUntilHolding(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, timeout, [&] { return holding_ > 0; });
    }

    void put(const Query& query, const QByteArray& data) {
        std::lock_guard guard(mutex_);
        items_[key(query)] = data;
    }
    std::optional<QByteArray> item(const Query& query) const {
        std::lock_guard guard(mutex_);
        const auto found = items_.find(key(query));
        return found == items_.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    }
    // Every call so far, in order.
    QList<std::pair<Call, Query>> calls() const {
        std::lock_guard guard(mutex_);
        return calls_;
    }

    std::int32_t copyMatching(const Query& query, QByteArray* data) override {
        std::unique_lock guard(mutex_);
        if (hold_ && hold_(query)) {
            ++holding_;
            changed_.notify_all();
            changed_.wait(guard, [&] { return !hold_; });
            --holding_;
        }
        if (const auto status = begin(Call::copyMatching, query)) return *status;
        const auto found = items_.find(key(query));
        if (found == items_.end()) return platform::SecretStatus::itemNotFound;
        if (data) *data = found->second;
        return platform::SecretStatus::success;
    }
    std::int32_t update(const Query& query, const QByteArray& data) override {
        std::lock_guard guard(mutex_);
        if (const auto status = begin(Call::update, query)) return *status;
        const auto found = items_.find(key(query));
        if (found == items_.end()) return platform::SecretStatus::itemNotFound;
        found->second = data;
        return platform::SecretStatus::success;
    }
    std::int32_t add(const Query& query, const QByteArray& data) override {
        std::lock_guard guard(mutex_);
        if (const auto status = begin(Call::add, query)) return *status;
        if (!items_.try_emplace(key(query), data).second) return platform::SecretStatus::duplicateItem;
        return platform::SecretStatus::success;
    }
    std::int32_t remove(const Query& query) override {
        std::lock_guard guard(mutex_);
        if (const auto status = begin(Call::remove, query)) return *status;
        return items_.erase(key(query)) ? platform::SecretStatus::success
                                        : platform::SecretStatus::itemNotFound;
    }

private:
    using Key = std::tuple<QString, QString, bool, QString>;
    static Key key(const Query& q) {
        return {q.service, q.account, q.accessGroup.has_value(), q.accessGroup.value_or(QString())};
    }

    std::optional<std::int32_t> begin(Call call, const Query& query) {
        calls_.append({call, query});
        for (const auto& failure : failures_)
            if (failure.call == call && failure.when(query)) return failure.status;
        return std::nullopt;
    }

    struct Failure {
        Call call;
        Predicate when;
        std::int32_t status;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Key, QByteArray> items_;
    std::vector<Failure> failures_;
    QList<std::pair<Call, Query>> calls_;
    Predicate hold_;
    int holding_ = 0;
};

} // namespace testsupport
