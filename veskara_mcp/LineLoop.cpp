#include "LineLoop.h"

#include "Support/FileDescriptors.h"
#include "Support/TextTrimming.h"

#include <QString>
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

int run(int input, int output, const std::function<std::optional<QByteArray>(const QByteArray&)>& handle) {
    QByteArray pending;
    char buffer[65536];
    bool ended = false;
    while (!ended) {
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
            if (pending.isEmpty()) break;
            pending += '\n'; // the last line without a line feed
        } else {
            pending.append(buffer, n);
        }
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf('\n', start); end >= 0; end = pending.indexOf('\n', start)) {
            QByteArray line = pending.mid(start, end - start);
            start = end + 1;
            if (line.endsWith('\r')) line.chop(1);
            if (isBlank(line)) continue;
            if (const std::optional<QByteArray> answer = handle(line))
                if (!support::writeAll(output, *answer + '\n')) return 0;
        }
        pending.remove(0, start);
    }
    return 0;
}

} // namespace LineLoop
