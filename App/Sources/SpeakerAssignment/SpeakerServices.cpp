/*
 * Keeps the one process-wide set of services in a function-local static, which install()
 * overwrites and installed() hands out by reference, and holds the mapping from a match confidence
 * to its label and symbol.
 */
#include "SpeakerServices.h"

#include <QCoreApplication>

namespace speakerassignment {

namespace {
SpeakerServices& slot() {
    static SpeakerServices services;
    return services;
}
} // namespace

// Assigns into the same object, so references obtained earlier from installed() see the new
// services too.
void SpeakerServices::install(const SpeakerServices& services) {
    slot() = services;
}

const SpeakerServices& SpeakerServices::installed() {
    return slot();
}

QString NameSuggestion::id() const {
    return contact ? contact->id.toString(QUuid::WithoutBraces) : name;
}

ConfidenceLabel confidenceLabel(Confidence confidence) {
    switch (confidence) {
    case Confidence::sure:
        return {QCoreApplication::translate("speakerassignment", "Sicher"),
                QStringLiteral("checkmark.seal.fill")};
    case Confidence::likely:
        return {QCoreApplication::translate("speakerassignment", "Wahrscheinlich"),
                QStringLiteral("checkmark.circle")};
    case Confidence::unsure:
        break;
    }
    return {QCoreApplication::translate("speakerassignment", "Unsicher"),
            QStringLiteral("questionmark.circle")};
}

} // namespace speakerassignment
