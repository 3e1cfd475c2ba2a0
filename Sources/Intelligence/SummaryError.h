#pragma once

#include "Support/Error.h"

#include <QString>

namespace intelligence {

// The errors of AI calls that the callers show by their German description: the AI service
// refused or failed (`openRouter`, with the HTTP status and the service's message), no client can
// be built (`missingAPIKey`), the model answered nothing usable (`emptyAnswer`), or there is no
// transcript to send (`noTranscript`).
class SummaryError : public support::Error {
public:
    enum class Kind { openRouter, missingAPIKey, emptyAnswer, noTranscript };

    static SummaryError openRouter(int status, QString message) {
        return SummaryError(Kind::openRouter, status, std::move(message));
    }
    static SummaryError missingAPIKey() { return SummaryError(Kind::missingAPIKey); }
    static SummaryError emptyAnswer() { return SummaryError(Kind::emptyAnswer); }
    static SummaryError noTranscript() { return SummaryError(Kind::noTranscript); }

    Kind kind() const { return kind_; }
    int status() const { return status_; }              // openRouter only
    const QString& message() const { return message_; } // openRouter only

    // "OpenRouter (HTTP <status>): <message>" for openRouter; the fixed texts of the other cases
    // through the translator (context "Intelligence"), the German text being the source.
    QString description() const override;

    bool operator==(const SummaryError& other) const {
        return kind_ == other.kind_ && status_ == other.status_ && message_ == other.message_;
    }

private:
    explicit SummaryError(Kind kind, int status = 0, QString message = {})
        : kind_(kind), status_(status), message_(std::move(message)) {}

    Kind kind_;
    int status_ = 0;
    QString message_;
};

} // namespace intelligence
