/*
 * Converts batch providers to fixed text identifiers and back, and tells which ones are offered.
 * The reverse lookup runs through toString, so the spellings exist in one place.
 */
#include "App/Sources/LaterServices.h"

namespace app {

QString toString(BatchProvider provider) {
    switch (provider) {
    case BatchProvider::soniox:
        return QStringLiteral("soniox");
    case BatchProvider::deepgram:
        return QStringLiteral("deepgram");
    case BatchProvider::assemblyAI:
        return QStringLiteral("assemblyai");
    case BatchProvider::openRouterDeepgram:
        return QStringLiteral("openrouter-deepgram");
    case BatchProvider::openRouterAssemblyAI:
        return QStringLiteral("openrouter-assemblyai");
    case BatchProvider::local:
        return QStringLiteral("local");
    }
    return {};
}

// Matches exactly and with case: "assemblyai" is found, "assemblyAI" and empty text give nullopt.
// A new provider must join this list as well as the switch, or its text won't convert back.
std::optional<BatchProvider> batchProviderFromString(const QString& text) {
    for (BatchProvider provider :
         {BatchProvider::soniox, BatchProvider::deepgram, BatchProvider::assemblyAI,
          BatchProvider::openRouterDeepgram, BatchProvider::openRouterAssemblyAI, BatchProvider::local})
        if (toString(provider) == text) return provider;
    return std::nullopt;
}

bool isOffered(BatchProvider provider) {
    return provider == BatchProvider::soniox || provider == BatchProvider::local;
}

} // namespace app
