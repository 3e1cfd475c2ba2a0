#include "Storage/Database/NameCheck.h"

#include "Storage/Database/StorageError.h"
#include "Support/TextBounds.h"

namespace storage {

QString checkedName(const QString& name) {
    // QChar::isSpace covers the Unicode separators, so the spaces oneLine leaves at the ends go too.
    QString trimmed = support::oneLine(name).trimmed();
    if (trimmed.isEmpty()) throw StorageError::emptyName();
    return trimmed;
}

} // namespace storage
