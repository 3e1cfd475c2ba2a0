#include "Storage/Keychain/APIKeys.h"

#include "Storage/Keychain/KeychainError.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <thread>

namespace storage {

namespace {

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A key as the store keeps it.
std::optional<QString> kept(const QString& key) {
    const QString trimmed = key.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// --- KeyMemory

std::optional<KeyMemory::Entry> KeyMemory::entry(const QString& account) const {
    std::lock_guard guard(lock_);
    if (!entries_) return std::nullopt;
    const auto found = entries_->find(account);
    if (found == entries_->end()) return std::nullopt;
    return found->second;
}

bool KeyMemory::started() const {
    std::lock_guard guard(lock_);
    return started_;
}

bool KeyMemory::loaded() const {
    std::lock_guard guard(lock_);
    return entries_.has_value();
}

void KeyMemory::markStarted() {
    std::lock_guard guard(lock_);
    started_ = true;
}

template <typename Change> void KeyMemory::record(const QString& account, Change change) {
    std::lock_guard guard(lock_);
    if (entries_) {
        const auto found = entries_->find(account);
        const std::optional<Entry> former =
            found == entries_->end() ? std::nullopt : std::optional<Entry>(found->second);
        (*entries_)[account] = change(former);
    }
    changedAt_[account] = ++changes_;
}

std::uint64_t KeyMemory::changeCount() const {
    std::lock_guard guard(lock_);
    return changes_;
}

std::optional<QStringList> KeyMemory::install(const std::map<QString, Entry>& entries, std::uint64_t& since) {
    std::lock_guard guard(lock_);
    QStringList changed;
    for (const auto& [account, at] : changedAt_)
        if (at > since) changed << account;
    if (!changed.isEmpty()) {
        since = changes_;
        return changed;
    }
    entries_ = entries;
    return std::nullopt;
}

// --- APIKeys

APIKeys::APIKeys(const QString& appService, const QString& sharedService)
    : APIKeys(appService, sharedService, Keychain::standard()) {}

APIKeys::APIKeys(const QString& appService, const QString& sharedService, std::shared_ptr<Keychain> keychain)
    : keychain_(keychain), shared_(sharedService, keychain), own_(appService, keychain),
      ownOnlyMarks_(appService + QStringLiteral(".ownOnly"), keychain),
      memory_(std::make_shared<KeyMemory>()) {}

QFuture<void> APIKeys::preload(const QStringList& accounts,
                               const std::optional<QString>& migrateLegacyApp) const {
    memory_->markStarted();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // A thread of its own that ends with the preload: the Secret Service client keeps per-thread
    // state that is only released when its thread ends, which pool threads do not.
    std::thread([self = *this, accounts, migrateLegacyApp, promise] {
        self.load(accounts, migrateLegacyApp);
        promise->finish();
    }).detach();
    return future;
}

void APIKeys::load(const QStringList& accounts, const std::optional<QString>& migrateLegacyApp) const {
    std::uint64_t since = memory_->changeCount();
    if (migrateLegacyApp) migrateLegacy(*migrateLegacyApp, QString(KeltoIDs::Legacy::shared), accounts);
    shareExistingKeys(accounts);
    std::map<QString, Entry> entries;
    for (const QString& account : accounts)
        entries[account] = readEntry(account);
    // Keys changed through set/remove/setOwnOnly while this ran may have been read before the
    // change: read those again rather than cache a stale key.
    while (const auto changed = memory_->install(entries, since)) {
        for (const QString& account : *changed)
            entries[account] = readEntry(account);
    }
}

APIKeys::Entry APIKeys::readEntry(const QString& account) const {
    return {own_.value(account), shared_.value(account)};
}

void APIKeys::migrateLegacy(const QString& appService, const QString& sharedService,
                            const QStringList& accounts) const {
    const KeychainStore legacyApp(appService, keychain_);
    const KeychainStore legacyShared(sharedService, keychain_);
    for (const QString& account : accounts) {
        // A current key that cannot be read now is left alone, never taken for a missing one.
        try {
            if (!shared_.lookup(account))
                if (const auto key = legacyShared.value(account)) shared_.setValue(key, account);
        } catch (const KeychainError&) {
            // Logged by the store; the next account goes on.
        }
        try {
            if (!own_.lookup(account))
                if (const auto key = legacyApp.value(account)) own_.setValue(key, account);
        } catch (const KeychainError&) {
        }
    }
}

void APIKeys::shareExistingKeys(const QStringList& accounts) const {
    for (const QString& account : accounts) {
        std::optional<QString> ownKey;
        try {
            // A shared key that cannot be read now may well exist: it is never overwritten.
            if (shared_.lookup(account)) continue;
            ownKey = own_.lookup(account);
        } catch (const KeychainError&) {
            continue;
        }
        if (!ownKey) continue;
        // The user kept this key from the sibling application.
        if (keptOwnOnly(account)) continue;
        try {
            shared_.setValue(ownKey, account);
        } catch (const KeychainError&) {
            continue;
        }
        if (shared_.value(account) != ownKey) continue;
        try {
            own_.setValue(std::nullopt, account);
        } catch (const KeychainError&) {
        }
    }
}

// Whether the account's own key is marked as kept from the sibling. A mark that cannot be read
// counts as set: moving a key the user kept private cannot be undone.
bool APIKeys::keptOwnOnly(const QString& account) const {
    const platform::SecretQuery mark{ownOnlyMarks_.service(), account, std::nullopt};
    const std::int32_t status = keychain_->backend().copyMatching(mark, nullptr);
    if (status == platform::SecretStatus::itemNotFound) return false;
    if (status != platform::SecretStatus::success)
        qCWarning(lcKeychain, "own-only mark unreadable: store %s, account %s, status %d; key stays own",
                  qUtf8Printable(ownOnlyMarks_.service()), qUtf8Printable(account), int(status));
    return true;
}

void APIKeys::forgetOwnOnly(const QString& account) const {
    try {
        ownOnlyMarks_.setValue(std::nullopt, account);
    } catch (const KeychainError&) {
        // A mark without an own key has no effect.
    }
}

std::optional<QString> APIKeys::value(const QString& account) const {
    if (const auto entry = memory_->entry(account)) return entry->own ? entry->own : entry->shared;
    if (onMainThread() && memory_->started()) return std::nullopt;
    if (auto key = own_.value(account)) return key;
    return shared_.value(account);
}

bool APIKeys::isOwn(const QString& account) const {
    if (const auto entry = memory_->entry(account)) return entry->own.has_value();
    return own_.value(account).has_value();
}

void APIKeys::set(const QString& key, const QString& account, bool ownOnly) const {
    const std::optional<QString> stored = kept(key);
    if (ownOnly) {
        // The mark goes first: an own key must never exist unmarked, or the next preload shares it.
        if (stored) ownOnlyMarks_.setValue(QStringLiteral("1"), account);
        own_.setValue(stored, account);
        if (!stored) forgetOwnOnly(account);
        memory_->record(account, [&](const std::optional<Entry>& former) {
            return Entry{stored, former ? former->shared : std::nullopt};
        });
        return;
    }
    shared_.setValue(stored, account);
    own_.setValue(std::nullopt, account);
    forgetOwnOnly(account);
    memory_->record(account, [&](const std::optional<Entry>&) { return Entry{std::nullopt, stored}; });
}

void APIKeys::setOwnOnly(bool ownOnly, const QString& account) const {
    const std::optional<Entry> cached = memory_->entry(account);
    // Without the cache the keys are looked up so that one the keychain cannot read now is not
    // taken for a missing one (and overwritten or left behind).
    const Entry current = cached ? *cached : Entry{own_.lookup(account), shared_.lookup(account)};
    if (ownOnly) {
        if (!current.shared) return;
        ownOnlyMarks_.setValue(QStringLiteral("1"), account);
        own_.setValue(current.shared, account);
        const std::optional<QString> stored = kept(*current.shared);
        memory_->record(account, [&](const std::optional<Entry>& former) {
            return Entry{stored, former ? former->shared : std::nullopt};
        });
        return;
    }
    if (!current.own) return;
    if (!current.shared) shared_.setValue(current.own, account);
    own_.setValue(std::nullopt, account);
    forgetOwnOnly(account);
    const std::optional<QString> nowShared = current.shared ? current.shared : kept(*current.own);
    memory_->record(account, [&](const std::optional<Entry>&) { return Entry{std::nullopt, nowShared}; });
}

void APIKeys::remove(const QString& account) const {
    const std::optional<Entry> cached = memory_->entry(account);
    // An own key that cannot be read now must not make the shared key the one deleted.
    const bool hasOwn = cached ? cached->own.has_value() : own_.lookup(account).has_value();
    if (hasOwn) {
        own_.setValue(std::nullopt, account);
        forgetOwnOnly(account);
        memory_->record(account, [](const std::optional<Entry>& former) {
            return Entry{std::nullopt, former ? former->shared : std::nullopt};
        });
        return;
    }
    shared_.setValue(std::nullopt, account);
    memory_->record(account, [](const std::optional<Entry>&) { return Entry{}; });
}

} // namespace storage
