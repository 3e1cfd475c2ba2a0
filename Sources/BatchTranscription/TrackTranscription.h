#pragma once

#include "BatchTranscription/BatchTranscriber.h"

#include <memory>

namespace batchtranscription {

// Transcribes a recorded track straight from its CAF file: exports it (on a worker) into a
// TemporaryWAV of the private temporary folder, hands that to the transcriber, and removes the
// WAV when the run ends, with a result, a failure or a cancel. `done` as for
// BatchTranscriber::transcribe; an export that fails reports its AudioFileError. The transcriber
// is kept until the run has ended. On a thread with an event loop.
std::shared_ptr<BatchRun> transcribeTrack(std::shared_ptr<BatchTranscriber> transcriber, const QString& caf,
                                          const BatchOptions& options, BatchProgress progress,
                                          BatchDone done);

} // namespace batchtranscription
