#pragma once

#include "Support/Clock.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace keltoui {

// Which sign-in links this device takes: only one that answers a sign-in started here. A link from
// a mail carries only the service's token; the code request cannot carry a value of ours, so a
// link counts only within 15 minutes of this device's last code request, once, and only for the
// address that request named (the caller compares the session's address). The web sign-in with
// Apple carries a random one-time state of ours, which its callback must return. Main thread.
class SignInGate {
public:
    static constexpr std::chrono::minutes window{15};

    explicit SignInGate(support::Clock& clock) : clock_(clock) {}

    // A code was mailed to `email` at this device's request; a later request replaces it.
    void codeRequested(const QString& email);
    // The address of the pending code request when a link may still sign in now; the request is
    // used up by this call either way.
    std::optional<QString> takeLink();

    struct AppleStart {
        QString state;
        QString nonce;
    };
    // A fresh random state and nonce for a web sign-in with Apple; replaces any earlier one.
    AppleStart startApple();
    // The state a callback must carry, while a web sign-in is pending (within the window).
    std::optional<QString> appleState() const;
    // The pending sign-in's nonce, which is then used up.
    std::optional<QString> takeAppleNonce();

    // Nothing is pending any more (after a sign-in, a sign-out, a closed sheet).
    void clear();

    // 32 random bytes from the system's generator, as unpadded base64url.
    static QString randomText();

private:
    bool fresh(const std::optional<QDateTime>& at) const;

    support::Clock& clock_;
    std::optional<QString> codeEmail_;
    std::optional<QDateTime> codeAt_;
    std::optional<AppleStart> apple_;
    std::optional<QDateTime> appleAt_;
};

} // namespace keltoui
