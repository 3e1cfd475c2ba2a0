/*
 * Stores contacts, among them the user's own, and the date on which the consent notice was
 * acknowledged. The own contact is the row with isSelf = 1; the date is a text in the `setting`
 * table, written through isoSeconds and read back through parseIsoSeconds, so those two must agree
 * on the form. Onboarding counts as complete once both can be read.
 */
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/NameCheck.h"
#include "Support/StorageDate.h"

#include <QRegularExpression>

namespace storage {

namespace {

// Used for both writing and reading. Under a changed key, acknowledgements already saved would no
// longer be found and onboarding would be incomplete again.
const QString consentKey = QStringLiteral("consentNoticeAcknowledgedAt");

std::optional<Contact> fetchSelfContact(sql::Connection& c) {
    return sql::fetchOne<Contact>(c, QStringLiteral("SELECT * FROM contact WHERE isSelf = 1 LIMIT 1"));
}

// "2025-03-04T09:05:07Z": UTC, whole seconds, cut toward the past like every stored date.
QString isoSeconds(const QDateTime& at) {
    // For "2025-03-04 09:05:07.999", left(10) takes the date and mid(11, 8) takes "09:05:07"; the
    // milliseconds are dropped, not rounded.
    const QString stored = support::StorageDate::encode(at); // "yyyy-MM-dd HH:mm:ss.SSS"
    if (stored.isEmpty()) throw sql::DatabaseError::misuse(QStringLiteral("date outside the storable range"));
    return stored.left(10) + QLatin1Char('T') + stored.mid(11, 8) + QLatin1Char('Z');
}

// Date, "T", time in whole seconds and a zone ("Z" or an offset); anything else is not an
// acknowledgement.
std::optional<QDateTime> parseIsoSeconds(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})$"));
    // The pattern checks only the shape: a month 13 passes it, and the result then depends on
    // decode.
    if (!form.match(text).hasMatch()) return std::nullopt;
    return support::StorageDate::decode(text);
}

} // namespace

// Works on the caller's connection, so it can be part of a larger read or write.
std::optional<QUuid> AppDatabase::selfContactId(sql::Connection& db) {
    return db.fetchValue<QUuid>(QStringLiteral("SELECT id FROM contact WHERE isSelf = 1"));
}

std::optional<Contact> AppDatabase::selfContact() {
    return writer().read(fetchSelfContact);
}

// Creates the user's own contact at the first call and renames it at later ones. `clock` matters
// only for the creation; a rename keeps the id, createdAt and all other fields.
Contact AppDatabase::saveSelfContact(const QString& name, const support::Clock& clock) {
    const QString trimmed = checkedName(name);
    return writer().write([&](sql::Connection& c) {
        // Looked up inside the write, so the choice between insert and update rests on the same
        // state that the write then changes.
        std::optional<Contact> self = fetchSelfContact(c);
        if (!self) {
            Contact created{.id = QUuid::createUuid(),
                            .name = trimmed,
                            .aliases = {},
                            .isSelf = true,
                            .createdAt = clock.now().toUTC()};
            sql::insert(c, created);
            return created;
        }
        self->name = trimmed;
        sql::update(c, *self);
        return *self;
    });
}

// What is stored can differ from `contact`, which is not changed; a caller that needs the stored
// texts has to read them back.
void AppDatabase::save(const Contact& contact) {
    const Contact stored = withOneLineFields(contact);
    writer().write([&](sql::Connection& c) { sql::save(c, stored); });
}

bool AppDatabase::deleteContact(const Contact& contact) {
    return writer().write([&](sql::Connection& c) { return sql::deleteRecord(c, contact); });
}

QList<Contact> AppDatabase::allContacts() {
    return writer().read([](sql::Connection& c) {
        // BINARY collation: byte order of the UTF-8 text, so "Zoe" sorts before "anna".
        return sql::fetchAll<Contact>(c, QStringLiteral("SELECT * FROM contact ORDER BY name, rowid"));
    });
}

std::optional<QDateTime> AppDatabase::consentAcknowledgedAt() {
    const std::optional<sql::Value> stored = writer().read([](sql::Connection& c) {
        return c.fetchValue<sql::Value>(QStringLiteral("SELECT value FROM setting WHERE key = ?"),
                                        sql::args(consentKey));
    });
    // Whatever another writer left there, a value that is no such text is no acknowledgement.
    if (!stored || !std::holds_alternative<QString>(*stored)) return std::nullopt;
    return parseIsoSeconds(std::get<QString>(*stored));
}

// The text is built before the write starts, so a date that can't be stored throws without
// touching the database. A repeated acknowledgement replaces the earlier date.
void AppDatabase::acknowledgeConsent(const QDateTime& at) {
    const QString text = isoSeconds(at);
    writer().write([&](sql::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO setting (key, value) VALUES (?, ?) "
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                  sql::args(consentKey, text));
    });
}

// A consent value that can't be parsed counts as missing, and the contact is then not read at all.
// The two checks are separate reads, not one snapshot.
bool AppDatabase::isOnboardingComplete() {
    if (!consentAcknowledgedAt()) return false;
    return selfContact().has_value();
}

} // namespace storage
