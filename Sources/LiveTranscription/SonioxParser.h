#pragma once

#include "LiveTranscription/StreamingWire.h"

#include <optional>
#include <vector>

namespace livetranscription {

// Reads Soniox's token messages: final tokens are grouped into segments (closed by a change of
// speaker, a pause of more than 1500 ms or the service's "<end>" marker), the tokens not yet final
// make the preview, and the service's and the relay's errors become error events. One per
// connection; its only state is the open segment.
//
// The open segment is kept as its running sums (text, times, first speaker, language counts), so
// an answer costs the same however many tokens are open; and it is closed at the next word once
// its text reaches `longestSegment` characters (or at the next token at twice that, for writing
// without blanks, or before a token that would take it past that), so that neither the preview nor
// a stored line grows without limit when the service never marks an end. Neither ever exceeds
// twice `longestSegment`: a longer token is split across segments, the preview cut there.
//
// A message with a negative time is not read; a token ending before it starts ends at its start,
// and so does a segment.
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
    static constexpr qsizetype longestSegment = 2000;

    std::vector<WireEvent> parse(const QString& text) override;
    std::vector<WireEvent> drain() override { return closeSegment(); }

    // One segment from tokens: texts joined, blanks and tabs trimmed (none when nothing is left);
    // the first known start, the last known end (the start when unknown or earlier), the first token's
    // speaker and the language most tokens carry (the earliest one on a tie).
    static std::optional<WireSegment> segment(const std::vector<Token>& tokens);

private:
    // Tokens folded as they come: what segment() makes of them without keeping them.
    class Summary {
    public:
        void add(const Token& token);
        bool isEmpty() const { return count_ == 0; }
        qsizetype length() const { return text_.size(); }
        const Token& last() const { return last_; }
        std::optional<WireSegment> make() const;

    private:
        qsizetype count_ = 0;
        QString text_;
        std::optional<qint64> startMs_;
        std::optional<qint64> endMs_;
        std::optional<QString> speaker_;
        std::vector<std::pair<QString, int>> languages_; // in order of first appearance
        Token last_;
    };

    std::vector<WireEvent> closeSegment();
    bool closesByLength(const Token& next) const;

    Summary current_;
};

} // namespace livetranscription
