#pragma once

#include "BatchTranscription/BatchError.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QString>
#include <variant>

namespace batchtranscription {

// A file of a transcription could not be read or written: the system's reason, or that the audio
// is too long for a WAV file.
class AudioFileError : public support::Error {
public:
    enum class Kind { read, write, tooLong };
    AudioFileError(Kind kind, int error = 0) : kind_(kind), error_(error) {}

    Kind kind() const { return kind_; }
    int error() const { return error_; } // errno; 0 for tooLong
    QString description() const override;
    bool operator==(const AudioFileError& other) const {
        return kind_ == other.kind_ && error_ == other.error_;
    }

private:
    Kind kind_;
    int error_;
};

// The caller gave the run up. Not a failure of the service: nothing falls back because of it.
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};

// Why a transcription ended without a result: the transcriber's own failure (BatchError), or one
// of the layers below passed on unchanged (the network, the device signature of a relay request,
// a file), or the caller's cancel.
class BatchFailure {
public:
    using Reason = std::variant<BatchError, zenthaccess::TransportFailure, zenthaccess::ZenthDeviceProblem,
                                AudioFileError, Cancelled>;

    BatchFailure(Reason reason) : reason_(std::move(reason)) {}
    BatchFailure(BatchError error) : reason_(std::move(error)) {}
    BatchFailure(zenthaccess::TransportFailure failure) : reason_(failure) {}
    BatchFailure(zenthaccess::ZenthDeviceProblem problem) : reason_(problem) {}
    BatchFailure(AudioFileError error) : reason_(std::move(error)) {}
    BatchFailure(Cancelled cancelled) : reason_(cancelled) {}

    const Reason& reason() const { return reason_; }
    template <typename T> const T* get() const { return std::get_if<T>(&reason_); }
    bool isCancelled() const { return std::holds_alternative<Cancelled>(reason_); }

    // The German text to show.
    QString description() const;

private:
    Reason reason_;
};

} // namespace batchtranscription
