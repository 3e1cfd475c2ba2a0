#include "BatchOptions.h"

#include <algorithm>

namespace batchtranscription {

std::optional<BatchOptions::SpeakerHint> BatchOptions::SpeakerHint::fromCalendar(int invitees) {
    if (invitees < 3) return std::nullopt;
    return atLeast(static_cast<int>(std::min<long long>((invitees + 2LL) / 3, 3)));
}

} // namespace batchtranscription
