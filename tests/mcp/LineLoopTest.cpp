// The line transport of veskara-mcp, fed from memory in reads of a chosen size.

#include "LineLoop.h"

#include <gtest/gtest.h>

namespace {

struct Fed {
    QByteArray out;
    LineLoop::Counts counts;
};

// `input` in reads of at most `step` bytes; every line is answered as "<line>", an overlong one
// as "E".
Fed feed(const QByteArray& input, qsizetype step, qsizetype longest) {
    Fed fed;
    qsizetype at = 0;
    const LineLoop::Read read = [&](char* buffer, qsizetype size) {
        const qsizetype n = std::min({step, size, input.size() - at});
        std::copy_n(input.constData() + at, n, buffer);
        at += n;
        return n;
    };
    const LineLoop::Write write = [&](const QByteArray& bytes) {
        fed.out += bytes;
        return true;
    };
    const LineLoop::Handle handle = [](const QByteArray& line) { return '<' + line + '>'; };
    EXPECT_EQ(LineLoop::run(read, write, handle, "E", longest, &fed.counts), 0);
    return fed;
}

TEST(LineLoop, LinesAroundTheLongestAreTakenOrAnsweredAsOverlong) {
    const QByteArray limit(16, 'a'), over(17, 'b'), far(5000, 'c');
    const struct {
        QByteArray input;
        QByteArray out;
    } cases[] = {
        {limit + "\nx\n", "<" + limit + ">\n<x>\n"},
        {limit + "\r\nx\n", "<" + limit + ">\n<x>\n"}, // the "\r" is no part of the line
        {limit + "b\r\nx\n", "E\n<x>\n"},
        {over + "\nx\n", "E\n<x>\n"},
        {over + "\r\nx\r\n", "E\n<x>\n"},
        {far + "\n\n" + far + "\nx\n" + over, "E\nE\n<x>\nE\n"}, // the last one without a line feed
        {"x\n" + far, "<x>\nE\n"},
    };
    for (const auto& c : cases)
        for (const qsizetype step :
             {qsizetype(1), qsizetype(3), qsizetype(16), qsizetype(17), qsizetype(65536)}) {
            const Fed fed = feed(c.input, step, 16);
            EXPECT_EQ(fed.out, c.out) << c.input.left(40).toStdString() << " in reads of " << step;
            // An overlong line is dropped as it comes, not gathered first.
            EXPECT_LE(fed.counts.held, 17) << c.input.left(40).toStdString() << " in reads of " << step;
        }
}

TEST(LineLoop, EveryByteIsLookedAtAboutOnce) {
    // One long line trickling in, then a short one: a loop that searches its whole buffer again
    // after every read looks at the long line's bytes thousands of times.
    const QByteArray line(256 * 1024, 'x');
    const QByteArray input = line + "\ny\n";
    for (const qsizetype step : {qsizetype(16), qsizetype(4096)}) {
        const Fed fed = feed(input, step, LineLoop::maxLine);
        EXPECT_EQ(fed.out, "<" + line + ">\n<y>\n");
        EXPECT_LE(fed.counts.scanned, 2 * input.size()) << "in reads of " << step;
    }
}

} // namespace
