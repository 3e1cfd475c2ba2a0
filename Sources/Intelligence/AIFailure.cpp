#include "AIFailure.h"

#include "Support/Error.h"
#include "ZenthAccess/ZenthAccessError.h"

#include <QCoreApplication>

namespace intelligence {

namespace {

QString text(const char* german) {
    return QCoreApplication::translate("Intelligence", german);
}

QString deviceText(zenthaccess::ZenthDeviceProblem problem) {
    switch (problem) {
    case zenthaccess::ZenthDeviceProblem::clock:
        return text("Die Uhr dieses Geräts geht falsch. Bitte Datum und Uhrzeit automatisch einstellen.");
    case zenthaccess::ZenthDeviceProblem::signing:
        return zenthaccess::ZenthAccessError::keyNotStored().description();
    case zenthaccess::ZenthDeviceProblem::unavailable:
        break;
    }
    return text("Das Gerät konnte nicht beim Dienst angemeldet werden.");
}

QString transportText(const zenthaccess::TransportFailure& failure) {
    if (failure.noNetwork) return text("Keine Internetverbindung.");
    if (failure.timedOut) return text("Der KI-Dienst hat nicht rechtzeitig geantwortet.");
    if (failure.tooLarge) return text("Die Antwort des KI-Dienstes ist zu groß und wird nicht gelesen.");
    return text("Der KI-Dienst ist nicht erreichbar.");
}

} // namespace

QString AIFailure::description() const {
    if (const auto* error = get<SummaryError>()) return error->description();
    if (const auto* problem = get<zenthaccess::ZenthDeviceProblem>()) return deviceText(*problem);
    if (const auto* failure = get<zenthaccess::TransportFailure>()) return transportText(*failure);
    if (get<BadServerResponse>() || get<UndecodableAnswer>())
        return text("Der KI-Dienst hat eine unerwartete Antwort gegeben.");
    if (const auto* error = get<std::exception_ptr>(); error && *error) {
        try {
            std::rethrow_exception(*error);
        } catch (const support::Error& thrown) {
            return thrown.description();
        } catch (...) {
        }
    }
    return text("Unbekannter Fehler.");
}

} // namespace intelligence
