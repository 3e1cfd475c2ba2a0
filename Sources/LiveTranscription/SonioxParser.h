#pragma once

#include "LiveTranscription/StreamingWire.h"

#include <optional>
#include <vector>

namespace livetranscription {

// Reads Soniox's token messages: final tokens are grouped into segments (closed by a change of
// speaker, a pause of more than 1500 ms or the service's "<end>" marker), the tokens not yet final
// make the preview, and the service's and the relay's errors become error events. One per
// connection; its only state is the open segment.
class SonioxParser : public WireParser {
public:
    struct Token {
        QString text;
        std::optional<qint64> startMs;
        std::optional<qint64> endMs;
        bool isFinal = false;
        std::optional<QString> speaker;
        std::optional<QString> language;
    };

    static constexpr qint64 pauseMs = 1500;

    std::vector<WireEvent> parse(const QString& text) override;
    std::vector<WireEvent> drain() override { return closeSegment(); }

    // One segment from tokens: texts joined, blanks and tabs trimmed (none when nothing is left);
    // the first known start, the last known end (0 when unknown), the first token's speaker and
    // the language most tokens carry (the earliest one on a tie).
    static std::optional<WireSegment> segment(const std::vector<Token>& tokens);

private:
    std::vector<WireEvent> closeSegment();

    std::vector<Token> current_;
};

} // namespace livetranscription
