/*
 * Builds the error thrown by the SQL layer and renders it twice: as a translatable sentence for
 * the user and as a plain English line for the log. The user's sentence is chosen by kind first
 * and, for SQLite failures, by result code.
 */
#include "DatabaseError.h"

#include <QCoreApplication>
#include <sqlite3.h>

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
    // What the user can act on; the code and SQLite's English text are in what().
    switch (primaryResultCode()) {
    // The switch runs on the low byte, so extended codes land with their family:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff gives 5, SQLITE_BUSY.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QCoreApplication::translate(
            "sql", "Die Bibliothek ist gerade von einem anderen Programm gesperrt.");
    case SQLITE_FULL:
        return QCoreApplication::translate("sql", "Der Speicherplatz ist voll: die Bibliothek kann nichts mehr "
                                                  "speichern.");
    case SQLITE_READONLY:
        return QCoreApplication::translate("sql", "Die Bibliothek lässt sich nur lesen, nicht schreiben.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QCoreApplication::translate("sql", "Die Bibliothek ist beschädigt.");
    default:
        break;
    }
    // Other codes are shown in full, not reduced to the low byte.
    return QCoreApplication::translate("sql", "Die Datenbank meldet einen Fehler (%1: %2).")
        .arg(resultCode_)
        .arg(message_);
}

// The text is rebuilt on each call into whatCache_, so a returned pointer holds until the next
// what() or the end of the object. Building it allocates and may throw, which noexcept would turn
// into termination; the literal needs no memory.
const char* DatabaseError::what() const noexcept {
    try {
        QString text = kind_ == Kind::sqlite ? QStringLiteral("SQLite error %1: %2").arg(resultCode_).arg(message_)
                                             : message_;
        whatCache_ = text.toStdString();
    } catch (...) {
        return "database error";
    }
    return whatCache_.c_str();
}

bool DatabaseError::isBusy() const {
    return kind_ == Kind::sqlite && (primaryResultCode() == SQLITE_BUSY || primaryResultCode() == SQLITE_LOCKED);
}

} // namespace sql
