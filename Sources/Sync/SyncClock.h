#pragma once

#include <QString>
#include <mutex>
#include <optional>

namespace syncing {

// The hybrid logical clock that stamps this device's writes. Every stamp it makes is greater,
// as text, than every stamp it made or received before: the counter never goes past "ffff"
// (four hex digits keep text order equal to time order) but carries into the wall time.
// Thread-safe: tick, receive and tickAbove each take the clock's own lock.
class SyncClock {
public:
    static constexpr qint64 counterLimit = 0xffff;

    // Starts at the wall time and counter of `last` (its node ignored), else at 0 and 0.
    explicit SyncClock(QString node, const std::optional<QString>& last = std::nullopt);

    const QString& node() const { return node_; }

    // The next local stamp at wall time `now` (milliseconds since 1970).
    QString tick(qint64 now);
    // Moves the clock past a stamp another device wrote.
    void receive(const QString& stamp, qint64 now);
    // A local stamp greater than `floor` as well (the stamp a field last had, which may come
    // from a device whose clock runs ahead): receive, then tick, under one lock.
    QString tickAbove(const QString& floor, qint64 now);

private:
    void receiveLocked(qint64 wall, qint64 counter, qint64 now);
    void setCarried(qint64 wall, qint64 counter);

    std::mutex lock_;
    const QString node_;
    qint64 wall_ = 0;
    qint64 counter_ = 0;
};

} // namespace syncing
