#pragma once

#include "BatchTranscription/BatchFailure.h"
#include "BatchTranscription/BatchOptions.h"
#include "BatchTranscription/BatchProvider.h"
#include "BatchTranscription/BatchResult.h"
#include "ZenthAccess/Outcome.h"

#include <QString>
#include <functional>
#include <memory>

namespace batchtranscription {

using BatchOutcome = zenthaccess::Outcome<BatchResult, BatchFailure>;
// Short German status lines for the user; may be called from any thread, also concurrently.
using BatchProgress = std::function<void(const QString&)>;
using BatchDone = std::function<void(BatchOutcome)>;

// A transcription under way. Dropping the handle does not end it.
class BatchRun {
public:
    virtual ~BatchRun() = default;
    // Gives the run up: what it sent is stopped and `done` reports Cancelled, unless it has
    // reported already. Resources at the service are cleaned up as on a failure. On the thread
    // that started the run; more than once does nothing.
    virtual void cancel() = 0;
};

// Transcribes one recorded track after the meeting, as a whole file with speakers separated.
class BatchTranscriber {
public:
    virtual ~BatchTranscriber() = default;

    virtual BatchProvider provider() const = 0;
    // Transcribes the audio file (16 kHz 16-bit mono WAV of one track, see WAVExport). Returns at
    // once; `done` is called exactly once, from the event loop of the calling thread and never
    // inside this call, with the result or the failure. The transcriber's own failures are
    // BatchError; failures of the network, a relay's device signature and the files pass through
    // as they are; a cancelled run reports Cancelled.
    virtual std::shared_ptr<BatchRun> transcribe(const QString& file, const BatchOptions& options,
                                                 BatchProgress progress, BatchDone done) = 0;
};

} // namespace batchtranscription
