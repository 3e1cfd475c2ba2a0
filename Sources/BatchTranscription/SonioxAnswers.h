#pragma once

#include "BatchTranscription/BatchError.h"
#include "BatchTranscription/SonioxBatch.h"
#include "ZenthAccess/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The answers of the file-transcription service, decoded strictly: the listed keys with their
// JSON types (optional ones may be missing or null), other keys ignored. An answer that does not
// fit is unreadableResponse with the first 200 characters of what is wrong. Times (token times,
// the audio duration) must lie between 0 and WAVExport::maxDurationMs, else the answer does not
// fit; a token that ends before it starts is taken to end where it starts. A language longer than
// 35 characters is taken as none, and a job's error type and message are cut to 500 characters.
namespace batchtranscription::SonioxAnswers {

// The upload's answer.
struct IDResponse {
    QString id;
};

// The answer of the job's creation and of every status query.
struct Transcription {
    QString id;
    QString status;
    std::optional<qint64> audioDurationMs;
    std::optional<QString> errorType;
    std::optional<QString> errorMessage;
};

// The transcript.
struct Transcript {
    QList<SonioxBatch::Token> tokens;
};

zenthaccess::Outcome<IDResponse, BatchError> decodeID(const QByteArray& data, BatchProvider provider);
zenthaccess::Outcome<Transcription, BatchError> decodeTranscription(const QByteArray& data,
                                                                    BatchProvider provider);
zenthaccess::Outcome<Transcript, BatchError> decodeTranscript(const QByteArray& data, BatchProvider provider);

} // namespace batchtranscription::SonioxAnswers
