#pragma once

#include "BatchTranscription/BatchProvider.h"

namespace batchtranscription {

// Prices in US dollars, for cost estimates and the usage ledger.
namespace Pricing {

inline constexpr double liveSonioxPerHour = 0.12;
inline constexpr double liveDeepgramPerHour = 0.552;
inline constexpr double summaryInputPerMillion = 0.1;
inline constexpr double summaryOutputPerMillion = 0.5;

// Per hour of transcribed audio; `local` costs nothing.
constexpr double batchPerHour(BatchProvider provider) {
    switch (provider) {
    case BatchProvider::soniox:
        return 0.1;
    case BatchProvider::deepgram:
        return 0.312;
    case BatchProvider::assemblyAI:
        return 0.22999999999999998;
    case BatchProvider::openRouterDeepgram:
        return 0.2592;
    case BatchProvider::openRouterAssemblyAI:
        return 0.2988;
    case BatchProvider::local:
        return 0.0;
    }
    return 0.0;
}

} // namespace Pricing
} // namespace batchtranscription
