#pragma once

#include <QString>

namespace storage {

// Deletes `path` only when it is a regular file (not a directory, not a symlink) whose
// canonical location lies inside the canonical `folder`, counted in whole path components
// ("/a/b-alt/x" is not inside "/a/b"). `path` must be absolute; "." and ".." are resolved by the
// file system, symlinks in its folders followed before the check. Meant for paths read from the
// library (mirror files, attachment copies), which another writer or a sync peer may have set.
// Returns whether the file was deleted; every refusal or file-system failure gives false.
// Linux only (checks the opened folder through /proc/self/fd). Any thread.
bool removeFileInside(const QString& folder, const QString& path);

} // namespace storage
