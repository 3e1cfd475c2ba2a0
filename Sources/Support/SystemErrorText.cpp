/*
 * Picks a German sentence for an errno value in one switch and passes it through Qt's translation.
 * Numbers that mean the same to the user share a sentence; a number without a case ends in the
 * default branch, which shows it.
 */
#include "SystemErrorText.h"

#include <QCoreApplication>
#include <cerrno>

namespace support {

namespace {

QString text(const char* sentence) {
    // translate() returns the sentence itself when no installed translator has an entry for it, so
    // the German text needs no translation file.
    return QCoreApplication::translate("Support", sentence);
}

} // namespace

QString systemErrorText(int error) {
    switch (error) {
    case ENOENT:
        return text("Die Datei oder der Ordner ist nicht (mehr) da.");
    case EACCES:
    case EPERM:
        return text("Die Berechtigung fehlt.");
    case EIO:
        return text("Beim Lesen oder Schreiben hat der Datenträger einen Fehler gemeldet.");
    case ENOSPC:
    case EDQUOT:
        return text("Auf dem Datenträger ist kein Platz mehr.");
    case EROFS:
        return text("Der Datenträger ist schreibgeschützt.");
    case ENAMETOOLONG:
        return text("Der Name ist zu lang.");
    case EISDIR:
        return text("Das ist ein Ordner, keine Datei.");
    case ENOTDIR:
        return text("Ein Teil des Pfads ist kein Ordner.");
    case ELOOP:
        return text("Der Pfad enthält zu viele Verknüpfungen.");
    case EEXIST:
        return text("Die Datei gibt es schon.");
    case EMFILE:
    case ENFILE:
        return text("Es sind zu viele Dateien geöffnet.");
    case ENOMEM:
        return text("Der Arbeitsspeicher reicht nicht aus.");
    case EFBIG:
        return text("Die Datei ist zu groß.");
    case EBUSY:
    case ETXTBSY:
        return text("Die Datei ist gerade in Gebrauch.");
    case ENXIO:
    case ENODEV:
        return text("Das Gerät ist nicht erreichbar.");
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case ETIMEDOUT:
        return text("Die Netzwerkfreigabe ist nicht erreichbar.");
    case EINTR:
    // On Linux EWOULDBLOCK has the same value, so a case of its own would not compile.
    case EAGAIN:
        return text("Der Vorgang wurde unterbrochen.");
    default:
        // The number is filled in after the lookup, so a translation has to keep the %1.
        return text("Das System meldet den Fehler %1.").arg(error);
    }
}

} // namespace support
