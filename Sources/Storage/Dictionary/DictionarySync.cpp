/*
 * Keeps two stores of terms and filler words equal: the library behind `local_` and the file
 * behind `shared_`. A change reported by the library goes straight to the file; one that fails is
 * kept and tried again when a pull starts. A pull offers the file the terms it has no row for,
 * reads it again, works out the differing library writes and applies them, here or through
 * runWrites, before finishPull() turns to the filler words. The reports those writes will cause
 * are listed beforehand, so the echo of a pull is not pushed back.
 */
#include "Storage/Dictionary/DictionarySync.h"

#include "Platform/CrossProcessObserver.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Dictionary/PulledEntries.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <QLoggingCategory>
#include <algorithm>

namespace storage {

namespace {

Q_LOGGING_CATEGORY(lcSync, "veskara.dictionary")

DictionaryTerm libraryTerm(const SharedDictionary::Term& term) {
    return DictionaryTerm{term.id, term.term, term.aliases, term.scopeId};
}

// Shares `failures_` with the term ids; QUuid::toString() puts braces around an id, so the two
// cannot collide.
const QString fillersKey = QStringLiteral("fillers");

} // namespace

DictionarySync::DictionarySync(SharedDictionary& shared, Local local, const support::Clock& clock, QObject* parent)
    : QObject(parent), shared_(shared), local_(std::move(local)), clock_(clock) {}

DictionarySync::~DictionarySync() = default;

void DictionarySync::start() {
    observer_ = new platform::CrossProcessObserver(KeltoIDs::notificationNames(QString::fromLatin1(SharedDictionary::changed)),
                                                   this);
    connect(observer_, &platform::CrossProcessObserver::notified, this, &DictionarySync::schedulePull);
    pull();
}

void DictionarySync::schedulePull() {
    if (pullQueued_) return;
    pullQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the pull, so that a notification arriving while it runs queues
            // another one.
            pullQueued_ = false;
            pull();
        },
        Qt::QueuedConnection);
}

bool DictionarySync::hasPendingPushes() const {
    return !failedSaves_.isEmpty() || !failedDeletions_.isEmpty() || failedFillers_.has_value();
}

void DictionarySync::saved(const DictionaryTerm& term) {
    // Matched by the whole value, one entry per report: a save of the same id with other content
    // goes on to the file.
    if (pulling_ && ownSaves_.removeOne(term)) return;
    // The newer change wins: a term saved again must not be deleted by an older pending push.
    failedDeletions_.remove(term.id);
    const QString key = term.id.toString();
    try {
        shared_.put(term, clock_.now());
        failedSaves_.remove(term.id);
        failures_.remove(key);
    } catch (const std::exception&) {
        if (givenUp(key)) {
            failedSaves_.remove(term.id);
            return;
        }
        qCWarning(lcSync, "shared dictionary busy, the term is pushed again at the next pull");
        failedSaves_.insert(term.id, term);
    }
}

void DictionarySync::deleted(const QUuid& id) {
    if (pulling_ && ownDeletions_.removeOne(id)) return;
    failedSaves_.remove(id);
    const QString key = id.toString();
    try {
        shared_.deleteTerm(id, clock_.now());
        failedDeletions_.remove(id);
        failures_.remove(key);
    } catch (const std::exception&) {
        if (givenUp(key)) {
            failedDeletions_.remove(id);
            return;
        }
        qCWarning(lcSync, "shared dictionary busy, the deletion is pushed again at the next pull");
        failedDeletions_.insert(id);
    }
}

void DictionarySync::fillersChanged(const QStringList& words) {
    // While the term writes run elsewhere the pull has not touched the words yet: a change now
    // is the user's.
    if (pulling_ && !writingElsewhere_) return;
    try {
        shared_.setFillers(words, clock_.now());
        // `words` may refer to `failedFillers_` itself when retryPushes() calls, so it must not be
        // read after this reset.
        failedFillers_.reset();
        failures_.remove(fillersKey);
    } catch (const std::exception&) {
        if (givenUp(fillersKey)) {
            failedFillers_.reset();
            return;
        }
        qCWarning(lcSync, "shared dictionary busy, the filler words are pushed again at the next pull");
        failedFillers_ = words;
    }
}

bool DictionarySync::givenUp(const QString& key) {
    // With pushAttempts at 3, the counts 1 and 2 return false and the third failure returns true.
    // The counter is then dropped, so a later change of the same item gets three tries again.
    if (++failures_[key] < pushAttempts) return false;
    failures_.remove(key);
    qCWarning(lcSync, "a push to the shared dictionary keeps failing and is given up; the file decides");
    return true;
}

bool DictionarySync::refuseUnreadable(const QList<UnreadableRow>& rows) {
    for (const UnreadableRow& row : rows) refuse(PulledEntries::unreadableRow(row.table, row.rowid));
    return !rows.isEmpty();
}

void DictionarySync::refuse(const QString& problem) {
    if (reported_.contains(problem)) return;
    reported_.insert(problem);
    qCWarning(lcSync, "a row of the shared dictionary was left out");
    emit refused(problem);
}

bool DictionarySync::retryPushes() {
    // Copies, because saved() and deleted() change the pending containers while these loops run.
    const auto saves = failedSaves_;
    for (const DictionaryTerm& term : saves) saved(term);
    const auto deletions = failedDeletions_;
    for (const QUuid& id : deletions) deleted(id);
    if (failedFillers_) fillersChanged(*failedFillers_);
    return !hasPendingPushes();
}

void DictionarySync::pull() {
    if (pulling_) {
        // Reached, for instance, while the term writes of a pull run elsewhere; finishPull() then
        // schedules one more pull, however many were asked for.
        pullAgain_ = true;
        return;
    }
    // What still fails to reach the file is left alone by this pull; the rest goes on.
    retryPushes();
    QList<SharedDictionary::Term> sharedTerms;
    QList<DictionaryTerm> libraryTerms;
    QList<UnreadableRow> unreadable;
    try {
        sharedTerms = shared_.terms(&unreadable);
        libraryTerms = local_.terms();
    } catch (const std::exception&) {
        qCWarning(lcSync, "dictionary pull ended: a side cannot be read");
        return;
    }
    if (refuseUnreadable(unreadable)) return;
    QSet<QUuid> known;
    // Rows marked deleted count as known too, so a term deleted through the file is removed from
    // the library below instead of being pushed back.
    for (const auto& term : sharedTerms) known.insert(term.id);
    for (const DictionaryTerm& term : libraryTerms) {
        if (known.contains(term.id)) continue;
        // A failure here needs no record: the term still has no row in the file, so the next pull
        // offers it again.
        try {
            shared_.put(term, clock_.now());
        } catch (const std::exception&) {
        }
    }
    try {
        // put() may have merged a term into an existing row under another id, so the list read
        // before is out of date.
        sharedTerms = shared_.terms(&unreadable);
    } catch (const std::exception&) {
        qCWarning(lcSync, "dictionary pull ended: the shared file cannot be read");
        return;
    }
    if (refuseUnreadable(unreadable)) return;

    pulling_ = true;
    QHash<QUuid, DictionaryTerm> index;
    try {
        for (const DictionaryTerm& term : local_.terms()) index.insert(term.id, term);
    } catch (const std::exception&) {
    }
    // The library's terms by scope and folded spelling, so that matching a shared term costs one
    // look-up instead of folding every library term again (2 000 terms a side: 4 million folds).
    const auto spellingKey = [](const std::optional<QUuid>& scope, const QString& folded) {
        return (scope ? scope->toString(QUuid::WithoutBraces) : QString()) + QLatin1Char('\n') + folded;
    };
    QHash<QString, QList<QUuid>> bySpelling;
    for (const DictionaryTerm& mine : std::as_const(index))
        bySpelling[spellingKey(mine.scopeId, SharedDictionary::folded(mine.term))].append(mine.id);
    QList<Write> writes;
    for (const SharedDictionary::Term& term : sharedTerms) {
        // An edit made here that has not reached the file yet stays.
        if (failedSaves_.contains(term.id) || failedDeletions_.contains(term.id)) continue;
        if (term.deleted) {
            if (index.contains(term.id)) writes.append({std::nullopt, term.id});
            continue;
        }
        if (const auto problem = PulledEntries::termProblem(term.term, term.aliases)) {
            refuse(PulledEntries::refusedTerm(term.term, *problem));
            continue;
        }
        // A library term with the same scope and spelling but another id gives way to the file's
        // row. If the library holds id A and the file id B, A is removed first and B saved after
        // it, which leaves one term under the file's id.
        for (const QUuid& mine : bySpelling.value(spellingKey(term.scopeId, SharedDictionary::folded(term.term)))) {
            if (mine != term.id) writes.append({std::nullopt, mine});
        }
        const DictionaryTerm wanted = libraryTerm(term);
        const auto found = index.constFind(term.id);
        if (found != index.constEnd() && *found == wanted) continue;
        writes.append({wanted, {}});
    }
    // Entered before the first write runs, because a report can arrive while the writes are still
    // going on.
    for (const Write& write : writes) {
        if (write.save) ownSaves_.append(*write.save);
        else ownDeletions_.append(write.remove);
    }
    // The closures are copied: the writes may outlast this object.
    auto apply = [save = local_.save, remove = local_.remove, writes = std::move(writes)] {
        for (const Write& write : writes) {
            try {
                if (write.save) save(*write.save);
                else remove(write.remove);
            } catch (const std::exception&) {
            }
        }
    };
    if (local_.runWrites && !(ownSaves_.isEmpty() && ownDeletions_.isEmpty())) {
        writingElsewhere_ = true;
        local_.runWrites(std::move(apply), [this] {
            writingElsewhere_ = false;
            finishPull();
        });
        // The pull is still open here: `pulling_` stays true until the callback reaches
        // finishPull().
        return;
    }
    apply();
    finishPull();
}

void DictionarySync::finishPull() {
    ownSaves_.clear();
    ownDeletions_.clear();
    // Still under `pulling_`, with `writingElsewhere_` false, so that the report of setFillers()
    // is ignored as an echo.
    pullFillers();
    pulling_ = false;
    emit pullFinished();
    if (pullAgain_) {
        pullAgain_ = false;
        schedulePull();
    }
}

void DictionarySync::pullFillers() {
    // The words changed here that have not reached the file yet stay as they are.
    if (failedFillers_) return;
    try {
        QList<UnreadableRow> unreadable;
        const QList<SharedDictionary::Filler> rows = shared_.fillers(&unreadable);
        if (refuseUnreadable(unreadable)) return;
        QSet<QString> seen;
        QStringList live;
        for (const auto& row : rows) {
            // Retired words count as seen. If the file has "äh" live and "hm" retired and the
            // library has "äh", "hm" and "also", just "also" is fresh; the library then ends with
            // "also" and "äh".
            seen.insert(row.word);
            if (!row.deleted) live.append(row.word);
        }
        const QStringList mine = local_.fillers();
        QStringList fresh;
        for (const QString& word : mine)
            if (!seen.contains(word.toLower())) fresh.append(word);
        // Each setFillers() on the file announces a change. Writing without fresh words could keep
        // two programs pulling in answer to each other.
        if (!fresh.isEmpty()) {
            try {
                // The list replaces the file's whole set, so the live words must go along or they
                // would be marked deleted.
                shared_.setFillers(live + fresh, clock_.now());
            } catch (const std::exception&) {
            }
        }
        QStringList theirs;
        const QList<SharedDictionary::Filler> again = shared_.fillers(&unreadable);
        if (refuseUnreadable(unreadable)) return;
        for (const auto& row : again) {
            if (row.deleted) continue;
            if (const auto problem = PulledEntries::fillerProblem(row.word)) {
                refuse(PulledEntries::refusedFiller(row.word, *problem));
                continue;
            }
            // A word written by hand in another form is still the one word.
            const QString word = support::trimmedSpacesAndTabs(row.word).toLower();
            if (!theirs.contains(word)) theirs.append(word);
        }
        std::sort(theirs.begin(), theirs.end());
        QStringList ours;
        for (const QString& word : mine) ours.append(word.toLower());
        std::sort(ours.begin(), ours.end());
        // Both lists are sorted and in lower case, so a difference in order or case alone causes
        // no library write.
        if (theirs != ours) local_.setFillers(theirs);
    } catch (const std::exception&) {
        qCWarning(lcSync, "filler words not synchronised: the shared file cannot be read");
    }
}

} // namespace storage
