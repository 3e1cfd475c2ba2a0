/*
 * Backs a settings field that shows, replaces and removes the key stored for one account. The
 * texts and the row's visibility are built from stored_, ownOnly_ and installed_, a snapshot that
 * reload() takes; setting the account, the companion or the keys does not renew it, so load() has
 * to follow. save(), remove() and switchOwnership() hand their store operation to change(), which
 * records a failure in error_ and reloads, and then they emit stateChanged() and keyChanged().
 */
#include "APIKeyFieldState.h"

#include "KeltoUI/Design/Brand.h"
#include "CompanionApp.h"
#include "Support/Error.h"

#include <QCoreApplication>

namespace keltoui {

namespace {

QString kit(const char* text) {
    return QCoreApplication::translate("KeltoUI", text);
}

// Shared by all states that were given no keys of their own through setKeys(); empty until
// useKeys() fills it.
std::optional<storage::APIKeys>& defaultKeys() {
    static std::optional<storage::APIKeys> keys;
    return keys;
}

} // namespace

APIKeyFieldState::APIKeyFieldState(QObject* parent) : QObject(parent) {}

void APIKeyFieldState::useKeys(const std::optional<storage::APIKeys>& keys) {
    defaultKeys() = keys;
}

void APIKeyFieldState::setKeys(const storage::APIKeys& keys) {
    keys_ = keys;
}

std::optional<storage::APIKeys> APIKeyFieldState::keys() const {
    return keys_ ? keys_ : defaultKeys();
}

void APIKeyFieldState::setTitle(const QString& title) {
    if (title_ == title) return;
    title_ = title;
    emit settingsChanged();
}

void APIKeyFieldState::setPurpose(const QString& purpose) {
    if (purpose_ == purpose) return;
    purpose_ = purpose;
    emit settingsChanged();
    emit stateChanged();
}

void APIKeyFieldState::setAccount(const QString& account) {
    if (account_ == account) return;
    account_ = account;
    emit settingsChanged();
}

void APIKeyFieldState::setCompanion(const QString& companion) {
    if (companion_ == companion) return;
    companion_ = companion;
    emit settingsChanged();
}

void APIKeyFieldState::setDraft(const QString& draft) {
    if (draft_ == draft) return;
    draft_ = draft;
    emit stateChanged();
}

QString APIKeyFieldState::masked(const QString& key) {
    // The number of bullets is fixed, so the key's length does not show: a key ending in "x7Q"
    // appears as ten bullets followed by x7Q.
    return QString(10, QChar(0x2022)) + key.right(3);
}

QString APIKeyFieldState::maskedKey() const {
    return stored_ ? masked(*stored_) : QString();
}

bool APIKeyFieldState::companionInstalled() const {
    // A test function, when set, replaces the real lookup entirely, and companion_ is then not
    // consulted here.
    if (installedTest_) return installedTest_();
    const auto app = CompanionApp::named(companion_);
    return app && app->isInstalled();
}

QString APIKeyFieldState::purposeLine() const {
    if (purpose_.isEmpty() || !installed_) return purpose_;
    return purpose_ + u' ' + kit("In %1 gilt derselbe Schlüssel.").arg(Companions::display(companion_));
}

bool APIKeyFieldState::showsOwnKeyRow() const {
    // ownOnly_ alone is enough, so the switch back to the shared key stays reachable when no key
    // is stored.
    return installed_ && (stored_ || ownOnly_);
}

QString APIKeyFieldState::ownKeyLabel() const {
    return kit("%1 mit eigenem Schlüssel").arg(Brand::current().display());
}

QString APIKeyFieldState::ownKeyTip() const {
    return kit("Aus: %1 nutzt denselben Schlüssel.").arg(Companions::display(companion_));
}

QString APIKeyFieldState::removeTitle() const {
    return kit("%1 entfernen?").arg(title_);
}

QString APIKeyFieldState::removeMessage() const {
    const QString brand = Brand::current().display();
    // Checked before installed_: with an own key the companion is not affected by the removal,
    // even if it is installed.
    if (ownOnly_)
        return kit("Der eigene Schlüssel von %1 wird gelöscht; danach gilt wieder der gemeinsame.")
            .arg(brand);
    if (installed_)
        return kit("Der Schlüssel wird für %1 und %2 gelöscht.").arg(brand, Companions::display(companion_));
    return kit("Der Schlüssel wird aus dem Schlüsselbund gelöscht.");
}

void APIKeyFieldState::reload() {
    const auto store = keys();
    stored_ = store ? store->value(account_) : std::nullopt;
    ownOnly_ = store && store->isOwn(account_);
    // An empty companion name skips the check altogether, so a field without a companion never
    // counts as having one installed.
    installed_ = !companion_.isEmpty() && companionInstalled();
}

void APIKeyFieldState::load() {
    reload();
    emit stateChanged();
}

template <class Operation> void APIKeyFieldState::change(Operation operation) {
    // Cleared first, so a successful operation also removes the message of an earlier failure.
    error_.clear();
    try {
        const auto store = keys();
        // Thrown so that a missing store takes the same way out as a failing one and ends in the
        // general message below.
        if (!store) throw std::runtime_error("no key store");
        operation(*store);
    } catch (const support::Error& failure) {
        error_ = failure.description();
    } catch (const std::exception&) {
        error_ = kit("Schlüsselbund: nicht verfügbar");
    }
    // Runs after success and failure alike, so the snapshot shows what the store holds and not
    // what was attempted.
    reload();
}

void APIKeyFieldState::save() {
    if (draft_.isEmpty()) return;
    const QString typed = draft_;
    const bool own = ownOnly_;
    change([&](const storage::APIKeys& store) { store.set(typed, account_, own); });
    draft_.clear();
    replacing_ = false;
    emit stateChanged();
    emit keyChanged();
}

void APIKeyFieldState::beginReplace() {
    replacing_ = true;
    emit stateChanged();
    emit focusRequested();
}

void APIKeyFieldState::cancelReplace() {
    replacing_ = false;
    draft_.clear();
    emit stateChanged();
}

void APIKeyFieldState::askRemove() {
    confirmRemove_ = true;
    emit stateChanged();
}

void APIKeyFieldState::dismissRemove() {
    // remove() clears the flag as well, so a dismissal arriving after it finds nothing to do and
    // sends no signal.
    if (!confirmRemove_) return;
    confirmRemove_ = false;
    emit stateChanged();
}

void APIKeyFieldState::remove() {
    confirmRemove_ = false;
    change([&](const storage::APIKeys& store) { store.remove(account_); });
    emit stateChanged();
    emit keyChanged();
}

void APIKeyFieldState::switchOwnership(bool ownOnly) {
    change([&](const storage::APIKeys& store) { store.setOwnOnly(ownOnly, account_); });
    emit stateChanged();
    emit keyChanged();
}

} // namespace keltoui
