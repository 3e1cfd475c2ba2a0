/*
 * Keeps the code and expiry text that the pairing row shows in step with the remote model. A
 * repeating timer and the model's change signal both lead to one evaluation, which re-reads the
 * valid code and announces the change. Progress and problem are read straight from the model.
 */
#include "PairCodeState.h"

#include "App/Sources/Remote/RemoteMCP.h"
#include "KeltoUI/Design/UiClock.h"
#include "Support/Clock.h"

#include <QCoreApplication>
#include <QLocale>

namespace app {

PairCodeState::PairCodeState(QObject* parent) : QObject(parent) {
    tick();
}

// Defined here because the header only forward-declares the timer handle, and its unique_ptr needs
// the complete type to destroy it.
PairCodeState::~PairCodeState() = default;

QObject* PairCodeState::remoteObject() const {
    return remote_.data();
}

void PairCodeState::setRemoteObject(QObject* remote) {
    // An object of another type casts to null and so clears the model.
    setRemote(qobject_cast<RemoteMCP*>(remote));
}

void PairCodeState::setRemote(RemoteMCP* remote) {
    if (remote == remote_) return;
    QObject::disconnect(connection_);
    remote_ = remote;
    if (remote) connection_ = connect(remote, &RemoteMCP::pairChanged, this, &PairCodeState::evaluate);
    evaluate();
}

void PairCodeState::tick() {
    timer_ = keltoui::uiClock().schedule(std::chrono::seconds(intervalSeconds), this, [this] {
        evaluate();
        tick();
    });
}

void PairCodeState::evaluate() {
    const auto valid = remote_ ? remote_->validPairCode() : std::nullopt;
    code_ = valid ? valid->code : QString();
    expiry_ = valid ? QCoreApplication::translate("PairCodeView", "gilt bis ") +
                          QLocale().toString(valid->expiresAt.toLocalTime().time(), QLocale::ShortFormat) +
                          QCoreApplication::translate("PairCodeView", ", nur einmal")
                    : QString();
    // Emitted even when code and expiry are the same, because pairing and problem may have changed
    // in the model.
    emit changed();
}

void PairCodeState::newCode() {
    if (remote_ && !remote_->pairing()) remote_->newPairCode();
}

bool PairCodeState::pairing() const {
    return remote_ && remote_->pairing();
}

QString PairCodeState::problem() const {
    return remote_ ? remote_->pairProblem().value_or(QString()) : QString();
}

} // namespace app
