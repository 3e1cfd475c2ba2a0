/*
 * Keeps a wall time and a counter under one lock and turns them into stamps. Local writes go
 * through tick or tickAbove, other devices' stamps through receive, and each path stores its
 * result through setCarried. Stamps are formatted after the lock is released, from copies taken
 * inside it.
 */
#include "Sync/SyncClock.h"

#include "Sync/HLC.h"

#include <algorithm>
#include <limits>

namespace syncing {

SyncClock::SyncClock(QString node, const std::optional<QString>& last) : node_(std::move(node)) {
    if (last) {
        const HLC::Parts parts = HLC::parse(*last);
        setCarried(parts.wall, parts.counter);
    }
}

// A counter beyond four hex digits would order by text, not value: it carries into the wall
// time instead, which keeps every later stamp greater.
void SyncClock::setCarried(qint64 wall, qint64 counter) {
    if (counter > counterLimit || counter < 0) {
        if (wall < std::numeric_limits<qint64>::max()) ++wall;
        counter = 0;
    }
    wall_ = wall;
    counter_ = counter;
}

QString SyncClock::tick(qint64 now) {
    qint64 wall, counter;
    {
        std::lock_guard guard(lock_);
        if (wall_ < now)
            setCarried(now, 0);
        else
            setCarried(wall_, counter_ >= counterLimit ? counterLimit + 1 : counter_ + 1);
        wall = wall_;
        counter = counter_;
    }
    return HLC::format(wall, counter, node_);
}

// The highest of clock, stamp and now becomes the wall time. If the clock holds it, the counter
// rises, past the stamp's too when their walls are equal; if now leads alone, it restarts at 0.
// Clock (100, 3), stamp (100, 7), now 90 gives (100, 8).
void SyncClock::receiveLocked(qint64 r, qint64 c, qint64 now) {
    // One more than a counter, without overflowing: anything past four digits carries anyway.
    const auto plusOne = [](qint64 v) { return v >= counterLimit ? counterLimit + 1 : v + 1; };
    const qint64 l = wall_;
    const qint64 k = counter_;
    const qint64 p = std::max(now, l);
    const qint64 m = std::max(p, r);
    qint64 next;
    if (m == l)
        next = (r >= p && c > k) ? plusOne(c) : plusOne(k);
    else if (r < p)
        next = 0;
    else
        next = plusOne(c);
    setCarried(m, next);
}

void SyncClock::receive(const QString& stamp, qint64 now) {
    const HLC::Parts parts = HLC::parse(stamp);
    std::lock_guard guard(lock_);
    receiveLocked(parts.wall, parts.counter, now);
}

QString SyncClock::tickAbove(const QString& floor, qint64 now) {
    const HLC::Parts parts = HLC::parse(floor);
    qint64 wall, counter;
    {
        // Holding the lock over both steps keeps other threads out between them. Floor (100, 7),
        // clock (90, 2), now 95: receiving gives (100, 8), the tick (100, 9).
        std::lock_guard guard(lock_);
        receiveLocked(parts.wall, parts.counter, now);
        if (wall_ < now)
            setCarried(now, 0);
        else
            setCarried(wall_, counter_ >= counterLimit ? counterLimit + 1 : counter_ + 1);
        wall = wall_;
        counter = counter_;
    }
    return HLC::format(wall, counter, node_);
}

} // namespace syncing
