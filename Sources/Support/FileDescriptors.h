#pragma once

#include <QByteArray>

namespace support {

// Writes all of `bytes` to the descriptor, going on after short writes and interruptions. False
// when a write fails for good (errno tells why), e.g. when the reader of a pipe is gone.
bool writeAll(int fd, const QByteArray& bytes);

} // namespace support
