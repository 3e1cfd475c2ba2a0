/*
 * Checks cluster boundaries, cluster counts, first-cluster lengths and length-limited prefixes
 * against one shared table. All positions are UTF-16 units, so one emoji can span several. The
 * table drives both the rule test and the prefix test, so a new row is checked in both. A separate
 * test counts clusters from four threads at once.
 */
#include "Support/Graphemes.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using support::firstGraphemeLength;
using support::graphemeBoundaries;
using support::graphemeCount;

namespace {

struct Case {
    const char* name;
    QString text;
    QList<qsizetype> boundaries; // cluster starts, then the length
};

// Extended grapheme clusters as UAX #29 defines them.
const Case cases[] = {
    {"empty", QString(), {0}},
    {"ascii", QStringLiteral("abc"), {0, 1, 2, 3}},
    {"CR LF is one cluster", QStringLiteral("a\r\nb"), {0, 1, 3, 4}},
    {"LF CR are two", QStringLiteral("\n\r"), {0, 1, 2}},
    {"combining marks", QStringLiteral("e\u0301\u0323x"), {0, 3, 4}},
    {"flags pair regional indicators", QStringLiteral("🇩🇪🇫🇷"), {0, 4, 8}},
    {"odd regional indicator", QStringLiteral("🇩🇪🇫"), {0, 4, 6}},
    {"skin tone modifier", QStringLiteral("👍🏽!"), {0, 4, 5}},
    {"ZWJ family", QStringLiteral("👨‍👩‍👧"), {0, 8}},
    {"Hangul jamo", QStringLiteral("\u1100\u1161\u11A8\u1100"), {0, 3, 4}},
    {"spacing mark", QStringLiteral("\u0915\u093F"), {0, 2}},
    {"astral character", QStringLiteral("a😀"), {0, 1, 3}},
    {"control breaks", QStringLiteral("a\u0001\u0301"), {0, 1, 2, 3}},
};

} // namespace

TEST(Graphemes, FollowExtendedClusterRules) {
    for (const Case& c : cases) {
        EXPECT_EQ(graphemeBoundaries(c.text), c.boundaries) << c.name;
        // The boundary list ends with the text length, so it holds one entry more than there are
        // clusters: {0, 1, 3, 4} means three, and {0} for the empty text means none.
        EXPECT_EQ(graphemeCount(c.text), c.boundaries.size() - 1) << c.name;
        const qsizetype first = c.boundaries.size() > 1 ? c.boundaries[1] : 0;
        EXPECT_EQ(firstGraphemeLength(c.text), first) << c.name;
    }
}

TEST(Graphemes, CountsLongTextsAcrossThreads) {
    // Each thread has its own iterator; interleaved use must not mix texts.
    const QString unit = QStringLiteral("e\u0301👨‍👩‍👧a");
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // One unit holds three clusters, and each thread repeats it a different number of
            // times (300, 303, 306 or 309 clusters), so a count taken from another thread's text
            // would be wrong.
            const QString text = unit.repeated(100 + t);
            for (int i = 0; i < 200; ++i)
                if (graphemeCount(text) != 3 * (100 + t)) ++wrong;
        });
    }
    // The threads hold references to unit and wrong, so they must end before the result is read
    // and the locals go away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

// A limit in UTF-16 units keeps everything up to the last cluster boundary within it; only a first
// cluster longer than the limit is cut, and then never inside a surrogate pair.
TEST(Graphemes, PrefixWithinALimitOfUnits) {
    for (const Case& c : cases) {
        // The limit runs one past the length, where the whole text must be kept.
        for (qsizetype limit = 0; limit <= c.text.size() + 1; ++limit) {
            qsizetype expected = 0;
            for (const qsizetype boundary : c.boundaries)
                if (boundary <= limit) expected = boundary;
            // No boundary above zero fits, so the first cluster is cut. The family emoji at limit
            // 4 would end on a high surrogate, so 3 units remain; at limit 1 nothing does.
            if (expected == 0 && limit > 0 && !c.text.isEmpty()) {
                expected = std::min(limit, c.text.size());
                if (c.text.at(expected - 1).isHighSurrogate()) --expected;
            }
            EXPECT_EQ(support::prefixWithin(c.text, limit), expected) << c.name << " within " << limit;
        }
    }
    const QString marks = QStringLiteral("a") + QStringLiteral("\u0301").repeated(5'000'000);
    EXPECT_EQ(support::prefixWithin(marks, 60000), 60000) << "one cluster of five million units";
}
