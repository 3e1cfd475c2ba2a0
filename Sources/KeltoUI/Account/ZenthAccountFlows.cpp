/*
 * Runs the sign-in and account-deletion sheets as two-step flows over a ZenthState. An action
 * checks its guard, hands the state the reply made by begin(), and that reply later ends the busy
 * phase, stores the problem text and on success moves to the next step or closes the sheet. A
 * request number shared by begin() and forget() decides whether a reply still counts. Going back
 * or starting over therefore calls forget() first and then sets the step.
 */
#include "ZenthAccountFlows.h"

#include <QCoreApplication>

namespace keltoui {

void ZenthCodeFlow::setState(ZenthState* state) {
    if (state_ == state) return;
    // On the first call watch_ is an empty connection, for which disconnect() just returns false.
    disconnect(watch_);
    state_ = state;
    if (state_) watch_ = watch(*state_);
    emit stateChanged();
    emit changed();
}

void ZenthCodeFlow::setCode(const QString& code) {
    if (code_ == code) return;
    code_ = code;
    emit changed();
}

void ZenthCodeFlow::forget() {
    // Outdates the reply under way: one created as number 3 finds 4 here and returns without
    // touching the flow.
    ++request_;
    code_.clear();
    busy_ = false;
    problem_.clear();
}

ZenthState::Reply ZenthCodeFlow::begin(std::function<void()> succeeded) {
    busy_ = true;
    problem_.clear();
    emit changed();
    const quint64 request = ++request_;
    return [self = QPointer<ZenthCodeFlow>(this), request,
            succeeded = std::move(succeeded)](std::optional<QString> problem) {
        if (!self || self->request_ != request) return;
        // Runs while busy_ is still true; the final changed() then announces the new step, the
        // idle flag and the problem together.
        if (!problem && succeeded) succeeded();
        self->busy_ = false;
        self->problem_ = problem.value_or(QString());
        emit self->changed();
    };
}

void ZenthCodeFlow::setProblem(const QString& problem) {
    problem_ = problem;
    emit changed();
}

// ---- Sign-in ----

QMetaObject::Connection ZenthSignInFlow::watch(ZenthState& state) {
    // A failure reported this way sets only the text; busy_ and the request number stay as they
    // are.
    return connect(&state, &ZenthState::signInFailed, this, &ZenthSignInFlow::setProblem);
}

void ZenthSignInFlow::setEmail(const QString& email) {
    if (email_ == email) return;
    email_ = email;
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
    return state() && !busy() && !email_.trimmed().isEmpty();
}

bool ZenthSignInFlow::canSignIn() const {
    return state() && !busy() && !code().trimmed().isEmpty();
}

void ZenthSignInFlow::reset() {
    forget();
    email_.clear();
    setStep(Step::Email);
    emit changed();
}

// The explanation depends on the step but notifies through changed(), so whoever calls this has to
// emit changed() afterwards, directly or through the reply of begin().
void ZenthSignInFlow::setStep(Step step) {
    if (step_ == step) return;
    step_ = step;
    emit stepChanged();
}

void ZenthSignInFlow::requestCode() {
    if (!canRequestCode()) return;
    state()->requestCode(email_, begin([this] {
        setStep(Step::Code);
        setCode(QString());
    }));
}

void ZenthSignInFlow::signIn() {
    if (!canSignIn()) return;
    // On success the state closes the sheet (showSignIn goes back to false).
    state()->signIn(email_, code(), begin());
}

void ZenthSignInFlow::changeAddress() {
    forget();
    setStep(Step::Email);
    emit changed();
}

void ZenthSignInFlow::signInWithApple() {
    if (!state() || busy()) return;
    // This reply only tells whether the browser opened. The outcome of the sign-in itself comes
    // later, through signInFailed or the closing sheet.
    state()->startAppleSignIn(begin());
}

void ZenthSignInFlow::close() {
    if (state()) state()->setShowSignIn(false);
}

// ---- Account deletion ----

QMetaObject::Connection ZenthDeleteAccountFlow::watch(ZenthState& state) {
    return connect(&state, &ZenthState::accountEmailChanged, this, &ZenthDeleteAccountFlow::changed);
}

QString ZenthDeleteAccountFlow::explanation() const {
    const QString email = state() ? state()->accountEmailText() : QString();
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
    return state() && state()->hasAccount() && !busy();
}

bool ZenthDeleteAccountFlow::canDelete() const {
    return canRequestCode() && !code().trimmed().isEmpty();
}

void ZenthDeleteAccountFlow::reset() {
    forget();
    setStep(Step::Confirm);
    emit changed();
}

void ZenthDeleteAccountFlow::setStep(Step step) {
    if (step_ == step) return;
    step_ = step;
    emit stepChanged();
}

void ZenthDeleteAccountFlow::requestCode() {
    if (!canRequestCode()) return;
    // Capturing the bare this is enough, because the reply from begin() checks its QPointer before
    // it runs the callback.
    state()->requestDeletionCode(begin([this] { setStep(Step::Code); }));
}

void ZenthDeleteAccountFlow::deleteAccount() {
    if (!canDelete()) return;
    state()->deleteAccount(code(), begin([this] { close(); }));
}

void ZenthDeleteAccountFlow::close() {
    if (state()) state()->setShowDeleteAccount(false);
}

} // namespace keltoui
