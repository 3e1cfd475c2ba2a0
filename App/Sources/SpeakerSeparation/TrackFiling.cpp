/*
 * Turns finished speaker turns into the stored turns of one meeting track. Each of the three
 * functions ends in a single replaceMeetingTrack call, and what comes before it reads or computes,
 * apart from the archive file that fileSystemTrack writes first. An exception on the way therefore
 * leaves the function before the track is exchanged. Nothing is kept between calls.
 */
#include "App/Sources/SpeakerSeparation/TrackFiling.h"

#include "App/Sources/SpeakerSeparation/SeparationResults.h"
#include "AudioCapture/PrivateFiles.h"

#include <QDir>

namespace app::TrackFiling {

using audiocapture::RecordingManifest;
using audiocapture::TrackKind;

void fileSystemTrack(storage::AppDatabase& database, const audiocapture::RecordingStore& store,
                     const QUuid& meetingId, const batchtranscription::BatchResult& result) {
    audiocapture::privatefiles::writeAtomically(
        QDir(store.folder(meetingId))
            .filePath(SeparationResults::resultFileName(result.provider, TrackKind::system)),
        result.fileData());
    // The start offset comes from the recording's own description, as for every part of a run;
    // the stored track is the fallback when the description is gone.
    qint64 offset = 0;
    // Gives the meeting's start for the manifest's offset and the stored tracks for the fallback.
    // Without a document the offset stays 0.
    const std::optional<storage::MeetingDocument> document = database.meetingDocument(meetingId);
    std::optional<RecordingManifest> manifest;
    try {
        manifest = store.load(meetingId);
    } catch (const std::exception&) {
    }
    const QString systemKind = audiocapture::toString(TrackKind::system);
    if (manifest && document) {
        offset = SeparationResults::partOffsetMs(*manifest, document->meeting.startedAt, TrackKind::system);
    } else if (document) {
        for (const storage::AudioTrackRecord& track : document->tracks)
            if (track.kind == systemKind) {
                // The first system track decides; one without a start offset counts as starting at
                // 0.
                offset = track.startOffsetMs.value_or(0);
                break;
            }
    }
    QList<Turn> turns;
    turns.reserve(result.utterances.size());
    // The answer's times count from the start of the track: with an offset of 1500, an utterance
    // at 2000 to 3200 is filed at 3500 to 4700.
    for (const batchtranscription::BatchUtterance& utterance : result.utterances)
        turns.append(Turn{utterance.speaker, utterance.startMs + offset, utterance.endMs + offset,
                          utterance.text, utterance.language});
    database.replaceMeetingTrack(meetingId, batchtranscription::toString(result.provider), turns, systemKind,
                                 std::nullopt);
}

void fileParts(storage::AppDatabase& database, const QUuid& meetingId, const QString& provider,
               const QList<Turn>& turns, const RecordingManifest& firstPart) {
    // Empty means the whole track. It is set when the first part is not the meeting's own
    // recording: a meeting begun at 10:00 and continued at 10:30 gives 1800000, so the earlier
    // turns stay. A part dated before the meeting gives 0.
    std::optional<qint64> fromMs;
    if (firstPart.id != meetingId)
        if (const auto meeting = database.meeting(meetingId))
            fromMs = std::max<qint64>(0, meeting->startedAt.msecsTo(firstPart.startedAt));
    database.replaceMeetingTrack(meetingId, provider, turns, audiocapture::toString(TrackKind::system),
                                 fromMs);
}

void fileMicrophone(storage::AppDatabase& database, const QUuid& meetingId, const QString& provider,
                    const QList<Turn>& turns) {
    const std::optional<storage::MeetingDocument> document = database.meetingDocument(meetingId);
    // Echoes go first, so that the voices are merged from the remaining turns alone.
    const QList<Turn> kept = SeparationResults::withoutEchoes(
        turns, document ? document->lines : QList<storage::MeetingDocument::Line>());
    database.replaceMeetingTrack(meetingId, provider, SeparationResults::mergingStrayVoices(kept),
                                 audiocapture::toString(TrackKind::mic), std::nullopt);
}

} // namespace app::TrackFiling
