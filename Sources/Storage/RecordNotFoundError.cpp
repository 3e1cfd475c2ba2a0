/*
 * Supplies the translatable message for a vanished record; it leaves the table unnamed.
 */
#include "Storage/RecordNotFoundError.h"

#include <QCoreApplication>

namespace storage {

QString RecordNotFoundError::description() const {
    return QCoreApplication::translate("storage", "Der Eintrag existiert nicht mehr.");
}

} // namespace storage
