#include "Storage/People/PersonTerms.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Support/Graphemes.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <QHash>
#include <algorithm>

namespace storage::PersonTerms {

namespace {

void insertColumn(QSet<QUuid>& into, sql::Connection& db, const QString& query,
                  const sql::Arguments& arguments) {
    db.query(query, arguments, [&](const sql::Row& row) {
        if (const auto id = row.get<std::optional<QUuid>>(0)) into.insert(*id);
    });
}

} // namespace

QString nameKey(const QString& text) {
    return support::fold(support::trimmedBlanks(text));
}

QSet<QString> forms(const Contact& contact) {
    QSet<QString> result;
    const auto add = [&result](const QString& text) {
        const QString key = nameKey(text);
        // Counted in characters: a letter beyond the BMP is still a single letter.
        if (support::graphemeCount(key) >= 2) result.insert(key);
    };
    add(contact.name);
    const QStringList words = contact.name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() >= 2) {
        add(words.first());
        add(words.last());
    }
    for (const QString& alias : contact.aliases)
        add(alias);
    return result;
}

QSet<QUuid> relatedContacts(const QList<QUuid>& chain, const std::optional<QUuid>& meetingId,
                            const QList<Contact>& contacts, sql::Connection& db) {
    QSet<QUuid> scopeMeetings;
    if (meetingId) scopeMeetings.insert(*meetingId);
    if (!chain.isEmpty()) scopeMeetings.unite(*AppDatabase::meetingIdsInScope(chain.first(), db));

    QSet<QUuid> related;
    const sql::Arguments inScope{sql::uuidList(scopeMeetings.values())};
    insertColumn(related, db,
                 QStringLiteral("SELECT contactId FROM speaker WHERE contactId IS NOT NULL "
                                "AND meetingId IN (SELECT uuid_blob(value) FROM json_each(?))"),
                 inScope);
    insertColumn(related, db,
                 QStringLiteral("SELECT contactId FROM participant "
                                "WHERE meetingId IN (SELECT uuid_blob(value) FROM json_each(?))"),
                 inScope);
    // People who speak often are likely to be named anywhere.
    insertColumn(related, db,
                 QStringLiteral("SELECT contactId FROM speaker WHERE contactId IS NOT NULL "
                                "GROUP BY contactId HAVING COUNT(DISTINCT meetingId) >= 3"),
                 {});

    if (meetingId) {
        const QList<Invitee> invitees = sql::fetchAll<Invitee>(
            db, QStringLiteral("SELECT * FROM invitee WHERE meetingId = ?"), sql::args(*meetingId));
        for (const Invitee& invitee : invitees) {
            const QString inviteeKey = nameKey(invitee.name);
            for (const Contact& contact : contacts) {
                const bool sameMail =
                    contact.email && invitee.email && contact.email->toLower() == invitee.email->toLower();
                if (sameMail || nameKey(contact.name) == inviteeKey) related.insert(contact.id);
            }
        }
    }
    return related;
}

QList<DictionaryTerm> filter(const QList<DictionaryTerm>& terms, const QList<QUuid>& chain,
                             const std::optional<QUuid>& meetingId, sql::Connection& db) {
    const QList<Contact> contacts =
        sql::fetchAll<Contact>(db, QStringLiteral("SELECT * FROM contact WHERE isSelf = 0"));
    if (contacts.isEmpty()) return terms;

    QHash<QString, QSet<QUuid>> index;
    for (const Contact& contact : contacts)
        for (const QString& form : forms(contact))
            index[form].insert(contact.id);

    // A term of an area or project was put there on purpose and is never a person term.
    const auto owners = [&index](const DictionaryTerm& term) -> const QSet<QUuid>* {
        if (term.scopeId) return nullptr;
        const auto it = index.constFind(nameKey(term.term));
        return it == index.constEnd() ? nullptr : &*it;
    };
    if (std::none_of(terms.begin(), terms.end(),
                     [&](const DictionaryTerm& t) { return owners(t) != nullptr; }))
        return terms;

    const QSet<QUuid> related = relatedContacts(chain, meetingId, contacts, db);
    QList<DictionaryTerm> kept;
    for (const DictionaryTerm& term : terms) {
        const QSet<QUuid>* people = owners(term);
        if (!people || people->intersects(related)) kept.append(term);
    }
    return kept;
}

} // namespace storage::PersonTerms
