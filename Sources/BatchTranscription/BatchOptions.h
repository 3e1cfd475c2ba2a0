#pragma once

#include <QStringList>
#include <optional>

namespace batchtranscription {

// What a caller asks of one transcription.
struct BatchOptions {
    // How many speakers to expect.
    struct SpeakerHint {
        enum class Kind { exactly, atLeast };
        Kind kind = Kind::exactly;
        int count = 0;

        static SpeakerHint exactly(int n) { return {Kind::exactly, n}; }
        static SpeakerHint atLeast(int n) { return {Kind::atLeast, n}; }
        // From the number of calendar invitees: none below 3, else at least (invitees + 2) / 3,
        // at most 3.
        static std::optional<SpeakerHint> fromCalendar(int invitees);
        bool operator==(const SpeakerHint&) const = default;
    };

    QStringList languages; // language hints (codes)
    QStringList keyterms;  // names and vocabulary the recogniser should favour
    bool useEURegion = false;
    std::optional<SpeakerHint> speakers;

    bool operator==(const BatchOptions&) const = default;
};

} // namespace batchtranscription
