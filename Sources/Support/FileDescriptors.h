#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace support {

// Writes all of `bytes` to the descriptor, going on after short writes and interruptions. False
// when a write fails for good (errno tells why), e.g. when the reader of a pipe is gone.
bool writeAll(int fd, const QByteArray& bytes);

// The bytes of the regular file at `path`, opened without following a link in its last part and
// read no further than `maxBytes`. nullopt with errno telling why: ENOENT (no such file), ELOOP
// (a link), EINVAL (not a regular file), EFBIG (larger than `maxBytes`) or the read's own error.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

} // namespace support
