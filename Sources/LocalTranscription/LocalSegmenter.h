#pragma once

#include "LocalTranscription/SpeechToolkit.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace localtranscription {

// Decides when recognised text of a live stream becomes final: after `pause` seconds without a
// new token, or, once the open text spans more than `maxSeconds`, at its last sentence end.
struct LocalSegmenter {
    struct Section {
        QString text;
        qint64 startMs = 0;
        qint64 endMs = 0;
        bool operator==(const Section&) const = default;
    };

    double pause = 1.0;
    double maxSeconds = 25.0;
    std::vector<TokenTiming> pending;

    // Appends the tokens that carry text ("<blank>", "<pad>" and empty ones do not).
    void add(std::span<const TokenTiming> timings);
    // The sections complete after `audioSeconds` of audio, removed from `pending`.
    std::vector<Section> closed(double audioSeconds);
    // Everything pending as one section (none when it forms no word); `pending` is emptied.
    std::optional<Section> flush();
    // The section of some tokens: their words joined by spaces, none without a word.
    static std::optional<Section> section(std::span<const TokenTiming> tokens);
};

} // namespace localtranscription
