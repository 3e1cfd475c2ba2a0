/*
 * Decides which dictionary terms a meeting sees by ranking each term by the position of its scope
 * in a chain. The AppDatabase methods build that chain from the meeting and project tables, load
 * the terms in collation order and pass both to visible(), which touches no database. Position in
 * the chain is the whole notion of narrowness, so the project must stay ahead of the area.
 */
#include "Storage/Library/DictionaryScope.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/LibraryCollation.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <QHash>
#include <algorithm>

namespace storage {

namespace DictionaryScope {

namespace {

// Claims are stored and looked up under this key alone, so " Müller" and "muller" count as one
// spelling.
QString foldKey(const QString& text) {
    return support::fold(support::trimmedBlanks(text));
}

} // namespace

QList<QUuid> chain(const std::optional<QUuid>& projectId, const std::optional<QUuid>& areaId) {
    QList<QUuid> result;
    if (projectId) result.append(*projectId);
    if (areaId) result.append(*areaId);
    return result;
}

QList<DictionaryTerm> visible(const QList<DictionaryTerm>& terms, const QList<QUuid>& chain) {
    struct Ranked {
        qsizetype index;
        qsizetype rank;
    };
    QList<Ranked> ranked;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const std::optional<QUuid>& scope = terms[i].scopeId;
        // With a chain of project and area, project terms get rank 0, area terms 1 and terms
        // without a scope 2. A scope outside the chain gives -1 and is dropped below.
        const qsizetype rank = scope ? chain.indexOf(*scope) : chain.size();
        if (rank >= 0) ranked.append({i, rank});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });

    // Which rank first claimed a spelling; a narrower scope (lower rank) shadows wider ones.
    QHash<QString, qsizetype> claimed;
    // The comparison is strict so that terms of equal rank can share a spelling.
    const auto shadowed = [&](const QString& key, qsizetype rank) {
        const auto it = claimed.constFind(key);
        return it != claimed.cend() && *it < rank;
    };
    // Terms are visited by rank but stored under their input index, which brings back the input
    // order at the end.
    QList<std::optional<DictionaryTerm>> kept(terms.size());
    for (const Ranked& r : ranked) {
        DictionaryTerm term = terms[r.index];
        const QString termKey = foldKey(term.term);
        if (shadowed(termKey, r.rank)) continue;
        QStringList aliases;
        for (const QString& alias : term.aliases)
            if (!shadowed(foldKey(alias), r.rank)) aliases.append(alias);
        // Only the surviving aliases stay on the term and are claimed; a term dropped above claims
        // nothing at all.
        term.aliases = aliases;
        // The existing rank is written back when there is one, so the narrowest claim stands.
        claimed.insert(termKey, claimed.value(termKey, r.rank));
        for (const QString& alias : aliases) {
            const QString key = foldKey(alias);
            claimed.insert(key, claimed.value(key, r.rank));
        }
        kept[r.index] = std::move(term);
    }
    QList<DictionaryTerm> result;
    for (const std::optional<DictionaryTerm>& term : kept)
        if (term) result.append(*term);
    return result;
}

} // namespace DictionaryScope

QList<QUuid> AppDatabase::chain(const std::optional<QUuid>& meetingId, sql::Connection& db) {
    if (!meetingId) return {};
    std::optional<QUuid> projectId;
    std::optional<QUuid> areaId;
    bool found = false;
    db.query(QStringLiteral("SELECT projectId, areaId FROM meeting WHERE id = ?"), sql::args(*meetingId),
             [&](const sql::Row& row) {
                 found = true;
                 projectId = row.get<std::optional<QUuid>>(0);
                 areaId = row.get<std::optional<QUuid>>(1);
             });
    if (!found) return {};
    // The meeting's own area wins; the project's area is only a fallback. A missing project row
    // and a project without an area both leave it absent.
    if (!areaId && projectId)
        areaId = db.fetchValue<std::optional<QUuid>>(
                       QStringLiteral("SELECT areaId FROM project WHERE id = ?"), sql::args(*projectId))
                     .value_or(std::nullopt);
    return DictionaryScope::chain(projectId, areaId);
}

QList<QUuid> AppDatabase::dictionaryChain(const std::optional<QUuid>& projectId,
                                          const std::optional<QUuid>& areaId) {
    return writer().read([&](sql::Connection& db) {
        std::optional<QUuid> area = areaId;
        if (!area && projectId)
            area = db.fetchValue<std::optional<QUuid>>(
                         QStringLiteral("SELECT areaId FROM project WHERE id = ?"), sql::args(*projectId))
                       .value_or(std::nullopt);
        return DictionaryScope::chain(projectId, area);
    });
}

QList<QUuid> AppDatabase::dictionaryChain(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) { return chain(meetingId, db); });
}

// Without a meeting the chain is empty, so only terms without a scope remain.
QList<DictionaryTerm> AppDatabase::dictionary(const std::optional<QUuid>& forMeeting, sql::Connection& db) {
    const QList<DictionaryTerm> terms = sql::fetchAll<DictionaryTerm>(
        db, QStringLiteral("SELECT * FROM dictionaryTerm ORDER BY term COLLATE %1, rowid")
                .arg(QString::fromLatin1(LibraryCollation::name)));
    return DictionaryScope::visible(terms, chain(forMeeting, db));
}

} // namespace storage
