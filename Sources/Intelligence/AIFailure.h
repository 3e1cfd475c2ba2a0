#pragma once

#include "Intelligence/SummaryError.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/Outcome.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QString>
#include <exception>
#include <functional>
#include <variant>

namespace intelligence {

// The relay answered the model list with a status other than 200 (the body is not read).
struct BadServerResponse {
    int status = 0;
    bool operator==(const BadServerResponse&) const = default;
};

// An answer that does not have the expected form.
struct UndecodableAnswer {
    QString reason;
    bool operator==(const UndecodableAnswer&) const = default;
};

// Why an AI call gave no result, each cause passed on as it arose: the service's or the model's
// refusal (SummaryError), the device that could not sign a relay request, the transport that got
// no answer, a model list that was refused or unreadable, or an error that a library read threw
// (kept as thrown, a support::Error).
class AIFailure {
public:
    using Reason = std::variant<SummaryError, zenthaccess::ZenthDeviceProblem, zenthaccess::TransportFailure,
                                BadServerResponse, UndecodableAnswer, std::exception_ptr>;

    AIFailure(SummaryError error) : reason_(std::move(error)) {}
    AIFailure(zenthaccess::ZenthDeviceProblem problem) : reason_(problem) {}
    AIFailure(zenthaccess::TransportFailure failure) : reason_(failure) {}
    AIFailure(BadServerResponse response) : reason_(response) {}
    AIFailure(UndecodableAnswer answer) : reason_(std::move(answer)) {}
    // The exception being handled, or another one captured with std::current_exception().
    explicit AIFailure(std::exception_ptr error) : reason_(std::move(error)) {}

    const Reason& reason() const { return reason_; }
    template <class T> const T* get() const { return std::get_if<T>(&reason_); }

    // The German text a view shows.
    QString description() const;

private:
    Reason reason_;
};

template <class T> using AIOutcome = zenthaccess::Outcome<T, AIFailure>;
template <class T> using AIReply = std::function<void(AIOutcome<T>)>;

} // namespace intelligence
