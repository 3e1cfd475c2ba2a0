#pragma once

#include <QString>

namespace syncing {

// The text form of a hybrid-logical-clock stamp: "<wall ms, at least 13 digits>-<counter, at
// least 4 lower-case hex digits>-<node>". Stamps order by comparing them as text.
struct HLC {
    struct Parts {
        qint64 wall = 0;
        qint64 counter = 0;
        QString node;
        bool operator==(const Parts&) const = default;
    };

    static QString format(qint64 wall, qint64 counter, const QString& node);
    // Never fails: an unreadable wall time or counter reads as 0; fewer than three pieces give
    // wall 0, counter 0 and an empty node.
    static Parts parse(const QString& stamp);

    // Text order of two stamps: by Unicode scalar value, canonically equivalent texts equal.
    // Negative, zero or positive.
    static int compare(const QString& a, const QString& b);
    static bool less(const QString& a, const QString& b) { return compare(a, b) < 0; }
};

} // namespace syncing
