#pragma once

#include "Support/Error.h"

#include <QString>

namespace syncing {

// The one failure of every sync request and of the sync pass. Equal when the same kind and,
// for `server`, the same status and error text.
class SyncProblem : public support::Error {
public:
    // `secretStore`: the secret store could not answer (locked, no Secret Service); nothing may
    // then be read as absent and replaced. `signedOut`: no account to ask with, nothing was sent.
    // `badAnswer`: the service answered yes with something that is not this protocol's answer.
    // `forked`: two members made different keys or member lists for one epoch; this device writes
    // nothing until the user connects it again. `awaitingKeys`: an epoch newer than any held was
    // seen; nothing is sealed until its key comes. `removedDevice`: the device asking in was
    // removed from this space and comes back only by joining anew.
    enum class Kind {
        server,
        offline,
        unreachable,
        pending,
        noKeys,
        badCode,
        slowDown,
        secretStore,
        signedOut,
        badAnswer,
        forked,
        awaitingKeys,
        removedDevice
    };

    static SyncProblem server(int status, QString error) { return SyncProblem(Kind::server, status, std::move(error)); }
    static SyncProblem offline() { return SyncProblem(Kind::offline); }
    static SyncProblem unreachable() { return SyncProblem(Kind::unreachable); }
    static SyncProblem pending() { return SyncProblem(Kind::pending); }
    static SyncProblem noKeys() { return SyncProblem(Kind::noKeys); }
    static SyncProblem badCode() { return SyncProblem(Kind::badCode); }
    static SyncProblem slowDown() { return SyncProblem(Kind::slowDown); }
    static SyncProblem secretStore() { return SyncProblem(Kind::secretStore); }
    static SyncProblem signedOut() { return SyncProblem(Kind::signedOut); }
    static SyncProblem badAnswer() { return SyncProblem(Kind::badAnswer); }
    static SyncProblem forked() { return SyncProblem(Kind::forked); }
    static SyncProblem awaitingKeys() { return SyncProblem(Kind::awaitingKeys); }
    static SyncProblem removedDevice() { return SyncProblem(Kind::removedDevice); }

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    const QString& error() const { return error_; }

    bool operator==(const SyncProblem& other) const {
        return kind_ == other.kind_ && (kind_ != Kind::server || (status_ == other.status_ && error_ == other.error_));
    }

    // A neutral line; the controller words each problem for the user.
    QString description() const override;

private:
    explicit SyncProblem(Kind kind, int status = 0, QString error = {})
        : kind_(kind), status_(status), error_(std::move(error)) {}

    Kind kind_;
    int status_;
    QString error_;
};

} // namespace syncing
