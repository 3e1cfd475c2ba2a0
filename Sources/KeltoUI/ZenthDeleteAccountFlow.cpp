#include "ZenthDeleteAccountFlow.h"

#include <QCoreApplication>

namespace keltoui {

ZenthDeleteAccountFlow::ZenthDeleteAccountFlow(QObject* parent) : QObject(parent) {}

void ZenthDeleteAccountFlow::setState(ZenthState* state) {
    if (state_ == state) return;
    disconnect(emailChanges_);
    state_ = state;
    if (state_)
        emailChanges_ =
            connect(state_, &ZenthState::accountEmailChanged, this, &ZenthDeleteAccountFlow::changed);
    emit changed();
}

void ZenthDeleteAccountFlow::setCode(const QString& code) {
    if (code_ == code) return;
    code_ = code;
    emit changed();
}

QString ZenthDeleteAccountFlow::explanation() const {
    const QString email = state_ ? state_->accountEmailText() : QString();
    if (step_ == Step::Confirm)
        return QCoreApplication::translate(
                   "KeltoUI", "Das Konto %1 wird mit seiner Geräteliste beim Dienst gelöscht. Deine "
                              "Daten auf diesem Gerät bleiben. Zur Bestätigung schicken wir dir einen "
                              "Code per E-Mail.")
            .arg(email);
    return QCoreApplication::translate(
               "KeltoUI", "Gib den Code ein, den wir an %1 geschickt haben. Das Löschen lässt sich "
                          "nicht rückgängig machen.")
        .arg(email);
}

bool ZenthDeleteAccountFlow::canRequestCode() const {
    return state_ && state_->hasAccount() && !busy_;
}

bool ZenthDeleteAccountFlow::canDelete() const {
    return state_ && state_->hasAccount() && !busy_ && !code_.trimmed().isEmpty();
}

void ZenthDeleteAccountFlow::reset() {
    ++request_;
    code_.clear();
    setStep(Step::Confirm);
    busy_ = false;
    problem_.clear();
    emit changed();
}

void ZenthDeleteAccountFlow::setStep(Step step) {
    if (step_ == step) return;
    step_ = step;
    emit stepChanged();
}

void ZenthDeleteAccountFlow::begin() {
    busy_ = true;
    problem_.clear();
    emit changed();
}

void ZenthDeleteAccountFlow::finish(const std::optional<QString>& problem) {
    busy_ = false;
    problem_ = problem.value_or(QString());
    emit changed();
}

void ZenthDeleteAccountFlow::requestCode() {
    if (!canRequestCode()) return;
    begin();
    const quint64 request = ++request_;
    QPointer<ZenthDeleteAccountFlow> self(this);
    state_->requestDeletionCode([self, request](std::optional<QString> problem) {
        if (!self || self->request_ != request) return;
        if (!problem) self->setStep(Step::Code);
        self->finish(problem);
    });
}

void ZenthDeleteAccountFlow::deleteAccount() {
    if (!canDelete()) return;
    begin();
    const quint64 request = ++request_;
    QPointer<ZenthDeleteAccountFlow> self(this);
    state_->deleteAccount(code_, [self, request](std::optional<QString> problem) {
        if (!self || self->request_ != request) return;
        self->finish(problem);
        if (!problem) self->close();
    });
}

void ZenthDeleteAccountFlow::close() {
    if (state_) state_->setShowDeleteAccount(false);
}

} // namespace keltoui
