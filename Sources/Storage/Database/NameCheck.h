#pragma once

#include <QString>

namespace storage {

// A name the user gives (self contact, areas, projects, tags): one line (pasted tabs and breaks
// become spaces), at most a line's bound long, trimmed of white space at both ends. Throws StorageError::emptyName when nothing is left; callers check before
// they open a transaction, so a refused name touches nothing.
QString checkedName(const QString& name);

} // namespace storage
