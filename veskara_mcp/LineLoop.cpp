#include "LineLoop.h"

#include "Support/FileDescriptors.h"
#include "Support/TextTrimming.h"

#include <QString>
#include <algorithm>
#include <cerrno>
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

int run(const Read& read, const Write& write, const Handle& handle, Counts* counts) {
    QByteArray pending;
    char buffer[65536];
    bool ended = false;
    while (!ended) {
        const qsizetype n = read(buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            if (pending.isEmpty()) break;
            pending += '\n'; // the last line without a line feed
        } else {
            pending.append(buffer, n);
        }
        if (counts) counts->held = std::max(counts->held, pending.size());
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = pending.indexOf('\n', start);
            if (counts) counts->scanned += (end >= 0 ? end + 1 : pending.size()) - start;
            if (end < 0) break;
            QByteArray line = pending.mid(start, end - start);
            start = end + 1;
            if (line.endsWith('\r')) line.chop(1);
            if (isBlank(line)) continue;
            if (const std::optional<QByteArray> answer = handle(line))
                if (!write(*answer + '\n')) return 0;
        }
        pending.remove(0, start);
    }
    return 0;
}

int run(int input, int output, const Handle& handle) {
    const Read read = [input](char* buffer, qsizetype size) -> qsizetype {
        for (;;) {
            const ssize_t n = ::read(input, buffer, size_t(size));
            if (n >= 0 || errno != EINTR) return n;
        }
    };
    const Write write = [output](const QByteArray& bytes) { return support::writeAll(output, bytes); };
    return run(read, write, handle, nullptr);
}

} // namespace LineLoop
