#pragma once

#include <QByteArray>
#include <functional>

class QObject;

namespace keltoui {

// How the app lock confirms that the person at the computer is its owner: the check of the user's
// own password. The lock asks for the password itself and hands it over here.
class IdentityCheck {
public:
    enum class Outcome {
        confirmed,   // the password is the owner's
        refused,     // it is not
        unavailable, // the check could not run (no service, a module error)
    };

    virtual ~IdentityCheck() = default;

    // Whether a check can run at all; asked before the password is.
    virtual bool canEvaluate() = 0;
    // Checks `password` without blocking the caller; `reply` runs once on `context`'s thread (not
    // at all once `context` is gone). The password is wiped from memory when the check is done and
    // never written anywhere.
    virtual void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) = 0;
};

} // namespace keltoui
