#pragma once

#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/KeychainStore.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace storage {

class KeyMemory;

// The API keys of the cloud providers, one per provider account name ("deepgram", "soniox", ...).
// A key lives in the shared store, where the sibling application sees it too, or in this
// application's own store, where it overrides the shared key for this application only.
//
// A key the user keeps from the sibling application (stored with `ownOnly`, or turned own-only)
// is remembered as such in the store "<appService>.ownOnly", and the preload never moves it into
// the shared store.
//
// A plain value: copies share one in-process cache (KeyMemory), filled by `preload`. Once a
// preload has begun, `value` on the main thread answers from the cache only and never waits on
// the keychain. `isOwn`, `set`, `setOwnOnly` and `remove` call the keychain on the calling thread.
class APIKeys {
public:
    // What the cache knows about one account.
    struct Entry {
        std::optional<QString> own;
        std::optional<QString> shared;

        bool operator==(const Entry&) const = default;
    };

    // The family service; the application builds its keys from KeltoIDs::veskara and this.
    static constexpr QLatin1String sharedService = KeltoIDs::shared;

    APIKeys(const QString& appService, const QString& sharedService);
    APIKeys(const QString& appService, const QString& sharedService, std::shared_ptr<Keychain> keychain);

    const KeychainStore& shared() const { return shared_; }
    const KeychainStore& own() const { return own_; }
    const std::shared_ptr<KeyMemory>& memory() const { return memory_; }

    // Fills the cache for `accounts`: first carries keys over from the legacy services (when
    // `migrateLegacyApp` names this application's legacy service), then moves own keys that have
    // no shared twin into the shared store, then reads every account. Marks the cache as started
    // at once; the keychain work runs on a worker thread and the future finishes when the cache
    // is filled. Cannot fail: keychain errors are logged and skipped; an account whose keys cannot
    // be read is neither migrated nor shared.
    QFuture<void> preload(const QStringList& accounts, const std::optional<QString>& migrateLegacyApp) const;

    // The key in effect: the own one, else the shared one.
    std::optional<QString> value(const QString& account) const;
    // Whether the account has an own key.
    bool isOwn(const QString& account) const;
    // Stores `key` (trimmed; blank deletes) in the shared store and deletes the own one, or with
    // `ownOnly` in the own store only. Throws KeychainError; the cache then stays as it was.
    void set(const QString& key, const QString& account, bool ownOnly) const;
    // Turns the shared key into an own key too (true; nothing without a shared key), or the own
    // key back into the shared one (false; a different shared key wins). Throws KeychainError, also
    // when the keys are not cached and the keychain cannot read them now.
    void setOwnOnly(bool ownOnly, const QString& account) const;
    // Deletes the key in effect: the own one if there is one, else the shared one. Throws
    // KeychainError, also when the own key is not cached and the keychain cannot read it now.
    void remove(const QString& account) const;

private:
    void load(const QStringList& accounts, const std::optional<QString>& migrateLegacyApp) const;
    void migrateLegacy(const QString& appService, const QString& sharedService,
                       const QStringList& accounts) const;
    void shareExistingKeys(const QStringList& accounts) const;
    Entry readEntry(const QString& account) const;
    bool keptOwnOnly(const QString& account) const;
    void forgetOwnOnly(const QString& account) const;

    std::shared_ptr<Keychain> keychain_;
    KeychainStore shared_;
    KeychainStore own_;
    KeychainStore ownOnlyMarks_;
    std::shared_ptr<KeyMemory> memory_;
};

// The in-process cache of API keys. Its lock guards every field and is never held across a
// keychain call. It goes from not started (no entries) to loading (started, no entries) to loaded
// (entries for every account the preload was given), and never back.
class KeyMemory {
public:
    using Entry = APIKeys::Entry;

    // The cached entry of an account; absent before the first preload finished, or for an account
    // the cache does not know.
    std::optional<Entry> entry(const QString& account) const;
    bool started() const;
    bool loaded() const;

private:
    friend class APIKeys;

    void markStarted();
    // After a successful keychain change of `account`: when loaded, its entry becomes
    // `change(former entry)`; either way the change is noted for a preload still reading.
    template <typename Change> void record(const QString& account, Change change);
    std::uint64_t changeCount() const;
    // Installs the preload's entries unless accounts changed after change `since`; then returns
    // those and moves `since` to the latest change.
    std::optional<QStringList> install(const std::map<QString, Entry>& entries, std::uint64_t& since);

    mutable std::mutex lock_;
    std::optional<std::map<QString, Entry>> entries_;
    bool started_ = false;
    std::uint64_t changes_ = 0;
    std::map<QString, std::uint64_t> changedAt_;
};

} // namespace storage
