#pragma once

#include <QFuture>
#include <QPromise>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace localtranscription {

// One thread that runs posted work in order. Destroying it runs what is queued, then stops.
class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> work);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// Runs `work` through `post` and hands its value, or what it threw, to the returned future.
template <typename T, typename Post, typename F> QFuture<T> promised(Post&& post, F&& work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    post([promise, work = std::forward<F>(work)]() mutable {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Runs `work` on a thread of its own.
template <typename T, typename F> QFuture<T> onOwnThread(F&& work) {
    return promised<T>([](std::function<void()> job) { std::thread(std::move(job)).detach(); },
                       std::forward<F>(work));
}

} // namespace localtranscription
