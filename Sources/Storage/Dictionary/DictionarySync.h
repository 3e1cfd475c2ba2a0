#pragma once

#include "Storage/Dictionary/SharedDictionary.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

namespace platform {
class CrossProcessObserver;
}

namespace storage {

// Keeps the library's terms and filler words in step with the shared dictionary file. Changes
// made here are pushed at once; a pull reconciles both sides in full, with the file deciding every
// term it has seen. A push that failed (the sibling held the file too long) is tried again at the
// next pulls, which leave that term or the filler words alone meanwhile, so the file does not
// overwrite an edit made here; after pushAttempts failed tries it is given up and the file
// decides again. Rows of the file that a person could not have typed here, or that do not
// decode, are never applied: each is reported once per run (`refused`). Main thread only; the
// library writes of a pull may run elsewhere (Local::runWrites).
class DictionarySync : public QObject {
    Q_OBJECT
public:
    // The library side, as the owner reaches it.
    struct Local {
        std::function<QList<DictionaryTerm>()> terms;
        std::function<void(const DictionaryTerm&)> save;
        std::function<void(const QUuid&)> remove;
        std::function<QStringList()> fillers;
        std::function<void(const QStringList&)> setFillers;
        // Runs a pull's term writes (`save` and `remove` calls, in order). Unset: at once, on this
        // thread. Set: `writes` may run on another thread, and `done` must then be called on this
        // object's thread after the reports of those writes (saved(), deleted()) have reached it.
        // Saving a term corrects the whole library, which takes far too long for the main thread.
        std::function<void(std::function<void()> writes, std::function<void()> done)> runWrites;
    };

    DictionarySync(SharedDictionary& shared, Local local, const support::Clock& clock = support::Clock::system(),
                   QObject* parent = nullptr);
    ~DictionarySync() override;

    // Listens for "dictionaryChanged" and pulls once. Each arrival queues a pull; arrivals while
    // one is queued join it, so a flood costs one pull.
    void start();
    // Reconciles both sides now; a pull asked for while one runs follows it. Never throws.
    void pull();

    // The library side changed; ignored while a pull writes to it.
    void saved(const DictionaryTerm& term);
    void deleted(const QUuid& id);
    void fillersChanged(const QStringList& words);

    bool isPulling() const { return pulling_; }
    bool hasPendingPushes() const;
    // How many times a push is tried (at once, then at each pull) before it is given up.
    static constexpr int pushAttempts = 3;

signals:
    // A pull has written both sides and ended.
    void pullFinished();
    // A row of the file was left out: the German report, once per run for each distinct one.
    void refused(const QString& problem);

private:
    // One library write of a pull: a term to save, else an id to delete.
    struct Write {
        std::optional<DictionaryTerm> save;
        QUuid remove;
    };

    void schedulePull();
    // Tries the failed pushes again; false while any still fails.
    bool retryPushes();
    void finishPull();
    void pullFillers();
    void refuse(const QString& problem);
    // Reports the rows that do not decode; true when there are any: the part of the pull that
    // read them ends there, without writing.
    bool refuseUnreadable(const QList<UnreadableRow>& rows);
    // Counts a failed push; true when it is given up.
    bool givenUp(const QString& key);

    SharedDictionary& shared_;
    Local local_;
    const support::Clock& clock_;
    bool pulling_ = false;
    bool pullQueued_ = false;
    bool pullAgain_ = false;
    bool writingElsewhere_ = false; // the pull's term writes run on another thread
    // The reports the running pull's own writes will bring; they are not pushed back. A report of
    // anything else meanwhile is a change made here and is pushed as usual.
    QList<DictionaryTerm> ownSaves_;
    QList<QUuid> ownDeletions_;
    platform::CrossProcessObserver* observer_ = nullptr;
    QHash<QUuid, DictionaryTerm> failedSaves_;
    QSet<QUuid> failedDeletions_;
    std::optional<QStringList> failedFillers_;
    QHash<QString, int> failures_; // failed tries of a pending push, by term id or "fillers"
    QSet<QString> reported_;
};

} // namespace storage
