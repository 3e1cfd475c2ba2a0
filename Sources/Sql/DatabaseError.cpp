#include "DatabaseError.h"

#include <QCoreApplication>

namespace sql {

DatabaseError::DatabaseError(Kind kind, int resultCode, QString message, QString sql)
    : kind_(kind), resultCode_(resultCode), message_(std::move(message)), sql_(std::move(sql)) {}

DatabaseError DatabaseError::decoding(const QString& message) {
    return DatabaseError(Kind::decoding, 0, message);
}

DatabaseError DatabaseError::misuse(const QString& message) {
    return DatabaseError(Kind::misuse, 0, message);
}

QString DatabaseError::description() const {
    switch (kind_) {
    case Kind::decoding:
        return QCoreApplication::translate("sql", "Ein gespeicherter Wert der Datenbank ist ungültig (%1).")
            .arg(message_);
    case Kind::misuse:
        return QCoreApplication::translate("sql", "Interner Fehler beim Datenbankzugriff (%1).")
            .arg(message_);
    case Kind::sqlite:
        break;
    }
    return QCoreApplication::translate("sql", "Die Datenbank meldet einen Fehler (%1: %2).")
        .arg(resultCode_)
        .arg(message_);
}

} // namespace sql
