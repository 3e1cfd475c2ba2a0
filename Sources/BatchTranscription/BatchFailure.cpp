#include "BatchFailure.h"
#include "BatchTexts.h"

#include "KeltoUI/Account/AccountTexts.h"
#include "ZenthAccess/AccountProblem.h"

#include <QCoreApplication>
#include <cstring>

namespace batchtranscription {

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString AudioFileError::description() const {
    switch (kind_) {
    case Kind::read:
        return text("Die Audiodatei konnte nicht gelesen werden (%1).").arg(systemText(error_));
    case Kind::write:
        return text("Die Audiodatei für die Transkription konnte nicht geschrieben werden (%1).")
            .arg(systemText(error_));
    case Kind::tooLong:
        return text("Die Aufnahme ist zu lang für eine WAV-Datei.");
    }
    return {};
}

QString BatchFailure::description() const {
    if (const auto* error = get<BatchError>()) return error->description();
    if (const auto* error = get<AudioFileError>()) return error->description();
    // The account session's texts: the relay is the same service.
    if (const auto* problem = get<zenthaccess::ZenthDeviceProblem>())
        return keltoui::AccountTexts::deviceProblem(*problem);
    if (const auto* failure = get<zenthaccess::TransportFailure>()) {
        if (failure->tooLarge) return text("Die Antwort des Transkriptionsdienstes ist zu groß und wird nicht gelesen.");
        return keltoui::AccountTexts::problem(zenthaccess::AccountProblem::transportProblem(*failure));
    }
    return text("Die Transkription wurde abgebrochen.");
}

} // namespace batchtranscription
