#pragma once

#include "BatchTranscription/BatchProvider.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace batchtranscription {

// A turn's text is closed at the next word once it holds this many characters, and never holds
// more than twice as many, whatever a service sends: a longer word is split across turns.
inline constexpr qsizetype longestUtteranceText = 2000;
// The most turns a transcript keeps, its earliest: a turn every 2.7 seconds for the longest
// recording, far above any conversation, and few enough that filing them holds the library for
// well under a second, so a save typed meanwhile does not hold the window.
inline constexpr qsizetype maxUtterances = 50000;

// One speaker turn, in milliseconds from the start of the transcribed file.
struct BatchUtterance {
    QString speaker;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    std::optional<QString> language;

    bool operator==(const BatchUtterance&) const = default;

    // "endMs", "language" (left out when there is none), "speaker", "startMs", "text".
    QJsonObject toJson() const;
    // Every key is required but "language"; a missing key or a value of another type gives
    // nothing and says which in `problem`.
    static std::optional<BatchUtterance> fromJson(const QJsonObject& object, QString* problem = nullptr);
};

// The outcome of one transcription.
struct BatchResult {
    BatchProvider provider = BatchProvider::soniox;
    QString model;
    QList<BatchUtterance> utterances;
    qint64 audioDurationMs = 0;
    double processingSeconds = 0.0;
    QDateTime createdAt;

    // The number of distinct speaker labels.
    int speakerCount() const;
    // The audio's length in hours times the provider's batch price.
    double estimatedCostUSD() const;

    // Field by field; the dates as instants.
    bool operator==(const BatchResult& other) const;

    // The keys are the field names; "provider" is the raw value, "createdAt" ISO 8601 text in
    // UTC with whole seconds and "Z".
    QJsonObject toJson() const;
    // Pretty-printed with sorted keys, as the result files beside the audio are written.
    QByteArray fileData() const;
    // Every key is required; an unknown provider, a date that is not ISO 8601 text, a missing
    // key or a value of another type gives nothing and says which in `problem`.
    static std::optional<BatchResult> fromJson(const QJsonObject& object, QString* problem = nullptr);
    static std::optional<BatchResult> fromFileData(const QByteArray& data, QString* problem = nullptr);
};

} // namespace batchtranscription
