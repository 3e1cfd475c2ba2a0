#include "KeltoUI/Account/AccountTexts.h"

#include "ZenthAccess/ZenthAccessError.h"

#include <QCoreApplication>

namespace keltoui::AccountTexts {

namespace {

QString text(const char* german) {
    return QCoreApplication::translate("KeltoUI", german);
}

} // namespace

QString problem(const zenthaccess::AccountProblem& problem) {
    using Kind = zenthaccess::AccountProblem::Kind;
    switch (problem.kind) {
    case Kind::wrongCodeTries:
        if (problem.triesLeft == 1) return text("Der Code stimmt nicht. Noch ein Versuch.");
        return text("Der Code stimmt nicht. Noch %1 Versuche.").arg(problem.triesLeft);
    case Kind::wrongCode:
        return text("Der Code stimmt nicht.");
    case Kind::server:
        return text("Der Server hat die Anfrage abgelehnt (%1). Später noch einmal versuchen.")
            .arg(problem.status);
    case Kind::notAvailable:
        return text("Der Dienst ist gerade nicht verfügbar. Später noch einmal versuchen.");
    case Kind::codeExpired:
        return text("Der Code ist abgelaufen. Fordere einen neuen an.");
    case Kind::codeUsed:
        return text("Dieser Code oder Link wurde schon benutzt. Fordere einen neuen an.");
    case Kind::noAccount:
        return text("Zu dieser Anmeldung gibt es kein Konto.");
    case Kind::tooManyAttempts:
        return text("Zu viele Versuche. Warte einen Moment und versuch es dann noch einmal.");
    case Kind::codeMissing:
        return text("Es fehlt ein Code. Fordere einen neuen an.");
    case Kind::tooManyTries:
        return text("Zu viele falsche Codes. Fordere einen neuen Code an.");
    case Kind::slowDown:
        return text("Zu viele Anfragen in kurzer Zeit. Warte einen Moment.");
    case Kind::testMailNotAllowed:
        return text("Diese Adresse ist für den Testserver nicht freigegeben.");
    case Kind::invalidLink:
        return text("Der Anmeldelink gilt nicht mehr. Fordere einen neuen Code an.");
    case Kind::unreachable:
        return text("Keine Verbindung zum Server. Später noch einmal versuchen.");
    case Kind::invalidEmail:
        return text("Diese E-Mail-Adresse ist ungültig.");
    case Kind::emailNotAllowed:
        return text("Diese E-Mail-Adresse ist nicht zugelassen.");
    case Kind::clockOff:
        return text("Die Uhr dieses Geräts geht falsch. Bitte Datum und Uhrzeit automatisch einstellen.");
    case Kind::offline:
        return text("Keine Internetverbindung.");
    case Kind::signing:
        return zenthaccess::ZenthAccessError::keyNotStored().description();
    case Kind::tooLarge:
        return text("Die Antwort des Servers war zu groß. Später noch einmal versuchen.");
    }
    return text("Der Dienst ist gerade nicht verfügbar. Später noch einmal versuchen.");
}

QString deviceProblem(zenthaccess::ZenthDeviceProblem problem) {
    switch (problem) {
    case zenthaccess::ZenthDeviceProblem::clock:
        return text("Die Uhr dieses Geräts geht falsch. Bitte Datum und Uhrzeit automatisch einstellen.");
    case zenthaccess::ZenthDeviceProblem::signing:
        return zenthaccess::ZenthAccessError::keyNotStored().description();
    case zenthaccess::ZenthDeviceProblem::unavailable:
        break;
    }
    return text("Keine Verbindung zum Server. Später noch einmal versuchen.");
}

QString regionNotChanged() {
    return text("Die Region ließ sich gerade nicht ändern. Versuch es gleich noch einmal.");
}

QString logoutNotConfirmed() {
    return text("Auf diesem Gerät abgemeldet. Der Server hat die Abmeldung nicht bestätigt, darum kann "
                "dieses Gerät noch in deinem Konto aufgeführt sein.");
}

QString sessionNotStored(const QString& reason) {
    return text("Die Anmeldung kann nicht im Schlüsselbund gespeichert werden. %1").arg(reason);
}

QString sessionNotRemoved(const QString& reason) {
    return text("Die Anmeldung kann nicht aus dem Schlüsselbund entfernt werden. %1").arg(reason);
}

QString otherAccount() {
    return text("Der Anmeldelink gehört zu einer anderen E-Mail-Adresse. Die Anmeldung wurde verworfen.");
}

QString browserNotOpened() {
    return text("Der Browser kann nicht geöffnet werden.");
}

QString appleNotStarted() {
    return text("Die Anmeldung mit Apple kann gerade nicht starten.");
}

QString appleFailed() {
    return text("Die Anmeldung mit Apple ist fehlgeschlagen.");
}

} // namespace keltoui::AccountTexts
