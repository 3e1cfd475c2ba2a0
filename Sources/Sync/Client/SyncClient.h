#pragma once

#include "Support/Clock.h"
#include "Sync/Client/SyncSecretStore.h"
#include "Sync/SyncChannel.h"
#include "Sync/SyncClock.h"
#include "Sync/SyncCrypto.h"
#include "ZenthAccess/DeviceIdentity.h"
#include "ZenthAccess/HttpTransport.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace syncing {

// One device of the account as the device list gives it.
struct SyncDevice {
    QString id;
    QString platform;
    QString state;
    QByteArray signPub;
    QByteArray boxPub;
    // A member by the signed chain this device trusts, not removed.
    bool certified = false;
    double lastSeen = 0;
    std::optional<QString> name;
    // The member certificate as listed ("cert"); `certified` says whether it reaches our trust.
    std::optional<QString> cert;
    // Left out of the space by this device's trust (a rotation, a removal); `removedBy` names
    // the listed device that signed that rotation where it is known and was not this one.
    bool removed = false;
    std::optional<QString> removedBy;
    // This device waits for another member's newer key and seals nothing for anyone meanwhile.
    bool waiting = false;
    bool operator==(const SyncDevice&) const = default;
};

struct SyncSlot {
    QString id;
    QString kind;
    QByteArray boxPub;
    QByteArray authPub;
    std::optional<QString> credentialId;
    std::optional<QString> label;
    std::optional<QString> cert;
    bool operator==(const SyncSlot&) const = default;
};

// The failure of a blob operation.
class SyncBlobProblem : public support::Error {
public:
    enum class Kind { sync, tooLarge, meetingFull, quotaExceeded, missing, unreadable };
    SyncBlobProblem(Kind kind) : kind_(kind), problem_(SyncProblem::unreachable()) {}
    SyncBlobProblem(SyncProblem problem) : kind_(Kind::sync), problem_(std::move(problem)) {}
    Kind kind() const { return kind_; }
    const SyncProblem& problem() const { return problem_; }
    bool operator==(const SyncBlobProblem& other) const {
        return kind_ == other.kind_ && (kind_ != Kind::sync || problem_ == other.problem_);
    }
    QString description() const override;

private:
    Kind kind_;
    SyncProblem problem_;
};

// The client of the end-to-end encrypted sync service. Every operation blocks its caller until
// the service answered (run it off the application thread: the engine's worker, or a worker of
// the controller) and throws SyncProblem (the blob operations SyncBlobProblem). Operations run
// one at a time, like an actor's; blob transfers release the client while their bytes move.
// Lasting state lives in the secret store under per-account names: device id, space keys,
// the trusted members, sequence map and pull cursor; a store that cannot answer fails the operation with
// `secretStore` rather than have a value read as missing and replaced. The newest stamp taken per
// record id lives in a file of the folder `setFreshnessFolder` names (in memory without one).
class SyncClient : public SyncChannel {
public:
    using License = std::function<std::optional<QString>()>;
    // This device's signing identity; may throw (no key store): the request then fails.
    using Identity = std::function<zenthaccess::DeviceIdentity()>;
    // Performs one request, blocking; the answer or the transport's failure.
    using Send = std::function<zenthaccess::TransportOutcome(const zenthaccess::HttpRequest&)>;
    enum class JoinState { active, pending };

    // Records per push request: one request must fit the service's time-out.
    static constexpr int pushBatchSize = 200;
    static constexpr qint64 pushBatchBytes = 2 << 20;
    // Pulled records kept for conflict merges: the newest ones only, never the whole library.
    static constexpr int recordCacheSize = 2000;
    // A blob travels signed: the author's key and signature (96 bytes) go inside its envelope.
    static constexpr qint64 signedBlobOverhead = SyncCrypto::blobOverhead + 96;
    static constexpr qint64 maxBlobDownload = 100ll * 1024 * 1024 + signedBlobOverhead;
    static constexpr qint64 maxPullAnswerBytes = 64ll << 20;
    static constexpr int pullPageSize = 500;
    // A received stamp this far past now is refused: a stamp near the end of time would win
    // every merge for ever. An hour covers clocks that are set by hand.
    static constexpr qint64 maxStampDriftMs = 60ll * 60 * 1000;
    // Envelopes kept to be opened once their key arrives; beyond that they are only reported.
    static constexpr std::size_t maxWaitingEnvelopes = 5000;
    // Envelope bytes kept in memory while they wait; beyond them (or for one larger than
    // `maxWaitingEnvelopeBytes`) only the place is kept, and the envelope fetched again once its key came.
    static constexpr qint64 maxWaitingBytes = 8ll << 20;
    static constexpr qint64 maxWaitingEnvelopeBytes = 256ll << 10;
    // One pull ends after this many pages, records or answered bytes, or with its pass's time,
    // with what it took; the next goes on from its cursor. A service that never says "no more"
    // ends nothing.
    static constexpr int maxPullPages = 100;
    static constexpr int maxPullRecords = 50000;
    static constexpr qint64 maxPullBytes = 512ll << 20;
    // A pass (its pull, re-fetches, key listings, uploads and push) ends this long after it began,
    // on the client's clock: no request of it is given more than what is left, and what did not
    // fit waits for the next pass. A pull or push outside a bracketed pass is a pass of its own.
    static constexpr qint64 maxPassMs = 120000;
    // The longest one request may take, within a pass or not.
    static constexpr qint64 maxRequestMs = 20000;
    // Requests of one pull, answered or refused as over the answer cap. A record over the cap is
    // stepped past one sequence number per request (numbers left unused before it included), so the
    // steps end with the pull's own bounds, this or its time.
    static constexpr int maxPullRequests = 10000;
    // Envelopes kept by their place fetched again in one pull; the rest wait for the next.
    static constexpr int maxRefetches = 64;

    // `library` names the library this client feeds; a cursor stored for another one reads as 0.
    // `syncClock`: the clock the stores stamp with, so that every received stamp moves it; a new
    // one on `node` when none is given.
    SyncClient(License license, Identity identity, std::shared_ptr<SyncSecretStore> secrets, QUrl base, Send send,
               const QString& node, QString scope, support::Clock& clock = support::Clock::system(),
               QString library = {}, std::shared_ptr<SyncClock> syncClock = {});

    // Sends on `transport`'s thread and waits; on that thread itself a local event loop waits.
    static Send blockingSend(zenthaccess::SendFunction send, QObject* context);
    static QString defaultScope();

    const QString& scope() const { return scope_; }
    SyncClock& clock() { return *clock_; }
    const std::shared_ptr<SyncClock>& sharedClock() const { return clock_; }

    QString account(const QString& name) const;
    QString headAccount() const;
    QString accountId() const;
    // This device's X25519 secret, made and stored on first use.
    QByteArray boxKey();
    std::optional<QString> deviceId() const;
    SyncCrypto::KeyMap spaceKeys() const;
    void store(const SyncCrypto::KeyMap& keys);
    std::optional<SyncCrypto::SpaceKey> current() const;
    bool isReady() const;

    QJsonObject call(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body,
                     bool sign, const zenthaccess::HeaderList& headers = {});

    // Devices and key epochs.
    JoinState join(const QString& platform);
    void startSpace(qint64 epoch);
    qint64 loadKeys();
    QList<SyncDevice> devices();
    // `code` is the waiting device's join code as the user typed it; badCode when it is not one.
    void approve(const SyncDevice& device, const QString& code);
    void setName(const QString& name);
    void decline(const QString& id);
    bool hasEmergencyCode();
    // `sign`: the keys the user saw the device listed with; without them, the listing's.
    void remove(const QString& id, const QByteArray& sign = {});
    void rotate();
    // Another device was signed out of the account (`accountDeviceId`, as the account names it).
    // Its sync identity is the same Ed25519 key; when the device list names a device under that
    // id, its keys are removed by this member's signature as by `remove`, so that a service that
    // keeps listing it hands it nothing. Then a new epoch either way. The keys are those the id
    // was first listed with; the same keys listed under a second id, or other keys under the
    // id, are a fork (`forked`), not a sign-out.
    void signedOut(const QString& accountDeviceId);
    void forgetLocally();
    // The join code this device shows while it waits, made once per account and membership;
    // the user types it on the approving device (see SyncCrypto::newJoinCode).
    QString ownCode();

    // Who this device accepts keys, certificates and records from: the members of the newest
    // epoch it holds and those a trusted member certified since, less every removed key. Built
    // from member signatures only, never from the service's lists.
    struct Trust {
        std::vector<SyncCrypto::Member> members;
        QList<QByteArray> removed; // signing keys
        // Per held epoch, its members as this device holds them (the grant's list and those
        // certified at it): a grant of the next epoch counts only when one of them signed it.
        // `vouched`: the user's join code or emergency code stood behind it.
        struct Epoch {
            std::vector<SyncCrypto::Member> members;
            bool vouched = false;
        };
        std::map<qint64, Epoch> epochs;
        // Removed by this device's user: what they sign counts for nothing from then on.
        QList<QByteArray> revoked;
        // The epoch at which two branches showed; nothing is written, made or handed on.
        std::optional<qint64> fork;
        // A removal or a new emergency code whose rotation is not uploaded yet, and the devices
        // still to be deleted at the service before it. Nothing is sealed under the old key meanwhile.
        bool owed = false;
        QStringList owedDeletes;
        // A newer epoch than any held that a current member signed (a grant for this device, a
        // member certificate in the device listing) and `awaitedBy`, that member: nothing is
        // sealed until its key is held. A number only the service gave (a listing element, an
        // envelope's header) never counts, and the wait ends once its signer is removed.
        std::optional<qint64> awaited;
        QByteArray awaitedBy;
        // Who signed the rotation that left a signing key out, where another member did.
        std::map<QByteArray, QByteArray> removedBy;
        // The signing key each member's service id was first listed with: a sign-out names the
        // device by these keys, not by whatever the service lists under the id later.
        std::map<QString, QByteArray> ids;
        // The certificate this device still owes the service with its own key copies (after a
        // join or an emergency-code redeem): uploaded before anything is sealed, retried like an
        // owed rotation.
        std::optional<QString> owedCert;
        // A join or an emergency-code redeem gave this device its first keys, and no pull has
        // reached the service's head since: what it would show (a newer epoch, a second branch)
        // is not known yet, so nothing is sealed outside a pass before one has.
        bool pullOwed = false;
        bool trusts(const QByteArray& sign) const;
        bool holds(const QByteArray& sign, const QByteArray& box) const;
    };
    Trust trust() const;
    // Carries out an owed rotation (and the deletes before it); nothing when none is owed.
    // Throws `forked` in a fork, else the failing request's problem; the step stays owed.
    void settle();
    // An owed rotation or an owed upload of this device's certificate and key copies.
    bool owesRotation() const;
    // Marks a device removed (by its signing key, and its id to delete at the service) and a
    // rotation owed, at once: it does not wait for an operation under way, whose sealing then
    // holds. `settle` carries it out.
    void markRemoved(const QByteArray& sign, const QString& id = {});
    // `markRemoved` for a device signed out of the account, listed under `id` with `sign`: nothing
    // when the id was first listed with other keys (`signedOut` then tells the fork).
    void markSignedOut(const QString& id, const QByteArray& sign);
    // Asks the service for the key listing and takes what it offers through every check;
    // `awaitingKeys` when an epoch newer than every held one was seen and its key is not held.
    void checkKeys();
    std::optional<qint64> awaitedEpoch() const;

    // Recovery slots.
    // `slots` is taken by Qt.
    QList<SyncSlot> slotList();
    QString newEmergencyCode();
    void addSlot(const QString& kind, const SyncCrypto::SlotKeys& slot,
                 const std::optional<QString>& credentialId = {}, const std::optional<QString>& label = {});
    void join(const QString& emergencyCode, const QString& platform);
    void redeem(const SyncSlot& slot, const SyncCrypto::SlotKeys& keys, const QString& platform);

    // Records.
    QString rid(const QString& collection, const QString& uuid) override;
    // The sequence map (SyncSequences.cpp): the last sequence number known per record id. With a
    // folder it lives in a 0600 file there, replaced atomically, bound to this device's id; a map
    // an older version kept in the secret store moves there once. Without one, in the secret store.
    std::map<QString, qint64> seqs() const;
    void setSeqs(const std::map<QString, qint64>& seqs);
    void setSequenceFolder(const QString& folder);
    QString sequenceFile() const;
    void forgetSequences();
    // A keyed tag of the sync space and its current key epoch, never sent; nothing without keys.
    std::optional<QString> spaceMark();
    qint64 head() const;
    void resetPull();
    PushAnswer push(const std::map<QString, LWWRecord>& records) override;
    PullAnswer pull() override;
    // Stores the cursor and the sequence numbers of the pull that gave `position`.
    void commitPull(const QString& position) override;
    void beginPass() override;
    void endPass() override;
    // A pass for as long as it lives (see beginPass).
    class PassScope {
    public:
        explicit PassScope(SyncClient& client) : client_(client) { client_.beginPass(); }
        ~PassScope() { client_.endPass(); }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        SyncClient& client_;
    };
    // With a folder, the newest stamp taken per record id lives there across launches (a 0600
    // file replaced in one step, bound to this device's id), written when a pull is committed.
    void setFreshnessFolder(const QString& folder);
    QString freshnessFile() const;
    // Record ids whose envelopes failed authentication since the last call; never applied. One
    // sealed under an epoch whose key has not come is named again at each pull until it opens.
    // A record too large for any answer is named by its sequence number ("Nr. 17") and passed.
    QStringList takeRejected();
    std::size_t cachedRecords() const { return remoteRecordCache_.size(); }

    // Blobs.
    QString blobId(const QString& attachmentId);
    QString blobGroup(const QString& meetingId);
    qint64 uploadBlob(const QByteArray& bytes, const QString& blobId, const std::optional<QString>& group = {},
                      std::optional<int> testQuotaMB = {});
    QByteArray downloadBlob(const QString& blobId);
    void deleteBlob(const QString& blobId);
    void deleteBlobGroup(const QString& group);
    static SyncBlobProblem blobProblem(const SyncProblem& problem);

private:
    struct Pulled {
        std::vector<SyncChange> changes;
        qint64 cursor = 0;
        std::map<QString, qint64> seqs;
        // The envelopes still waiting for their epoch's key once this pull is committed.
        std::map<QString, QJsonObject> waiting;
        QHash<QString, std::size_t> changeAt; // rid -> index in `changes`
        bool complete = false; // the service said there was no more
    };
    std::optional<QString> read(const QString& name) const;
    // What is left of the calling thread's pass, in ms on the client's clock; none outside a pass.
    std::optional<qint64> passLeft() const;
    // A request refused or cut because its pass's time is up: the pass ends with what it has.
    bool endedByPass(const SyncProblem& problem) const;
    Pulled pullPages();
    void pushBatch(std::map<QString, LWWRecord> pending, PushAnswer& answer);
    zenthaccess::DeviceIdentity identity();
    zenthaccess::TransportOutcome transfer(const zenthaccess::HttpRequest& request);
    void keepHead(qint64 cursor);
    void keepTrust(const Trust& trust);
    // Uploads the owed certificate with fresh own key copies; nothing when none is owed.
    void uploadOwed();
    // Pulls to the service's head, taking what it shows through the checks and applying nothing
    // (the next pass fetches it again), when a pull is owed; `unreachable` when it did not get there.
    void pullIfOwed();
    // The removals marked by `markRemoved` and not yet carried out by a rotation.
    struct Marks {
        QList<QByteArray> removed;
        QStringList deletes;
        bool empty() const { return removed.isEmpty() && deletes.isEmpty(); }
    };
    Marks marks() const;
    // Folds in the removals a former membership of this device still owed (kept by
    // `forgetLocally`): removed, revoked and a rotation owed. False when there were none.
    bool carryOver(Trust& trusted) const;
    void clearMarks(const Marks& done);
    void markLocked(const QByteArray& sign, const QString& id);
    // Notes epochs seen in unsigned places (an envelope's header, a key listing element): waited
    // for only when a current member's certificate in the device listing shows one of them.
    void awaitEpoch(const std::set<qint64>& seen);
    // The newest epoch past `newest` that a listed member certificate signed by a current member
    // (not this device) shows, among `seen` and the next few; with its signer.
    std::optional<std::pair<qint64, QByteArray>> certifiedEpoch(const std::set<qint64>& seen, const Trust& trusted,
                                                                 qint64 newest);
    void reject(const QString& name);
    void loadFreshness();
    // False when the file could not be written.
    bool keepFreshness();
    void forgetFreshness();
    // Grows the trust by the devices a trusted member certified at `epoch` (the newest held).
    bool extendTrust(Trust& trust, const QList<SyncDevice>& listed, qint64 epoch) const;
    QByteArray signed_(const zenthaccess::DeviceIdentity& me, const QByteArray& message) const;
    QString grantFor(const zenthaccess::DeviceIdentity& me, const SyncCrypto::SpaceKey& key,
                     const std::vector<SyncCrypto::Member>& members, const QByteArray& recipientSign,
                     const QByteArray& recipientBox) const;
    QString certFor(const zenthaccess::DeviceIdentity& me, qint64 epoch, const QByteArray& sign,
                    const QByteArray& box) const;
    void rotateWithout(const QList<QByteArray>& removed);
    // The signed record a rotation leaves under its new epoch; never applied by a store.
    static constexpr const char* markerCollection = "_epoch";
    void pushMarker(const zenthaccess::DeviceIdentity& me, const SyncCrypto::SpaceKey& key);
    // Whether a change is the marker its pusher's rotation left (its id, keyed with the id key,
    // names the epoch of its header and the pushing device).
    bool isMarker(const QJsonObject& change, const SyncCrypto::KeyMap& keys) const;
    // Marks these signing keys removed for good and a rotation owed, in one write, then settles.
    void removeSigned(const QList<QByteArray>& gone, const QStringList& deletes = {});
    // Takes the grants of epochs after the newest held, and tells a second branch of a held one.
    bool takeGrants(const std::map<qint64, std::vector<SyncCrypto::Grant>>& arrived, SyncCrypto::KeyMap& keys,
                    Trust& trusted, const QByteArray& self) const;
    // An envelope under a held epoch that did not open: a fork when a member of the epoch
    // before pushed it (the service names the pusher; at worst it stops this device).
    void unopened(const QJsonObject& change, const SyncCrypto::KeyMap& keys, const Trust& trusted);
    // Whether a record by this signing key may be applied; lists the devices once per pull when not yet
    // known.
    bool trustsAuthor(const QByteArray& sign, Trust& trusted, bool& listed);

    License license_;
    Identity identity_;
    std::shared_ptr<SyncSecretStore> secrets_;
    QUrl base_;
    Send send_;
    QString scope_;
    support::Clock& clock_now_;
    QString library_;
    std::shared_ptr<SyncClock> clock_;
    std::map<QString, LWWRecord> remoteRecordCache_;
    std::deque<QString> cacheOrder_;
    std::map<QString, Pulled> uncommitted_; // by position text
    QString sequenceFolder_;
    mutable std::optional<std::pair<QString, std::map<QString, qint64>>> sequenceCache_; // by file and device
    QStringList rejected_;
    QSet<QString> rejectedSet_;
    std::map<QString, QString> appliedVersion_; // rid -> newest stamp taken from the service
    // Envelopes sealed under an epoch whose key had not come yet, by rid: tried again at every
    // pull, kept with the freshness file. At most maxWaitingEnvelopes.
    std::map<QString, QJsonObject> waiting_;
    // Signing keys by device id as listed once per pull, for envelopes that did not open.
    std::optional<std::map<QString, QByteArray>> pullListing_;
    QString freshnessFolder_;
    bool freshnessLoaded_ = false;
    bool freshnessDirty_ = false;
    // Open passes by thread: their depth and when they end (ms on `clock_now_`).
    struct PassBound {
        int depth = 0;
        qint64 ends = 0;
    };
    std::map<std::thread::id, PassBound> passes_;
    mutable std::mutex passesLock_;
    mutable std::recursive_mutex lock_;
    // Only the marks' own entry: taken by `markRemoved` while an operation holds `lock_`.
    mutable std::mutex marksLock_;
};

} // namespace syncing
