#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/RecordHash.h"

namespace storage {

size_t qHash(const ContactProject& link, size_t seed) {
    return hashRecord(link, seed);
}

size_t qHash(const ContactArea& link, size_t seed) {
    return hashRecord(link, seed);
}

namespace {

QSet<QUuid> idSet(const QList<QUuid>& ids) {
    return QSet<QUuid>(ids.begin(), ids.end());
}

// Member: insert, leaving an existing link alone (OR IGNORE does not cover foreign keys, so a
// missing contact or scope still fails). Not a member: delete by key; a missing link is no error.
template <class Link> void setLink(sql::Connection& db, const Link& link, bool member) {
    if (!member) {
        sql::deleteRecord(db, link);
        return;
    }
    const sql::EncodedRecord encoded = sql::encodeRecord(link);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (?, ?)")
                   .arg(sql::quoteIdentifier(Link::databaseTableName),
                        sql::quoteIdentifier(encoded.columns[0]), sql::quoteIdentifier(encoded.columns[1])),
               encoded.values);
}

} // namespace

ContactScopes AppDatabase::scopes(const QUuid& contactId) {
    return writer().read([&](sql::Connection& db) {
        ContactScopes scopes;
        scopes.areaIds = idSet(db.fetchColumn<QUuid>(
            QStringLiteral("SELECT areaId FROM contactArea WHERE contactId = ?"), sql::args(contactId)));
        scopes.projectIds = idSet(
            db.fetchColumn<QUuid>(QStringLiteral("SELECT projectId FROM contactProject WHERE contactId = ?"),
                                  sql::args(contactId)));
        return scopes;
    });
}

void AppDatabase::setContactInProject(const QUuid& contactId, const QUuid& inProject, bool member) {
    writer().write([&](sql::Connection& db) {
        setLink(db, ContactProject{.contactId = contactId, .projectId = inProject}, member);
    });
}

void AppDatabase::setContactInArea(const QUuid& contactId, const QUuid& inArea, bool member) {
    writer().write([&](sql::Connection& db) {
        setLink(db, ContactArea{.contactId = contactId, .areaId = inArea}, member);
    });
}

QList<Contact> AppDatabase::people(const QUuid& inScope) {
    // One parameter for both kinds of scope: area and project ids never coincide. An area also
    // lists the people of its projects.
    return writer().read([&](sql::Connection& db) {
        return sql::fetchAll<Contact>(
            db,
            QStringLiteral("SELECT * FROM contact WHERE id IN (\n"
                           "    SELECT contactId FROM contactProject WHERE projectId = :id\n"
                           "    UNION SELECT contactId FROM contactArea WHERE areaId = :id\n"
                           "    UNION SELECT cp.contactId FROM contactProject cp JOIN project p ON p.id = "
                           "cp.projectId WHERE p.areaId = :id)\n"
                           "ORDER BY name COLLATE NOCASE"),
            sql::args(inScope));
    });
}

} // namespace storage
