/*
 * Holds back start-up work behind one process-wide gate. Between hold() and shown(), run() queues
 * what it is given; with the gate open, as it is initially, it calls the work directly.
 */
#include "AfterFirstScreen.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace app::AfterFirstScreen {

namespace {

struct FirstScreenWaiting {
    QPointer<QObject> context;
    std::function<void()> start;
};

struct FirstScreenGate {
    bool held = false;
    std::vector<FirstScreenWaiting> waiting;
};

FirstScreenGate& firstScreenGate() {
    static FirstScreenGate shared;
    return shared;
}

} // namespace

void hold() { firstScreenGate().held = true; }

void shown() {
    FirstScreenGate& g = firstScreenGate();
    g.held = false;
    // A start may hand in more; with the gate open it runs at once.
    std::vector<FirstScreenWaiting> waiting = std::exchange(g.waiting, {});
    // The loop walks a list of its own, so a start that calls hold() and run() cannot change it
    // midway.
    for (FirstScreenWaiting& entry : waiting)
        if (entry.context) entry.start();
}

void run(QObject* context, std::function<void()> start) {
    FirstScreenGate& g = firstScreenGate();
    if (!g.held) {
        start();
        return;
    }
    g.waiting.push_back(FirstScreenWaiting{context, std::move(start)});
}

} // namespace app::AfterFirstScreen
