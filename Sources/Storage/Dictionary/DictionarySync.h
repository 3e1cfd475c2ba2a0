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
// term it has seen. A push that failed (the sibling held the file too long) is tried again before
// the next pull, and that pull waits while it still fails, so the file never overwrites an edit
// made here. Main thread only; the library writes of a pull may run elsewhere (Local::runWrites).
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

signals:
    // A pull has written both sides and ended.
    void pullFinished();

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
};

} // namespace storage
