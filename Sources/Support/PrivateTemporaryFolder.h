#pragma once

#include <QString>
#include <optional>

namespace support {

// The application's own folder for temporary files, never the shared /tmp:
// "$XDG_RUNTIME_DIR/veskara" when that variable holds an absolute path, else the cache location
// followed by "/tmp". Made when missing (each new folder 0700). An existing one must be a real
// folder (a link there is never followed) owned by this user; its mode is narrowed to 0700.
// Nothing, with errno set, when no such folder can be had. Any thread.
std::optional<QString> privateTemporaryFolder();

} // namespace support
