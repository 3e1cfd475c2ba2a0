#pragma once

#include "TestSupport.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QThread>
#include <exception>
#include <functional>

namespace fixtures {

// Collects what an observation delivers on this (the main) thread.
template <class T> struct Deliveries {
    QObject context;
    QList<T> values;
    bool offThread = false;
    std::exception_ptr error;
    std::function<void(const T&)> onValue() {
        return [this](const T& value) {
            offThread = offThread || QThread::currentThread() != context.thread();
            values.append(value);
        };
    }
    std::function<void(std::exception_ptr)> onError() {
        return [this](std::exception_ptr e) { error = e; };
    }
    // Runs the refreshes a commit queued; true when that delivered nothing new.
    bool quietAt(qsizetype count) {
        QCoreApplication::processEvents();
        return values.size() == count && !error;
    }
    bool waitFor(qsizetype count) {
        return testsupport::processEventsUntil([&] { return values.size() >= count || error; }) &&
               values.size() == count;
    }
};

} // namespace fixtures
