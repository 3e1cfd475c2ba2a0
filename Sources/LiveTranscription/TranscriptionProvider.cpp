#include "TranscriptionProvider.h"

#include <QCoreApplication>

namespace livetranscription {

QString toString(TranscriptionProvider provider) {
    switch (provider) {
    case TranscriptionProvider::apple:
        return QStringLiteral("apple");
    case TranscriptionProvider::deepgram:
        return QStringLiteral("deepgram");
    case TranscriptionProvider::soniox:
        return QStringLiteral("soniox");
    case TranscriptionProvider::local:
        return QStringLiteral("local");
    }
    return {};
}

std::optional<TranscriptionProvider> fromString(const QString& text,
                                                std::type_identity<TranscriptionProvider>) {
    for (const TranscriptionProvider provider : allTranscriptionProviders) {
        if (toString(provider) == text) return provider;
    }
    return std::nullopt;
}

QString displayName(TranscriptionProvider provider) {
    switch (provider) {
    // The on-device recogniser here is PocketSphinx; the stored identifier stays "apple".
    case TranscriptionProvider::apple:
        return QCoreApplication::translate("TranscriptionProvider", "PocketSphinx (lokal)");
    case TranscriptionProvider::deepgram:
        return QStringLiteral("Deepgram Nova-3");
    case TranscriptionProvider::soniox:
        return QStringLiteral("Soniox");
    case TranscriptionProvider::local:
        return QCoreApplication::translate("TranscriptionProvider", "Nemotron (lokal)");
    }
    return {};
}

bool requiresAPIKey(TranscriptionProvider provider) {
    return provider == TranscriptionProvider::deepgram || provider == TranscriptionProvider::soniox;
}

} // namespace livetranscription
