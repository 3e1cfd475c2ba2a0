#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

// The stdio transport of veskara-mcp: one message per line in, one answer per line out.
namespace LineLoop {

// Up to `size` bytes into `buffer`: how many, 0 at the end of input, below 0 when reading fails.
using Read = std::function<qsizetype(char* buffer, qsizetype size)>;
// All of `bytes`; false when nobody is left to read them.
using Write = std::function<bool(const QByteArray& bytes)>;
// The answer to one line, or nothing.
using Handle = std::function<std::optional<QByteArray>(const QByteArray& line)>;

// The longest line taken, without its line end.
inline constexpr qsizetype maxLine = 16 * 1024 * 1024;

// What one run did, for tests: the bytes looked at for line feeds, and the largest buffer one line
// took at any time.
struct Counts {
    qint64 scanned = 0;
    qsizetype held = 0;
};

// Reads `read` line by line until its end (a last line without a line feed counts; "\r" before
// the line feed is dropped), skips lines that hold only horizontal white space, hands every other
// line unchanged to `handle` and writes each answer plus a line feed in one `write`. A line longer
// than `longest` is answered with `overlong` instead; its bytes are dropped as they come, so one
// line never holds more than `longest` (and a "\r") in memory.
// Returns 0 at the end of input, and also when a write fails (nobody is left to answer).
// Single-threaded; lines are handled strictly in order.
int run(const Read& read, const Write& write, const Handle& handle, const QByteArray& overlong,
        qsizetype longest = maxLine, Counts* counts = nullptr);

// The same over file descriptors.
int run(int input, int output, const Handle& handle, const QByteArray& overlong);

} // namespace LineLoop
