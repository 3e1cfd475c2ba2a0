#include "SonioxParser.h"

#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace livetranscription {

namespace {

// Reading an optional member: absent or null is fine, a member of another type fails the message.
bool readInteger(const QJsonObject& object, const char* key, std::optional<qint64>* out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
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

std::optional<Message> decode(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    Message message;
    if (!readInteger(object, "final_audio_proc_ms", &message.finalAudioProcMs) ||
        !readFlag(object, "finished", &message.finished) ||
        !readInteger(object, "error_code", &message.errorCode) ||
        !readText(object, "error_type", &message.errorType) ||
        !readText(object, "error_message", &message.errorMessage) ||
        !readText(object, "error", &message.error) || !readText(object, "fallback", &message.fallback))
        return std::nullopt;
    const QJsonValue tokens = object.value(QLatin1String("tokens"));
    if (tokens.isUndefined() || tokens.isNull()) return message;
    if (!tokens.isArray()) return std::nullopt;
    for (const QJsonValue& value : tokens.toArray()) {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject entry = value.toObject();
        SonioxParser::Token token;
        std::optional<QString> text;
        std::optional<bool> isFinal;
        if (!readText(entry, "text", &text) || !readFlag(entry, "is_final", &isFinal) || !text || !isFinal ||
            !readInteger(entry, "start_ms", &token.startMs) || !readInteger(entry, "end_ms", &token.endMs) ||
            !readText(entry, "speaker", &token.speaker) || !readText(entry, "language", &token.language))
            return std::nullopt;
        token.text = *text;
        token.isFinal = *isFinal;
        message.tokens.push_back(std::move(token));
    }
    return message;
}

const QString endMarker = QStringLiteral("<end>");

} // namespace

std::optional<WireSegment> SonioxParser::segment(const std::vector<Token>& tokens) {
    QString joined;
    for (const Token& token : tokens)
        joined += token.text;
    WireSegment segment;
    segment.text = support::trimmedBlanks(joined);
    if (segment.text.isEmpty()) return std::nullopt;
    for (const Token& token : tokens) {
        if (token.startMs) {
            segment.startMs = *token.startMs;
            break;
        }
    }
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (it->endMs) {
            segment.endMs = *it->endMs;
            break;
        }
    }
    segment.speaker = tokens.front().speaker;
    std::vector<std::pair<QString, int>> counts; // in order of first appearance
    for (const Token& token : tokens) {
        if (!token.language) continue;
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& c) { return c.first == *token.language; });
        if (found == counts.end())
            counts.emplace_back(*token.language, 1);
        else
            ++found->second;
    }
    int best = 0;
    for (const auto& [language, count] : counts) {
        if (count > best) {
            best = count;
            segment.language = language;
        }
    }
    return segment;
}

std::vector<WireEvent> SonioxParser::closeSegment() {
    const std::optional<WireSegment> closed = current_.empty() ? std::nullopt : segment(current_);
    current_.clear();
    if (!closed) return {};
    return {WireFinal{*closed}, WireProgress{closed->endMs}};
}

std::vector<WireEvent> SonioxParser::parse(const QString& text) {
    const std::optional<Message> message = decode(text);
    if (!message) return {};
    if (message->error &&
        (message->fallback == QLatin1String("local") || *message->error == QLatin1String("stt_unavailable")))
        return {WireError{*message->error, false, true}};
    if (message->errorCode) {
        const qint64 code = *message->errorCode;
        const QString described = message->errorMessage ? *message->errorMessage
                                  : message->errorType
                                      ? *message->errorType
                                      : QCoreApplication::translate("SonioxParser", "Fehler %1").arg(code);
        return {WireError{described + QStringLiteral(" (%1)").arg(code), !(code >= 400 && code <= 403)}};
    }

    std::vector<WireEvent> events;
    std::vector<Token> preview;
    for (const Token& token : message->tokens) {
        if (!token.isFinal) {
            if (token.text != endMarker) preview.push_back(token);
            continue;
        }
        if (token.text == endMarker) {
            for (auto& event : closeSegment())
                events.push_back(std::move(event));
            continue;
        }
        if (!current_.empty()) {
            const Token& last = current_.back();
            const bool otherSpeaker = last.speaker != token.speaker;
            const bool pause = token.startMs && last.endMs && *token.startMs - *last.endMs > pauseMs;
            if (otherSpeaker || pause) {
                for (auto& event : closeSegment())
                    events.push_back(std::move(event));
            }
        }
        current_.push_back(token);
    }
    if (message->finalAudioProcMs && current_.empty())
        events.push_back(WireProgress{*message->finalAudioProcMs});
    if (message->finished.value_or(false)) {
        for (auto& event : closeSegment())
            events.push_back(std::move(event));
        events.push_back(WireVolatile{std::nullopt});
        events.push_back(WireFinished{});
    } else {
        std::vector<Token> shown = current_;
        shown.insert(shown.end(), preview.begin(), preview.end());
        events.push_back(WireVolatile{shown.empty() ? std::nullopt : segment(shown)});
    }
    return events;
}

} // namespace livetranscription
