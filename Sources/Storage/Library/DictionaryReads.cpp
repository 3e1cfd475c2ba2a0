/*
 * Offers the dictionary as seen from one meeting in three shapes: full terms, bare spellings and
 * alias pairs, all built on the scoped dictionary() overload.
 */
#include "Storage/Database/AppDatabase.h"
#include "Storage/People/PersonTerms.h"

namespace storage {

QList<DictionaryTerm> AppDatabase::dictionary(const std::optional<QUuid>& forMeeting) {
    return writer().read([&](sql::Connection& db) { return dictionary(forMeeting, db); });
}

QStringList AppDatabase::dictionaryTerms(const std::optional<QUuid>& meetingId) {
    return writer().read([&](sql::Connection& db) {
        QStringList terms;
        for (const DictionaryTerm& term :
             PersonTerms::filter(dictionary(meetingId, db), chain(meetingId, db), meetingId, db))
            terms.append(term.term);
        return terms;
    });
}

// Flattens the terms: "Meier" with the aliases "Maier" and "Mayer" gives two pairs, and a term
// without aliases gives none.
QList<AppDatabase::DictionaryPair> AppDatabase::dictionaryCorrections(const std::optional<QUuid>& meetingId) {
    return writer().read([&](sql::Connection& db) {
        QList<DictionaryPair> pairs;
        for (const DictionaryTerm& term : dictionary(meetingId, db))
            for (const QString& alias : term.aliases)
                pairs.append({alias, term.term});
        return pairs;
    });
}

} // namespace storage
