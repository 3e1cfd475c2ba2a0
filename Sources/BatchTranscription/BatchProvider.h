#pragma once

#include <QString>
#include <array>
#include <optional>
#include <type_traits>

namespace batchtranscription {

// Who transcribes a recorded track after the meeting. The raw values are stored in settings and
// result files as they are. Only `soniox` and `local` have a transcriber; the others are names
// and prices that may still turn up in stored settings, results and cost estimates.
enum class BatchProvider { soniox, deepgram, assemblyAI, openRouterDeepgram, openRouterAssemblyAI, local };

// Declaration order, also the order of the price table.
inline constexpr std::array<BatchProvider, 6> allBatchProviders{BatchProvider::soniox,
                                                                BatchProvider::deepgram,
                                                                BatchProvider::assemblyAI,
                                                                BatchProvider::openRouterDeepgram,
                                                                BatchProvider::openRouterAssemblyAI,
                                                                BatchProvider::local};

// The providers the settings offer, in display order.
inline constexpr std::array<BatchProvider, 2> offeredBatchProviders{BatchProvider::soniox,
                                                                    BatchProvider::local};

// The raw value, also the provider's id: "soniox", "deepgram", "assemblyai", "openrouter-deepgram",
// "openrouter-assemblyai", "local".
QString toString(BatchProvider provider);
// Exactly the six raw values (case-sensitive); nothing for any other text.
std::optional<BatchProvider> fromString(const QString& text, std::type_identity<BatchProvider>);

// The first three are names; the last three go through the translations (German source).
QString displayName(BatchProvider provider);
bool viaOpenRouter(BatchProvider provider);
// Every provider but `local`.
bool requiresAPIKey(BatchProvider provider);

} // namespace batchtranscription
