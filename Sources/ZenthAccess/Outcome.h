#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>
#include <utility>
#include <variant>

namespace zenthaccess {

// The result an asynchronous call hands to its callback: a value or the call's problem.
template <typename T, typename E> class Outcome {
public:
    Outcome(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Outcome(E problem) : v_(std::in_place_index<1>, std::move(problem)) {}

    bool ok() const { return v_.index() == 0; }
    const T& value() const { return std::get<0>(v_); }
    const E& problem() const { return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

// The value of a call that answers with nothing.
struct Done {
    bool operator==(const Done&) const = default;
};

// Runs `work` from the event loop of the application thread, never inside the caller's frame, so
// a callback never runs before the call that promised it has returned.
inline void post(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace zenthaccess
