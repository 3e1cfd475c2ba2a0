#pragma once

#include "BatchTranscription/BatchProvider.h"
#include "Support/Error.h"

#include <QString>
#include <optional>

namespace batchtranscription {

// A failure of a batch transcriber, with the provider it concerns; `description()` is the German
// text the user sees. Compared by case and payload.
class BatchError : public support::Error {
public:
    enum class Kind {
        missingAPIKey,      // no API key is stored for the provider
        http,               // the service answered outside 200 to 299; `message` is the body's start
        providerFailed,     // the provider or the caller reports a failure in words (`message`)
        timedOut,           // the job did not finish within the poller's budget
        unreadableResponse, // an answer could not be decoded; `message` says what
    };

    static BatchError missingAPIKey(BatchProvider provider) { return {Kind::missingAPIKey, provider}; }
    static BatchError http(BatchProvider provider, int status, const QString& message) {
        return {Kind::http, provider, status, message};
    }
    static BatchError providerFailed(BatchProvider provider, const QString& text) {
        return {Kind::providerFailed, provider, 0, text};
    }
    static BatchError timedOut(BatchProvider provider) { return {Kind::timedOut, provider}; }
    static BatchError unreadableResponse(BatchProvider provider, const QString& text) {
        return {Kind::unreadableResponse, provider, 0, text};
    }

    Kind kind() const { return kind_; }
    BatchProvider provider() const { return provider_; }
    int status() const { return status_; } // http only
    const QString& message() const { return message_; }

    QString description() const override;
    bool operator==(const BatchError& other) const {
        return kind_ == other.kind_ && provider_ == other.provider_ && status_ == other.status_ &&
               message_ == other.message_;
    }

    // The user text of a failure it recognises (no credit left, key refused, too many requests,
    // tried in that order), else nothing. The status tests apply only when a status is given.
    static std::optional<QString> readable(BatchProvider provider, std::optional<int> status,
                                           const QString& message);

private:
    BatchError(Kind kind, BatchProvider provider, int status = 0, QString message = {})
        : kind_(kind), provider_(provider), status_(status), message_(std::move(message)) {}

    Kind kind_;
    BatchProvider provider_;
    int status_;
    QString message_;
};

} // namespace batchtranscription
