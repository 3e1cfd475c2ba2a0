#pragma once

#include "App/Sources/Recorder/LibraryWrites.h"
#include "Storage/Database/Usage.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/Meetings/TranscriptRecords.h"
#include "Storage/Reports/MeetingDiagnostics.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTimeZone>
#include <optional>

// The recorder's library writes said as records, which a later start can store when another
// program's lock outlasted the process that made them. Pure; any thread.
namespace app::keptwrites {

// Live segment rows (each with its speaker's label, found or made when stored) and echo marks.
QJsonObject segments(const QList<storage::Segment>& rows, const QStringList& speakerLabels,
                     const QList<QUuid>& echoIds);
QJsonObject gap(const QUuid& meetingId, const QString& trackKind, qint64 atMs, qint64 lengthMs);
// Changes of a meeting's diagnostics: counts added, the rest set.
QJsonObject diagnostics(const QUuid& meetingId, qint64 addedGapCount, qint64 addedGapMs,
                        std::optional<storage::MeetingDiagnostics::EndSource> endSource, bool liveDropped);
QJsonObject usage(const storage::UsageRecord& record);
// What a new meeting's start writes beside its row (which the next start registers from the
// session's manifest): how it was started, and the filing chosen before it.
QJsonObject started(const QUuid& meetingId, storage::MeetingDiagnostics::StartSource source,
                    const std::optional<QDateTime>& detectedAt, const std::optional<QUuid>& projectId,
                    const std::optional<QUuid>& areaId, const QList<QUuid>& tagIds);
// What continuing a meeting writes beside its end (which the next start takes from the part's
// manifest): the resume line at `atMs` with the local time of `at`, the start source "resumed"
// where none is set, and the confirmed speakers opened again.
QJsonObject resumed(const QUuid& meetingId, qint64 atMs, const QDateTime& at, const QTimeZone& timeZone);
// A calendar's title (none: kept as it is) and invitees for a meeting.
QJsonObject calendar(const QUuid& meetingId, const std::optional<QString>& title, bool generated,
                     const std::optional<QList<storage::Invitee>>& invitees);

// The write a record stands for; none for a record this version does not know. Segments the
// library already holds (stored before a killed run could say so) are not stored again.
LibraryWrites::Write writeOf(const QJsonObject& record);

} // namespace app::keptwrites
