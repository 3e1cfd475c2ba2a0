#include "SpeechFramework/SpeechLibraries.h"

#include "Support/ProgramModule.h"

namespace speechframework {

SpeechLibraries* openSpeechLibraries(QString& problem) {
    const support::ProgramModule::Opened opened =
        support::ProgramModule::open(speechLibrariesModule, speechLibrariesEntry);
    if (!opened.entry) {
        problem = opened.problem;
        return nullptr;
    }
    return reinterpret_cast<SpeechLibrariesEntry>(opened.entry)();
}

} // namespace speechframework
