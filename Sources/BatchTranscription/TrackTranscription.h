#pragma once

#include "BatchTranscription/BatchTranscriber.h"

#include <memory>

namespace batchtranscription {

// More distinct speakers than any meeting's track holds, and a longer label than any service gives.
inline constexpr int maxSpeakersPerTrack = 64;
inline constexpr qsizetype maxSpeakerLabel = 64;
// How far past a track's end a service may place a turn's start by rounding its frames.
inline constexpr qint64 trackEndToleranceMs = 500;

// Transcribes a recorded track straight from its CAF file: exports it (on a worker) into a
// TemporaryWAV of the private temporary folder, hands that to the transcriber, and removes the
// WAV when the run ends, with a result, a failure or a cancel. `done` as for
// BatchTranscriber::transcribe; an export that fails reports its AudioFileError. The result is
// bounded by the exported file: a turn starting more than `trackEndToleranceMs` past its audio is
// dropped, other times past it are cut to its end (its audio duration too), a time before its start
// to 0 and an end before its start to the start; a result of more than `maxSpeakersPerTrack`
// speakers or with a label longer than `maxSpeakerLabel` fails as unreadableResponse. The
// transcriber is kept until the run has ended. On a thread with an event loop.
std::shared_ptr<BatchRun> transcribeTrack(std::shared_ptr<BatchTranscriber> transcriber, const QString& caf,
                                          const BatchOptions& options, BatchProgress progress,
                                          BatchDone done);

} // namespace batchtranscription
