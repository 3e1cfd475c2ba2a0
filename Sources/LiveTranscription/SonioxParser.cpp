/*
 * Turns the service's JSON messages into wire events. decode checks a whole message first, then
 * parse answers an error at once or walks the tokens in order, folding final ones into the open
 * segment and collecting the others for the preview. The open segment outlives the call and is
 * emptied through closeSegment, which parse uses at a boundary or at the end of the stream and
 * drain uses from outside. Finals therefore precede the preview in the returned list, and the
 * finished event comes last.
 */
#include "SonioxParser.h"

#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace livetranscription {

namespace {

// Reading an optional member: absent or null is fine, a member of another type fails the message.
bool readInteger(const QJsonObject& object, const char* key, std::optional<qint64>* out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    // 1200.0 passes and 1200.5 fails. The bound lies below 2^53, up to which a double holds every
    // integer exactly, so the cast loses nothing.
    if (std::trunc(number) != number || std::abs(number) > 9.0e15) return false;
    *out = static_cast<qint64>(number);
    return true;
}

bool readText(const QJsonObject& object, const char* key, std::optional<QString>* out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    *out = value.toString();
    return true;
}

bool readFlag(const QJsonObject& object, const char* key, std::optional<bool>* out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isBool()) return false;
    *out = value.toBool();
    return true;
}

// Members that were absent or null stay empty, so parse can tell a missing value from a zero or an
// empty text.
struct Message {
    std::vector<SonioxParser::Token> tokens;
    std::optional<qint64> finalAudioProcMs;
    std::optional<bool> finished;
    std::optional<qint64> errorCode;
    std::optional<QString> errorType;
    std::optional<QString> errorMessage;
    std::optional<QString> error;
    std::optional<QString> fallback;
};

// All or nothing: one malformed token rejects the whole message, and parse then returns no events
// and leaves the open segment untouched.
std::optional<Message> decode(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    Message message;
    if (!readInteger(object, "final_audio_proc_ms", &message.finalAudioProcMs) ||
        (message.finalAudioProcMs && *message.finalAudioProcMs < 0) ||
        !readFlag(object, "finished", &message.finished) ||
        !readInteger(object, "error_code", &message.errorCode) ||
        !readText(object, "error_type", &message.errorType) ||
        !readText(object, "error_message", &message.errorMessage) ||
        !readText(object, "error", &message.error) || !readText(object, "fallback", &message.fallback))
        return std::nullopt;
    const QJsonValue tokens = object.value(QLatin1String("tokens"));
    // A message without tokens is still valid, for it may carry an error, progress or the finished
    // flag.
    if (tokens.isUndefined() || tokens.isNull()) return message;
    if (!tokens.isArray()) return std::nullopt;
    for (const QJsonValue& value : tokens.toArray()) {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject entry = value.toObject();
        SonioxParser::Token token;
        std::optional<QString> text;
        std::optional<bool> isFinal;
        // text and is_final are required, so the readers' leniency about absent members is undone
        // for these two.
        if (!readText(entry, "text", &text) || !readFlag(entry, "is_final", &isFinal) || !text || !isFinal ||
            !readInteger(entry, "start_ms", &token.startMs) || !readInteger(entry, "end_ms", &token.endMs) ||
            !readText(entry, "speaker", &token.speaker) || !readText(entry, "language", &token.language))
            return std::nullopt;
        // A time before the stream began is no time of it; an end before the start is cut to it.
        if ((token.startMs && *token.startMs < 0) || (token.endMs && *token.endMs < 0)) return std::nullopt;
        if (token.startMs && token.endMs && *token.endMs < *token.startMs) token.endMs = token.startMs;
        token.text = *text;
        token.isFinal = *isFinal;
        message.tokens.push_back(std::move(token));
    }
    return message;
}

const QString endMarker = QStringLiteral("<end>");

// The first `length` characters of `text` or fewer, never half of a surrogate pair.
QString leftWhole(const QString& text, qsizetype length) {
    if (length <= 0) return {};
    if (length >= text.size()) return text;
    // The cut would fall between the two halves of a pair, so it moves one unit back; with length
    // 1 the result is empty.
    if (text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length);
}

} // namespace

void SonioxParser::Summary::add(const Token& token) {
    // The first token settles the speaker, even when it names none; later tokens do not fill it
    // in.
    if (count_++ == 0) speaker_ = token.speaker;
    text_ += token.text;
    // The start is set once, while the end is overwritten by later tokens that have one, so tokens
    // without times leave the span as it was.
    if (!startMs_) startMs_ = token.startMs;
    if (token.endMs) endMs_ = token.endMs;
    if (token.language) {
        auto found = std::find_if(languages_.begin(), languages_.end(),
                                  [&](const auto& c) { return c.first == *token.language; });
        if (found == languages_.end())
            languages_.emplace_back(*token.language, 1);
        else
            ++found->second;
    }
    last_ = token;
}

std::optional<WireSegment> SonioxParser::Summary::make() const {
    WireSegment segment;
    segment.text = support::trimmedBlanks(text_);
    if (segment.text.isEmpty()) return std::nullopt;
    segment.startMs = startMs_.value_or(0);
    // An unknown end counts as 0 and is raised to the start: start 800 without an end gives 800 to
    // 800.
    segment.endMs = std::max(endMs_.value_or(0), segment.startMs);
    segment.speaker = speaker_;
    // The earliest of equally frequent languages wins.
    int best = 0;
    for (const auto& [language, count] : languages_) {
        if (count > best) {
            best = count;
            segment.language = language;
        }
    }
    return segment;
}

std::optional<WireSegment> SonioxParser::segment(const std::vector<Token>& tokens) {
    Summary summary;
    for (const Token& token : tokens)
        summary.add(token);
    return summary.make();
}

std::vector<WireEvent> SonioxParser::closeSegment() {
    const std::optional<WireSegment> closed = current_.make();
    // Reset even when make found nothing but blanks, so that a blank segment does not pass its
    // speaker or times on to the next one.
    current_ = Summary();
    if (!closed) return {};
    // The final goes before the progress that covers it, so progress is not reported ahead of its
    // text.
    return {WireFinal{*closed}, WireProgress{closed->endMs}};
}

bool SonioxParser::closesByLength(const Token& next) const {
    // With 3997 characters open, a token of 4 would make 4001 and closes the segment first; a
    // token of 3 still fits.
    if (current_.length() + next.text.size() > 2 * longestSegment) return true;
    const bool beginsWord = !next.text.isEmpty() && (next.text.front() == u' ' || next.text.front() == u'\t');
    // From 2000 characters on, " word" closes the segment but "word" does not, as it may continue
    // the word before it.
    return current_.length() >= longestSegment && beginsWord;
}

std::vector<WireEvent> SonioxParser::parse(const QString& text) {
    const std::optional<Message> message = decode(text);
    if (!message) return {};
    // Errors return before the tokens are looked at. The open segment is kept, so drain can still
    // deliver it.
    if (message->error &&
        (message->fallback == QLatin1String("local") || *message->error == QLatin1String("stt_unavailable")))
        return {WireError{*message->error, false, true}};
    if (message->errorCode) {
        const qint64 code = *message->errorCode;
        const QString described = message->errorMessage ? *message->errorMessage
                                  : message->errorType
                                      ? *message->errorType
                                      : QCoreApplication::translate("SonioxParser", "Fehler %1").arg(code);
        // Codes 400 to 403 make the second field false; others, such as 429 or 500, make it true.
        // The text is the message, else the type, else a general wording with the code.
        return {WireError{described + QStringLiteral(" (%1)").arg(code), !(code >= 400 && code <= 403)}};
    }

    std::vector<WireEvent> events;
    std::vector<Token> preview;
    for (const Token& token : message->tokens) {
        if (!token.isFinal) {
            // A marker that is not final closes nothing and must not show up as text in the
            // preview.
            if (token.text != endMarker) preview.push_back(token);
            continue;
        }
        if (token.text == endMarker) {
            for (auto& event : closeSegment())
                events.push_back(std::move(event));
            continue;
        }
        if (!current_.isEmpty()) {
            const Token& last = current_.last();
            const bool otherSpeaker = last.speaker != token.speaker;
            // Both times must be known. After an end at 4000, a start at 5501 is a pause and one
            // at 5500 is not.
            const bool pause = token.startMs && last.endMs && *token.startMs - *last.endMs > pauseMs;
            if (otherSpeaker || pause || closesByLength(token)) {
                for (auto& event : closeSegment())
                    events.push_back(std::move(event));
            }
        }
        // A token longer than a segment may be is split into segments of that length.
        qsizetype from = 0;
        // 9000 characters give two closed segments of 4000 and leave 1000 open. The check above
        // has already closed any earlier segment, since such a token exceeds the limit by itself;
        // the pieces all carry the token's own times.
        while (token.text.size() - from > 2 * longestSegment) {
            qsizetype length = 2 * longestSegment;
            if (token.text.at(from + length - 1).isHighSurrogate()) --length;
            Token piece = token;
            piece.text = token.text.mid(from, length);
            from += length;
            current_.add(piece);
            for (auto& event : closeSegment())
                events.push_back(std::move(event));
        }
        if (from == 0) {
            current_.add(token);
        } else {
            Token rest = token;
            rest.text = token.text.mid(from);
            current_.add(rest);
        }
    }
    // While a segment is open its words are not out as a final yet, so the progress is held back;
    // closeSegment reports it up to the segment's end.
    if (message->finalAudioProcMs && current_.isEmpty())
        events.push_back(WireProgress{*message->finalAudioProcMs});
    if (message->finished.value_or(false)) {
        for (auto& event : closeSegment())
            events.push_back(std::move(event));
        // Clears the preview before the finished event, so that none is left standing after the
        // end.
        events.push_back(WireVolatile{std::nullopt});
        events.push_back(WireFinished{});
    } else {
        // The preview is cut where a segment would close by length.
        Summary shown = current_;
        for (const Token& token : preview) {
            // With 3990 characters shown there is room for 10, so a token of 25 is cut to its
            // first 10 and the rest is left out.
            const qsizetype room = 2 * longestSegment - shown.length();
            if (room <= 0) break;
            if (token.text.size() <= room) {
                shown.add(token);
                continue;
            }
            Token cut = token;
            cut.text = leftWhole(token.text, room);
            shown.add(cut);
            break;
        }
        events.push_back(WireVolatile{shown.isEmpty() ? std::nullopt : shown.make()});
    }
    return events;
}

} // namespace livetranscription
