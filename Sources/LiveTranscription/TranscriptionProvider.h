#pragma once

#include <QString>
#include <array>
#include <optional>
#include <type_traits>

namespace livetranscription {

// The live engines. Their texts are stored as they are ("apple", "deepgram", "soniox", "local").
enum class TranscriptionProvider { apple, deepgram, soniox, local };

inline constexpr std::array<TranscriptionProvider, 4> allTranscriptionProviders{
    TranscriptionProvider::apple, TranscriptionProvider::deepgram, TranscriptionProvider::soniox,
    TranscriptionProvider::local};

// The engines the settings offer, in display order. Deepgram has no live engine.
inline constexpr std::array<TranscriptionProvider, 3> offeredTranscriptionProviders{
    TranscriptionProvider::soniox, TranscriptionProvider::local, TranscriptionProvider::apple};

QString toString(TranscriptionProvider provider);
// Exactly the four raw values (case-sensitive); nothing for any other text.
std::optional<TranscriptionProvider> fromString(const QString& text,
                                                std::type_identity<TranscriptionProvider>);

// "PocketSphinx (lokal)" and "Nemotron (lokal)" go through the translations; the other two are names.
QString displayName(TranscriptionProvider provider);
bool requiresAPIKey(TranscriptionProvider provider);

} // namespace livetranscription
