#include "Storage/Database/StorageError.h"

#include <QCoreApplication>

namespace storage {

QString StorageError::description() const {
    switch (kind_) {
    case Kind::emptyName:
        return QCoreApplication::translate("storage", "Der Name darf nicht leer sein.");
    case Kind::tooManyTemplates:
        return QCoreApplication::translate("storage", "Es gibt höchstens zwei Templates.");
    case Kind::lastTemplate:
        return QCoreApplication::translate("storage", "Das letzte Template kann nicht gelöscht werden.");
    case Kind::meetingNotFound:
        return QCoreApplication::translate("storage", "Das Meeting wurde nicht gefunden.");
    case Kind::recordNotFound:
        return QCoreApplication::translate("storage", "Der Eintrag existiert nicht mehr.");
    }
    return {};
}

} // namespace storage
