#include "Storage/Database/NameCheck.h"

#include "Storage/Database/StorageError.h"

namespace storage {

QString checkedName(const QString& name) {
    // QChar::isSpace covers the Unicode separators, tab and every line break (LF to CR, NEL).
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw StorageError::emptyName();
    return trimmed;
}

} // namespace storage
