#include "LineLoop.h"

#include "Support/FileDescriptors.h"
#include "Support/TextTrimming.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace LineLoop {

namespace {

bool isBlank(const QByteArray& line) {
    for (const char c : line)
        if (c != ' ' && c != '\t') {
            // Rare: other space separators (U+00A0, U+2000…) need the decoded text.
            const QString text = QString::fromUtf8(line);
            for (const QChar ch : text)
                if (!support::isHorizontalBlank(ch)) return false;
            return true;
        }
    return true;
}

} // namespace

int run(const Read& read, const Write& write, const Handle& handle, const QByteArray& overlong,
        qsizetype longest, Counts* counts) {
    // The current line so far: at most `longest` bytes and a "\r" that may end it. Once it is
    // longer, its bytes are dropped up to its line feed.
    QByteArray line;
    bool tooLong = false;
    const auto finish = [&] {
        if (line.endsWith('\r')) line.chop(1);
        std::optional<QByteArray> answer;
        if (tooLong || line.size() > longest)
            answer = overlong;
        else if (!isBlank(line))
            answer = handle(line);
        line.clear();
        tooLong = false;
        return !answer || write(*answer + '\n');
    };
    char buffer[65536];
    for (;;) {
        const qsizetype n = read(buffer, sizeof buffer);
        if (n <= 0) {
            if (tooLong || !line.isEmpty()) finish(); // the last line without a line feed
            return 0;
        }
        // Only the new bytes are searched: the held part of the line has no line feed.
        for (const char *at = buffer, *end = buffer + n; at < end;) {
            const auto* feed = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
            const char* stop = feed ? feed : end;
            if (counts) counts->scanned += (feed ? feed + 1 : end) - at;
            if (!tooLong && line.size() + (stop - at) > longest + 1) {
                tooLong = true;
                line.clear();
            }
            if (!tooLong) {
                // Grown by hand, so that the line's buffer never exceeds the longest line either.
                const qsizetype size = line.size() + (stop - at);
                if (size > line.capacity())
                    line.reserve(std::min(longest + 1, std::max(size, 2 * line.capacity())));
                line.append(at, stop - at);
            }
            if (counts) counts->held = std::max(counts->held, line.capacity());
            if (!feed) break;
            if (!finish()) return 0;
            at = feed + 1;
        }
    }
}

int run(int input, int output, const Handle& handle, const QByteArray& overlong) {
    const Read read = [input](char* buffer, qsizetype size) -> qsizetype {
        for (;;) {
            const ssize_t n = ::read(input, buffer, size_t(size));
            if (n >= 0 || errno != EINTR) return n;
        }
    };
    const Write write = [output](const QByteArray& bytes) { return support::writeAll(output, bytes); };
    return run(read, write, handle, overlong);
}

} // namespace LineLoop
