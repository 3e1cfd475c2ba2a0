#pragma once

#include "AudioCapture/RecordingStore.h"
#include "BatchTranscription/BatchResult.h"
#include "Storage/Database/AppDatabase.h"

#include <QList>
#include <QUuid>
#include <optional>

// Filing a separated track into the library: the heavy part of a run's end (the answer's archive
// file, the turns, the one write that swaps the track). Any thread: the separation runs these on a
// worker so that a transcript of many thousand turns never holds up the window. Each throws the
// error that keeps the track as it was; the Markdown mirror is the caller's.
namespace app::TrackFiling {

using Turn = storage::AppDatabase::SpeakerTurn;

// A single recording's meeting audio: the answer archived beside the recording, its turns shifted
// by the track's start on the meeting's timeline, then the whole "system" track replaced.
void fileSystemTrack(storage::AppDatabase& database, const audiocapture::RecordingStore& store,
                     const QUuid& meetingId, const batchtranscription::BatchResult& result);

// The turns of a recording in parts as the "system" track: the whole track, or only from the first
// part's start on when the meeting was continued from an earlier recording (`firstPart`).
void fileParts(storage::AppDatabase& database, const QUuid& meetingId, const QString& provider,
               const QList<Turn>& turns, const audiocapture::RecordingManifest& firstPart);

// The room's turns as the "mic" track: echoes of the meeting audio dropped, stray voices folded.
void fileMicrophone(storage::AppDatabase& database, const QUuid& meetingId, const QString& provider,
                    const QList<Turn>& turns);

} // namespace app::TrackFiling
