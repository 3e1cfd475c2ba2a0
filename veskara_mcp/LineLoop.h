#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

// The stdio transport of veskara-mcp: one message per line in, one answer per line out.
namespace LineLoop {

// Reads `input` line by line until its end (a last line without a line feed counts; "\r" before
// the line feed is dropped), skips lines that hold only horizontal white space, hands every other
// line unchanged to `handle` and writes each answer plus a line feed to `output` in one write.
// Returns 0 at the end of input, and also when `output` has been closed by the reader (nobody is
// left to answer). Single-threaded; lines are handled strictly in order.
int run(int input, int output, const std::function<std::optional<QByteArray>(const QByteArray&)>& handle);

} // namespace LineLoop
