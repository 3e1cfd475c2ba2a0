#include "BatchProvider.h"

#include <QCoreApplication>

namespace batchtranscription {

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

std::optional<BatchProvider> fromString(const QString& text, std::type_identity<BatchProvider>) {
    for (const BatchProvider provider : allBatchProviders) {
        if (toString(provider) == text) return provider;
    }
    return std::nullopt;
}

QString displayName(BatchProvider provider) {
    switch (provider) {
    case BatchProvider::soniox:
        return QStringLiteral("Soniox");
    case BatchProvider::deepgram:
        return QStringLiteral("Deepgram Nova-3");
    case BatchProvider::assemblyAI:
        return QStringLiteral("AssemblyAI Universal-3.5 Pro");
    case BatchProvider::openRouterDeepgram:
        return QCoreApplication::translate("BatchTranscription", "Deepgram Nova-3 (über OpenRouter)");
    case BatchProvider::openRouterAssemblyAI:
        return QCoreApplication::translate("BatchTranscription",
                                           "AssemblyAI Universal-3.6 Pro (über OpenRouter)");
    case BatchProvider::local:
        return QCoreApplication::translate("BatchTranscription", "Parakeet mit Sprechertrennung (lokal)");
    }
    return {};
}

bool viaOpenRouter(BatchProvider provider) {
    return provider == BatchProvider::openRouterDeepgram || provider == BatchProvider::openRouterAssemblyAI;
}

bool requiresAPIKey(BatchProvider provider) {
    return provider != BatchProvider::local;
}

} // namespace batchtranscription
