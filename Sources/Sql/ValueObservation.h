#pragma once

#include "Sql/DatabaseWriter.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace sql {

// Where an observation reads and delivers its values.
class Scheduler {
public:
    // Reads and delivers on the thread that started the observation (the first value) or that
    // committed the change, before that write call returns. Deliveries never overlap.
    static Scheduler immediate() { return Scheduler(nullptr, true); }
    // Reads and delivers on the thread of `context`, through its event loop; nothing is delivered
    // once `context` is destroyed.
    static Scheduler on(QObject* context) { return Scheduler(context, false); }
    // Reads on the process's one worker thread for observations and delivers on the thread of
    // `context` through its event loop, in the order of the reads; nothing is delivered once
    // `context` is destroyed. Unlike the others it coalesces: the next read starts once the last
    // value was delivered, and covers every commit since (the last value always shows the last
    // commit). For values too large to read on a window's thread.
    static Scheduler background(QObject* context) { return Scheduler(context, false, true); }

    bool isImmediate() const { return immediate_; }
    bool readsInBackground() const { return background_; }
    QObject* context() const { return context_; }

private:
    Scheduler(QObject* context, bool immediate, bool background = false)
        : context_(context), immediate_(immediate), background_(background) {}
    QPointer<QObject> context_;
    bool immediate_;
    bool background_;
};

// The untyped engine of a value observation.
// 1. The value is read once at the start and delivered: the first value is the current state.
// 2. After every committed write transaction that changed a table or column the last read
//    touched, the value is read again and delivered (one read per such commit, nothing coalesced
//    or dropped; the event queue is the buffer), except on a background scheduler, which
//    coalesces the commits that come while a value is on its way.
// 3. A read error ends the observation with that error.
// 4. Cancelling (or destroying the Observation handle) stops it; nothing is delivered afterwards.
class ObservationCore : public std::enable_shared_from_this<ObservationCore> {
public:
    // Reads the value and returns the call that delivers it.
    using Fetch = std::function<std::function<void()>(Connection&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    ObservationCore(std::shared_ptr<DatabaseWriter> writer, Fetch fetch, Scheduler scheduler,
                    OnError onError);
    void start();
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    void databaseDidCommit(const DatabaseChanges& changes);

private:
    void scheduleRefresh();
    void refreshImmediately();
    void refreshInBackground();
    void readInBackground();
    void backgroundReadDone();
    // Reads the value; the call that delivers it, or none when nothing is to be delivered.
    std::function<void()> read();
    void refresh();

    std::shared_ptr<DatabaseWriter> writer_;
    Fetch fetch_;
    Scheduler scheduler_;
    OnError onError_;
    std::atomic<bool> cancelled_{false};

    std::mutex mutex_;
    std::optional<DatabaseRegion> region_; // unknown until the first read, which sees every earlier commit
    bool fetching_ = false;
    std::vector<DatabaseChanges> changesDuringFetch_;
    bool running_ = false; // immediate or background scheduler: a refresh loop is active
    int pendingRefreshes_ = 0;
    bool stale_ = false; // background scheduler: a commit came after the read in hand began
};

// The handle of a running observation. Destroy it (on the scheduler's thread) to stop.
class Observation {
public:
    explicit Observation(std::shared_ptr<ObservationCore> core) : core_(std::move(core)) {}
    ~Observation() { cancel(); }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    void cancel() {
        if (core_) core_->cancel();
    }
    bool isCancelled() const { return !core_ || core_->isCancelled(); }

private:
    std::shared_ptr<ObservationCore> core_;
};

// Observes the value `fetch` reads. `onValue` receives every value; `onError` the error that
// ends the observation.
template <class T>
std::unique_ptr<Observation>
observe(std::shared_ptr<DatabaseWriter> writer, std::function<T(Connection&)> fetch, Scheduler scheduler,
        std::function<void(const T&)> onValue, ObservationCore::OnError onError = {}) {
    ObservationCore::Fetch untyped = [fetch = std::move(fetch), onValue = std::move(onValue)](Connection& c) {
        auto value = std::make_shared<T>(fetch(c));
        return std::function<void()>([onValue, value] { onValue(*value); });
    };
    auto core = std::make_shared<ObservationCore>(std::move(writer), std::move(untyped), std::move(scheduler),
                                                  std::move(onError));
    core->start();
    return std::make_unique<Observation>(std::move(core));
}

// observe() that leaves out a value equal to the one delivered just before it, so a commit that
// changes nothing visible reaches no view. Deliveries never overlap, which is all the remembered
// value needs.
template <class T>
std::unique_ptr<Observation> observeDistinct(std::shared_ptr<DatabaseWriter> writer,
                                             std::function<T(Connection&)> fetch, Scheduler scheduler,
                                             std::function<void(const T&)> onValue,
                                             ObservationCore::OnError onError = {}) {
    auto last = std::make_shared<std::optional<T>>();
    std::function<void(const T&)> distinct = [last, onValue = std::move(onValue)](const T& value) {
        if (*last && **last == value) return;
        *last = value;
        onValue(value);
    };
    return observe<T>(std::move(writer), std::move(fetch), std::move(scheduler), std::move(distinct),
                      std::move(onError));
}

} // namespace sql
