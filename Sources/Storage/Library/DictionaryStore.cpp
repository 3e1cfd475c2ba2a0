/*
 * Stores dictionary terms and carries each saved term into the texts already in the library.
 * save() writes the term, finds the meetings in its scope and runs one Corrector over segments,
 * action items, decisions, titles and summaries within a single write; addCorrection() ends in the
 * same path. When former texts are kept, each change is filed under a cause made from the term's
 * id, and revertCorrections() uses that cause to walk the changes back. Listeners hear of saves
 * and deletions through DictionaryNotifications once the write has returned.
 */
#include "Storage/Database/AppDatabase.h"
#include "Sql/Record.h"
#include "Storage/Database/LibraryCollation.h"
#include "Storage/Library/DictionaryCorrection.h"
#include "Storage/Library/DictionaryNotifications.h"
#include "Storage/Library/DictionaryScope.h"
#include "Storage/Library/ParallelTexts.h"
#include "Storage/Library/RowRewrite.h"
#include "Storage/Library/TextRevisions.h"
#include "Storage/Library/TermSelection.h"
#include "Storage/People/PersonTerms.h"
#include "Support/TextBounds.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

namespace storage {

// The object is created on first use and not deleted, so it outlasts any static that might still
// use it at exit. The metatype is registered first because queued connections need it to carry a
// DictionaryTerm.
DictionaryNotifications& DictionaryNotifications::instance() {
    static DictionaryNotifications* notifications = [] {
        qRegisterMetaType<storage::DictionaryTerm>();
        return new DictionaryNotifications;
    }();
    return *notifications;
}

// The lock ends before the signal: a directly connected listener may call outsideProblems(), which
// takes the same non-recursive mutex and would otherwise deadlock.
void DictionaryNotifications::reportOutside(const QString& problem) {
    {
        QMutexLocker lock(&mutex_);
        if (outside_.contains(problem)) return;
        outside_.append(problem);
    }
    emit outsideProblemsChanged();
}

QStringList DictionaryNotifications::outsideProblems() const {
    QMutexLocker lock(&mutex_);
    return outside_;
}

namespace {

// Rows come back whatever their scope; `rowid` settles the order of terms that collate as equal.
QList<DictionaryTerm> allTerms(sql::Connection& db) {
    return sql::fetchAll<DictionaryTerm>(
        db, QStringLiteral("SELECT * FROM dictionaryTerm ORDER BY term COLLATE %1, rowid")
                .arg(QString::fromLatin1(LibraryCollation::name)));
}

// Rewrites `text` of every row of `table` in scope whose text the term changes. Rows are read
// and written by rowid: the shortest way to a row, and no id has to be carried along. With
// `kept`, each replaced text is recorded there first.
void correctColumn(sql::Connection& db, const QString& table, const DictionaryCorrection::Corrector& term,
                   const std::optional<QSet<QUuid>>& meetings, bool removingFillers, TextRevisions* kept,
                   const std::optional<QString>& index = std::nullopt) {
    struct Former {
        QUuid id, meeting;
        QString text;
    };
    // Filled only when `kept` is set, and before the text is handed to `texts`, so the callback
    // below finds the former text and ids by rowid.
    QHash<qint64, Former> formers;
    RowRewrite changed(db, table, {QStringLiteral("text")});
    ParallelTexts texts([&term, removingFillers](const QString& text) { return term.apply(text, removingFillers); },
                        [&](qint64 rowid, const QString& text) {
                            changed.add(rowid, sql::args(text));
                            if (!kept) return;
                            const Former& former = formers[rowid];
                            kept->add(table, former.id, former.meeting, QStringLiteral("text"), former.text, text);
                        });
    // The two extra columns are read only when a scope or the revisions need them. Their positions
    // matter: 2 is the meeting, 3 the row's own id.
    const QString select = meetings || kept ? QStringLiteral(R"(SELECT "rowid", "text", "meetingId", "id" FROM "%1")")
                                            : QStringLiteral(R"(SELECT "rowid", "text" FROM "%1")");
    db.query(select.arg(table), {}, [&](const sql::Row& row) {
        // An absent set lets every row through, while an empty set lets none through.
        if (meetings && !meetings->contains(row.get<QUuid>(2))) return;
        const qint64 rowid = row.get<qint64>(0);
        QString text = row.get<QString>(1);
        if (kept) formers.insert(rowid, {row.get<QUuid>(3), row.get<QUuid>(2), text});
        texts.add(rowid, std::move(text));
    });
    // finish() has to come before write(), since `changed` is filled from the callback that
    // `texts` was given.
    texts.finish();
    changed.write(index);
}

// Collects the changes during the query and writes only after it has ended. Returns the ids of
// meetings whose title or summary changed; filler words stay in both.
QSet<QUuid> correctMeetings(sql::Connection& db, const DictionaryCorrection::Corrector& term,
                            const std::optional<QSet<QUuid>>& meetings, const QDateTime& now, TextRevisions* kept) {
    struct Change {
        qint64 rowid;
        QUuid id;
        QString title, oldTitle;
        std::optional<QString> summary, oldSummary;
        bool edited;
    };
    QList<Change> changes;
    db.query(QStringLiteral(R"(SELECT "rowid", "id", "title", "summaryMarkdown", "summaryEditedAt" FROM "meeting")"), {},
             [&](const sql::Row& row) {
                 const QUuid id = row.get<QUuid>(1);
                 if (meetings && !meetings->contains(id)) return;
                 const QString title = row.get<QString>(2);
                 const auto summary = row.get<std::optional<QString>>(3);
                 const QString newTitle = term.apply(title, false);
                 // An absent summary stays absent, so whenever old and new summary differ both
                 // hold a value. The dereferences further down rely on this.
                 const std::optional<QString> newSummary =
                     summary ? std::optional(term.apply(*summary, false)) : std::nullopt;
                 if (newTitle == title && newSummary == summary) return;
                 // The last field records whether summaryEditedAt was set, and goes into the
                 // SummaryVersion kept for the old text.
                 changes.append({row.get<qint64>(0), id, newTitle, title, newSummary, summary,
                                 row.get<std::optional<QString>>(4).has_value()});
             });
    // Each meeting's former summary is kept first, then all rows are written at once, then the
    // mentions follow the new summaries.
    RowRewrite rows(db, QStringLiteral("meeting"), {QStringLiteral("title"), QStringLiteral("summaryMarkdown")});
    for (const Change& change : changes) {
        if (change.summary != change.oldSummary)
            sql::insert(db, SummaryVersion{QUuid::createUuid(), change.id, *change.oldSummary, now, change.edited});
        if (kept && change.title != change.oldTitle)
            kept->add(QStringLiteral("meeting"), change.id, change.id, QStringLiteral("title"), change.oldTitle,
                      change.title);
        if (kept && change.summary != change.oldSummary)
            kept->add(QStringLiteral("meeting"), change.id, change.id, QStringLiteral("summaryMarkdown"),
                      change.oldSummary, change.summary);
        // Both columns are written even if only one changed; the other gets the value it already
        // had.
        rows.add(change.rowid, sql::args(change.title, change.summary));
    }
    rows.write();
    QSet<QUuid> changed;
    // Contacts are loaded once for all meetings, and not at all when nothing changed.
    const QList<Contact> contacts = changes.isEmpty() ? QList<Contact>() : sql::fetchAllOf<Contact>(db);
    for (const Change& change : changes) {
        // A change of the title alone leaves the summary's mentions as they are.
        if (change.summary != change.oldSummary)
            AppDatabase::replaceMentions(change.id, Mention::Target::summary, *change.summary, contacts, db);
        changed.insert(change.id);
    }
    return changed;
}

} // namespace

QList<DictionaryTerm> AppDatabase::dictionary() {
    return writer_->read([&](sql::Connection& db) { return allTerms(db); });
}

// Absent means no restriction, whereas an empty set means a scope that holds no meetings, so the
// two must not be merged. The id may be a project or an area: for an area, the last condition also
// finds meetings that belong to it only through their project.
std::optional<QSet<QUuid>> AppDatabase::meetingIds(const std::optional<QUuid>& inScope, sql::Connection& db) {
    if (!inScope) return std::nullopt;
    const QList<QUuid> ids = db.fetchColumn<QUuid>(
        QStringLiteral(R"(SELECT "id" FROM "meeting" WHERE "projectId" = ?1 OR "areaId" = ?1
                          OR "projectId" IN (SELECT "id" FROM "project" WHERE "areaId" = ?1))"),
        sql::args(*inScope));
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

// The id stays the same across saves, so corrections from repeated saves of one term share one
// cause and are reverted together.
QString AppDatabase::termCause(const QUuid& termId) {
    return QStringLiteral("term:") + termId.toString(QUuid::WithoutBraces);
}

// The term and all corrected texts are written in one write call. The returned set names only
// meetings whose title or summary changed; a corrected segment, action item or decision adds
// nothing to it.
QSet<QUuid> AppDatabase::save(const DictionaryTerm& entered, const support::Clock& clock, FormerTexts former) {
    // A term and its spellings are words of a line: a pasted break would never match a transcript.
    DictionaryTerm term = entered;
    term.term = support::oneLine(term.term);
    for (QString& alias : term.aliases)
        alias = support::oneLine(alias);
    const QSet<QUuid> changed = writer_->write([&](sql::Connection& c) -> QSet<QUuid> {
        sql::save(c, term);
        // The record's columns leave an absent scope out, so an update alone would keep it.
        if (!term.scopeId)
            c.execute(QStringLiteral(R"(UPDATE "dictionaryTerm" SET "scopeId" = NULL WHERE "id" = ?)"),
                      sql::args(term.id));
        // Without aliases there is nothing to search for, so the texts are left alone; the signal
        // below is still sent.
        if (term.aliases.isEmpty()) return {};
        const auto meetings = meetingIds(term.scopeId, c);
        // Holds just this term, so saving it does not apply the rest of the dictionary to old
        // texts.
        const DictionaryCorrection::Corrector only({term});
        std::optional<TextRevisions> revisions;
        if (former == FormerTexts::kept) revisions.emplace(c, termCause(term.id), clock.now());
        // A null pointer tells the helpers to record nothing.
        TextRevisions* const kept = revisions ? &*revisions : nullptr;
        // Segments are the one place where filler words are removed as well; the other texts get
        // only the alias replacement.
        correctColumn(c, QStringLiteral("segment"), only, meetings, true, kept, QStringLiteral("segmentSearch"));
        correctColumn(c, QStringLiteral("actionItem"), only, meetings, false, kept);
        correctColumn(c, QStringLiteral("decision"), only, meetings, false, kept);
        QSet<QUuid> changed = correctMeetings(c, only, meetings, clock.now(), kept);
        // Closed only after correctMeetings() has added its titles and summaries to the same
        // revisions.
        if (kept) kept->finish();
        return changed;
    });
    // Sent after write() has returned, so a listener that reads the dictionary finds the saved
    // term; if the write throws, no signal goes out.
    emit DictionaryNotifications::instance().termSaved(term);
    return changed;
}

// Adds `wrong` as an alias to the term for `right` in exactly this scope, creating the term if
// there is none. The match ignores case and diacritics: with "muller" already stored, a correction
// to "Müller" extends that term, which keeps its spelling. A blank `right` changes nothing.
QSet<QUuid> AppDatabase::addCorrection(const QString& wrong, const QString& right,
                                       const std::optional<QUuid>& scopeId, const support::Clock& clock) {
    const QString correct = right.trimmed();
    const QString misheard = wrong.trimmed();
    if (correct.isEmpty()) return {};
    const QString folded = support::fold(correct);
    std::optional<DictionaryTerm> found;
    for (const DictionaryTerm& term : dictionary()) {
        if (term.scopeId == scopeId && support::fold(term.term) == folded) {
            found = term;
            break;
        }
    }
    DictionaryTerm term = found.value_or(DictionaryTerm{QUuid::createUuid(), correct, {}, scopeId});
    // Here only case is ignored, not diacritics: "müller" is not added as an alias of "Müller",
    // but "Muller" is.
    const bool known = std::any_of(term.aliases.cbegin(), term.aliases.cend(), [&](const QString& alias) {
        return alias.compare(misheard, Qt::CaseInsensitive) == 0;
    });
    if (!misheard.isEmpty() && misheard.compare(correct, Qt::CaseInsensitive) != 0 && !known)
        term.aliases.append(misheard);
    // Saves even if no alias was added, which runs the term's existing aliases over the texts
    // again.
    return save(term, clock);
}

QStringList AppDatabase::correctionCauses() {
    return writer_->read([&](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral(R"(SELECT DISTINCT "cause" FROM "textRevision" ORDER BY "cause")"));
    });
}

// Undoes the recorded changes of one cause and returns the meetings whose title or summary row was
// set back. A text that went from A to B to C has the revisions A-B and B-C: the newest turns C
// into B, the older one B into A. In the opposite order the first would not match C, and the text
// would stop at B.
QSet<QUuid> AppDatabase::revertCorrections(const QString& cause) {
    return writer_->write([&](sql::Connection& c) {
        struct Revision {
            QString table, column;
            QUuid row, meeting;
            std::optional<QString> before, after;
        };
        QList<Revision> revisions;
        // Newest first: a text corrected twice under one cause goes back step by step.
        c.query(QStringLiteral(R"(SELECT "tableName", "columnName", "rowId", "meetingId", "before", "after"
                                  FROM "textRevision" WHERE "cause" = ? ORDER BY "id" DESC)"),
                sql::args(cause), [&](const sql::Row& row) {
                    revisions.append({row.get<QString>(0), row.get<QString>(1), row.get<QUuid>(2), row.get<QUuid>(3),
                                      row.get<std::optional<QString>>(4), row.get<std::optional<QString>>(5)});
                });
        // Table and column names cannot be bound as SQL parameters and are put into the statement
        // as text, so only these five pairs are let through.
        static const QSet<QString> columns{QStringLiteral("segment.text"), QStringLiteral("actionItem.text"),
                                           QStringLiteral("decision.text"), QStringLiteral("meeting.title"),
                                           QStringLiteral("meeting.summaryMarkdown")};
        QSet<QUuid> meetings, summaries;
        // The update compares with `IS` because it also matches null with null, which `=` does
        // not.
        for (const Revision& revision : std::as_const(revisions)) {
            if (!columns.contains(revision.table + u'.' + revision.column)) continue;
            // Only where the text still reads as the correction left it: a later edit stays.
            c.execute(QStringLiteral(R"(UPDATE %1 SET %2 = ? WHERE "id" = ? AND %2 IS ?)")
                          .arg(sql::quoteIdentifier(revision.table), sql::quoteIdentifier(revision.column)),
                      sql::args(revision.before, revision.row, revision.after));
            // No changed row means the text was edited since or its row is gone. Segments, action
            // items and decisions are restored too but leave no meeting in the result.
            if (c.changes() == 0 || revision.table != u"meeting") continue;
            meetings.insert(revision.meeting);
            if (revision.column == u"summaryMarkdown") summaries.insert(revision.meeting);
        }
        const QList<Contact> contacts = summaries.isEmpty() ? QList<Contact>() : sql::fetchAllOf<Contact>(c);
        // Mentions are rebuilt after all steps are done, from the summary read back from the
        // table, since several revisions may have touched it or only some may have applied.
        for (const QUuid& meeting : std::as_const(summaries)) {
            std::optional<QString> summary;
            c.query(QStringLiteral(R"(SELECT "summaryMarkdown" FROM "meeting" WHERE "id" = ?)"), sql::args(meeting),
                    [&](const sql::Row& row) { summary = row.get<std::optional<QString>>(0); });
            AppDatabase::replaceMentions(meeting, Mention::Target::summary, summary.value_or(QString()), contacts, c);
        }
        // Revisions that did not apply are deleted too, so a second call with the same cause finds
        // nothing to do.
        c.execute(QStringLiteral(R"(DELETE FROM "textRevision" WHERE "cause" = ?)"), sql::args(cause));
        return meetings;
    });
}

// Removes only the term's row; texts it has already corrected keep their wording here.
void AppDatabase::deleteTerm(const QUuid& id) {
    writer_->write([&](sql::Connection& c) {
        c.execute(QStringLiteral(R"(DELETE FROM "dictionaryTerm" WHERE "id" = ?)"), sql::args(id));
    });
    emit DictionaryNotifications::instance().termDeleted(id);
}

// Terms come first and names fill what is left: with a limit of 5 and 3 terms picked, at most 2
// names follow.
QStringList AppDatabase::dictionaryTerms(const QList<QUuid>& chain, const QStringList& names, int limit) {
    return writer_->read([&](sql::Connection& db) {
        const QList<DictionaryTerm> visible = PersonTerms::filter(
            DictionaryScope::visible(allTerms(db), chain), chain, std::nullopt, db);
        QStringList list;
        QSet<QString> seen;
        for (const DictionaryTerm& term : TermSelection::pick(visible, {}, limit)) {
            list.append(term.term);
            seen.insert(term.term.toLower());
        }
        for (const QString& name : names) {
            const QString trimmed = support::trimmedBlanks(name);
            // Repeats are found by lower-cased text alone, so "Müller" and "Muller" may both
            // appear. A blank or repeated name uses up no place.
            if (list.size() >= limit || trimmed.isEmpty() || seen.contains(trimmed.toLower())) continue;
            seen.insert(trimmed.toLower());
            list.append(trimmed);
        }
        return list;
    });
}

} // namespace storage
