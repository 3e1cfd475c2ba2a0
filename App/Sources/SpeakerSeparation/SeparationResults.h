#pragma once

#include "AudioCapture/RecordingManifest.h"
#include "AudioCapture/TrackKind.h"
#include "BatchTranscription/BatchOptions.h"
#include "BatchTranscription/BatchResult.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/Usage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The rules of a speaker separation's results, free of any run: how a provider's answer becomes
// labelled turns on the meeting's timeline, what it costs, where its file goes, which microphone
// turns are echoes and which voices are strays. Pure; any thread.
namespace app::SeparationResults {

using storage::AppDatabase;
using Turn = AppDatabase::SpeakerTurn;

// "batch-" + provider raw value + ".json" for the system track, "-mic.json" for the microphone.
QString resultFileName(batchtranscription::BatchProvider provider, audiocapture::TrackKind kind);

// The hourly rate of a result's provider in US dollars, or none when the run is not billed per
// audio hour: on-device, or Soniox while it goes through the maker's relay.
std::optional<double> hourlyRate(batchtranscription::BatchProvider provider, bool sonioxThroughRelay);

// The ledger entry of one transcribed part, or none when the provider has no rate.
std::optional<storage::UsageRecord> usageRecord(const batchtranscription::BatchResult& result,
                                                const QUuid& meetingId, const QDateTime& now,
                                                bool sonioxThroughRelay);

// Where a part's track starts on the meeting's timeline: the part's start minus the meeting's
// start (whole milliseconds, not clamped), plus the start offset of the part's first track of that
// kind (0 without one). The one place a track's start offset is applied.
qint64 partOffsetMs(const audiocapture::RecordingManifest& part, const QDateTime& meetingStart,
                    audiocapture::TrackKind kind);

// Labels numbered across parts: a provider label of part i becomes "1", "2", ... in order of
// first occurrence over all parts; the same provider label in two parts gives two labels.
class PartLabels {
public:
    // The part's utterances as turns shifted by `offsetMs`, in result order.
    QList<Turn> turns(int part, const batchtranscription::BatchResult& result, qint64 offsetMs);

private:
    QHash<QString, QString> labels_;
};

// The microphone turns that do not merely repeat the system-track segments (1500 ms tolerance,
// a share of 0.6), in order.
QList<Turn> withoutEchoes(const QList<Turn>& mic, const QList<storage::MeetingDocument::Line>& lines);

// The turns with every stray voice folded into the dominant label: a label other than the one
// with most turns that has fewer than 3 turns and fewer than 5 % of all turns. Fewer than two
// labels: unchanged.
QList<Turn> mergingStrayVoices(const QList<Turn>& turns);

// The diagnostics text of a speaker hint: "genau n", "mindestens n", none without a hint.
std::optional<QString> hintText(const std::optional<batchtranscription::BatchOptions::SpeakerHint>& hint);

// Whether the microphone track may go to the provider. What the user agrees to for a cloud
// provider (the settings' data-flow line, the question before a new separation) names only the
// meeting-app audio, so the room's microphone is transcribed on this machine only.
bool micUploadCovered(batchtranscription::BatchProvider provider);

} // namespace app::SeparationResults
