#include "Storage/Database/AppDatabase.h"
#include "Sql/Record.h"
#include "Storage/Database/LibraryCollation.h"
#include "Storage/Library/DictionaryCorrection.h"
#include "Storage/Library/DictionaryNotifications.h"
#include "Storage/Library/DictionaryScope.h"
#include "Storage/Library/ParallelTexts.h"
#include "Storage/Library/RowRewrite.h"
#include "Storage/Library/TermSelection.h"
#include "Storage/People/PersonTerms.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

namespace storage {

DictionaryNotifications& DictionaryNotifications::instance() {
    static DictionaryNotifications* notifications = [] {
        qRegisterMetaType<storage::DictionaryTerm>();
        return new DictionaryNotifications;
    }();
    return *notifications;
}

namespace {

QList<DictionaryTerm> allTerms(sql::Connection& db) {
    return sql::fetchAll<DictionaryTerm>(
        db, QStringLiteral("SELECT * FROM dictionaryTerm ORDER BY term COLLATE %1, rowid")
                .arg(QString::fromLatin1(LibraryCollation::name)));
}

// Rewrites `text` of every row of `table` in scope whose text the term changes. Rows are read
// and written by rowid: the shortest way to a row, and no id has to be carried along.
void correctColumn(sql::Connection& db, const QString& table, const DictionaryCorrection::Corrector& term,
                   const std::optional<QSet<QUuid>>& meetings, bool removingFillers,
                   const std::optional<QString>& index = std::nullopt) {
    RowRewrite changed(db, table, {QStringLiteral("text")});
    ParallelTexts texts([&term, removingFillers](const QString& text) { return term.apply(text, removingFillers); },
                        [&changed](qint64 rowid, const QString& text) { changed.add(rowid, sql::args(text)); });
    const QString select = meetings ? QStringLiteral(R"(SELECT "rowid", "text", "meetingId" FROM "%1")")
                                    : QStringLiteral(R"(SELECT "rowid", "text" FROM "%1")");
    db.query(select.arg(table), {}, [&](const sql::Row& row) {
        if (meetings && !meetings->contains(row.get<QUuid>(2))) return;
        texts.add(row.get<qint64>(0), row.get<QString>(1));
    });
    texts.finish();
    changed.write(index);
}

QSet<QUuid> correctMeetings(sql::Connection& db, const DictionaryCorrection::Corrector& term,
                            const std::optional<QSet<QUuid>>& meetings, const QDateTime& now) {
    struct Change {
        qint64 rowid;
        QUuid id;
        QString title;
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
                 const std::optional<QString> newSummary =
                     summary ? std::optional(term.apply(*summary, false)) : std::nullopt;
                 if (newTitle == title && newSummary == summary) return;
                 changes.append({row.get<qint64>(0), id, newTitle, newSummary, summary,
                                 row.get<std::optional<QString>>(4).has_value()});
             });
    // Each meeting's former summary is kept first, then all rows are written at once, then the
    // mentions follow the new summaries.
    RowRewrite rows(db, QStringLiteral("meeting"), {QStringLiteral("title"), QStringLiteral("summaryMarkdown")});
    for (const Change& change : changes) {
        if (change.summary != change.oldSummary)
            sql::insert(db, SummaryVersion{QUuid::createUuid(), change.id, *change.oldSummary, now, change.edited});
        rows.add(change.rowid, sql::args(change.title, change.summary));
    }
    rows.write();
    QSet<QUuid> changed;
    const QList<Contact> contacts = changes.isEmpty() ? QList<Contact>() : sql::fetchAllOf<Contact>(db);
    for (const Change& change : changes) {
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

std::optional<QSet<QUuid>> AppDatabase::meetingIds(const std::optional<QUuid>& inScope, sql::Connection& db) {
    if (!inScope) return std::nullopt;
    const QList<QUuid> ids = db.fetchColumn<QUuid>(
        QStringLiteral(R"(SELECT "id" FROM "meeting" WHERE "projectId" = ?1 OR "areaId" = ?1
                          OR "projectId" IN (SELECT "id" FROM "project" WHERE "areaId" = ?1))"),
        sql::args(*inScope));
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

QSet<QUuid> AppDatabase::save(const DictionaryTerm& term, const support::Clock& clock) {
    const QSet<QUuid> changed = writer_->write([&](sql::Connection& c) -> QSet<QUuid> {
        sql::save(c, term);
        // The record's columns leave an absent scope out, so an update alone would keep it.
        if (!term.scopeId)
            c.execute(QStringLiteral(R"(UPDATE "dictionaryTerm" SET "scopeId" = NULL WHERE "id" = ?)"),
                      sql::args(term.id));
        if (term.aliases.isEmpty()) return {};
        const auto meetings = meetingIds(term.scopeId, c);
        const DictionaryCorrection::Corrector only({term});
        correctColumn(c, QStringLiteral("segment"), only, meetings, true, QStringLiteral("segmentSearch"));
        correctColumn(c, QStringLiteral("actionItem"), only, meetings, false);
        correctColumn(c, QStringLiteral("decision"), only, meetings, false);
        return correctMeetings(c, only, meetings, clock.now());
    });
    emit DictionaryNotifications::instance().termSaved(term);
    return changed;
}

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
    const bool known = std::any_of(term.aliases.cbegin(), term.aliases.cend(), [&](const QString& alias) {
        return alias.compare(misheard, Qt::CaseInsensitive) == 0;
    });
    if (!misheard.isEmpty() && misheard.compare(correct, Qt::CaseInsensitive) != 0 && !known)
        term.aliases.append(misheard);
    return save(term, clock);
}

void AppDatabase::deleteTerm(const QUuid& id) {
    writer_->write([&](sql::Connection& c) {
        c.execute(QStringLiteral(R"(DELETE FROM "dictionaryTerm" WHERE "id" = ?)"), sql::args(id));
    });
    emit DictionaryNotifications::instance().termDeleted(id);
}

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
            if (list.size() >= limit || trimmed.isEmpty() || seen.contains(trimmed.toLower())) continue;
            seen.insert(trimmed.toLower());
            list.append(trimmed);
        }
        return list;
    });
}

} // namespace storage
