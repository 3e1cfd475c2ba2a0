#pragma once

#include "BatchTranscription/BatchResult.h"
#include "Comparison/LiveRun.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QUuid>
#include <optional>
#include <vector>

namespace comparison {

// The live and batch runs of one meeting, written as one JSON file.
struct ComparisonReport {
    struct BatchRun {
        batchtranscription::BatchProvider provider = batchtranscription::BatchProvider::soniox;
        std::optional<batchtranscription::BatchResult> result; // absent when the run produced none
        std::optional<QString> failure;                        // why it produced none

        bool operator==(const BatchRun&) const = default;

        // "failure", "provider", "result"; the optional ones only when present.
        QJsonObject toJson() const;
        // Only "provider" is required; other keys are ignored.
        static std::optional<BatchRun> fromJson(const QJsonObject& object, QString* problem = nullptr);
    };

    QUuid meetingId;
    QDateTime createdAt;
    std::vector<LiveRun> live;
    std::vector<BatchRun> batch;

    // createdAt compares as an instant.
    bool operator==(const ComparisonReport& other) const;

    // "batch", "createdAt" (ISO 8601 in UTC, whole seconds, "Z"), "live", "meetingId" (upper case).
    QJsonObject toJson() const;
    // Pretty-printed with every object's keys sorted. Throws ComparisonError encodingFailed when a
    // real has no JSON form (not finite).
    QByteArray encoded() const;
    // All four keys are required.
    static std::optional<ComparisonReport> fromJson(const QJsonObject& object, QString* problem = nullptr);

    // "comparison-yyyy-MM-ddTHHmmss.json" of createdAt in UTC: no colon, so any file system takes it.
    QString fileName() const;

    // Writes the report into `directory` under fileName() and returns the file's path. The file is
    // 0600 from its creation (a report holds transcripts) and appears in one step: written to a
    // locked temporary file beside it, synced and renamed over the target, so a reader never sees
    // part of it and a link at the target is replaced, never followed. A report of the same name
    // is replaced. The folder is never created. Throws ComparisonError (encodingFailed, or
    // writeFailed with the system's errno); the target is then absent or unchanged. Synchronous,
    // any thread.
    QString write(const QString& directory) const;
};

} // namespace comparison
