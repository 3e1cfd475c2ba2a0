#include "ZenthSignInFlow.h"

#include <QCoreApplication>

namespace keltoui {

ZenthSignInFlow::ZenthSignInFlow(QObject* parent) : QObject(parent) {}

void ZenthSignInFlow::setState(ZenthState* state) {
    if (state_ == state) return;
    disconnect(failures_);
    state_ = state;
    // A link or the browser that fails while the sheet is open reports here.
    if (state_)
        failures_ = connect(state_, &ZenthState::signInFailed, this, [this](const QString& problem) {
            problem_ = problem;
            emit changed();
        });
    emit stateChanged();
    emit changed();
}

void ZenthSignInFlow::setEmail(const QString& email) {
    if (email_ == email) return;
    email_ = email;
    emit changed();
}

void ZenthSignInFlow::setCode(const QString& code) {
    if (code_ == code) return;
    code_ = code;
    emit changed();
}

QString ZenthSignInFlow::explanation() const {
    if (step_ == Step::Email)
        return QCoreApplication::translate(
            "KeltoUI",
            "Du brauchst nur deine E-Mail-Adresse. Wir schicken dir einen Code, ein Passwort gibt es nicht.");
    return QCoreApplication::translate(
               "KeltoUI", "Wir haben dir einen Code an %1 geschickt. Gib ihn hier ein oder öffne "
                          "den Link aus der E-Mail auf diesem Gerät.")
        .arg(email_.trimmed());
}

bool ZenthSignInFlow::canRequestCode() const {
    return state_ && !busy_ && !email_.trimmed().isEmpty();
}

bool ZenthSignInFlow::canSignIn() const {
    return state_ && !busy_ && !code_.trimmed().isEmpty();
}

void ZenthSignInFlow::reset() {
    ++request_;
    email_.clear();
    code_.clear();
    setStep(Step::Email);
    busy_ = false;
    problem_.clear();
    emit changed();
}

void ZenthSignInFlow::setStep(Step step) {
    if (step_ == step) return;
    step_ = step;
    emit stepChanged();
}

void ZenthSignInFlow::begin() {
    busy_ = true;
    problem_.clear();
    emit changed();
}

void ZenthSignInFlow::finish(const std::optional<QString>& problem) {
    busy_ = false;
    problem_ = problem.value_or(QString());
    emit changed();
}

void ZenthSignInFlow::requestCode() {
    if (!canRequestCode()) return;
    begin();
    const quint64 request = ++request_;
    QPointer<ZenthSignInFlow> self(this);
    state_->requestCode(email_, [self, request](std::optional<QString> problem) {
        if (!self || self->request_ != request) return;
        if (!problem) {
            self->setStep(Step::Code);
            self->code_.clear();
        }
        self->finish(problem);
    });
}

void ZenthSignInFlow::signIn() {
    if (!canSignIn()) return;
    begin();
    const quint64 request = ++request_;
    QPointer<ZenthSignInFlow> self(this);
    // On success the state closes the sheet (showSignIn goes back to false).
    state_->signIn(email_, code_, [self, request](std::optional<QString> problem) {
        if (!self || self->request_ != request) return;
        self->finish(problem);
    });
}

void ZenthSignInFlow::changeAddress() {
    ++request_;
    setStep(Step::Email);
    code_.clear();
    busy_ = false;
    problem_.clear();
    emit changed();
}

void ZenthSignInFlow::signInWithApple() {
    if (!state_ || busy_) return;
    begin();
    const quint64 request = ++request_;
    QPointer<ZenthSignInFlow> self(this);
    state_->startAppleSignIn([self, request](std::optional<QString> problem) {
        if (!self || self->request_ != request) return;
        self->finish(problem);
    });
}

void ZenthSignInFlow::close() {
    if (state_) state_->setShowSignIn(false);
}

} // namespace keltoui
