/*
 * Joins the database to its sync bookkeeping. The sync methods pass the writer connection to
 * SyncShadow, which does the work of finding pending entries, marking them sent and applying
 * incoming ones. An observer on that same writer calls a handler after commits that touched a
 * synced table. The remaining methods change the self contact's id or keep text from a losing
 * version; each has an overload taking a connection, so it can run inside a write that is already
 * open.
 */
#include "Storage/Database/AppDatabase.h"

#include "Sql/Connection.h"
#include "Storage/Sync/SyncShadow.h"

#include <QUuid>

namespace storage {

namespace {

// The synchronised tables, in lower case as the change records name them.
bool touchesSyncedTables(const sql::DatabaseChanges& changes) {
    // The lookup is case-sensitive, so a new entry must be lower case too: "actionItem" would not
    // match a change recorded as "actionitem".
    static const QSet<QString> synced = {
        QStringLiteral("area"),        QStringLiteral("tag"),           QStringLiteral("template"),
        QStringLiteral("project"),     QStringLiteral("contact"),       QStringLiteral("meeting"),
        QStringLiteral("meetingtag"),  QStringLiteral("participant"),   QStringLiteral("speaker"),
        QStringLiteral("segment"),     QStringLiteral("actionitem"),    QStringLiteral("decision"),
        QStringLiteral("dismissedtask"), QStringLiteral("contactproject"), QStringLiteral("contactarea"),
        QStringLiteral("attachment")};
    for (auto it = changes.tables().cbegin(); it != changes.tables().cend(); ++it)
        if (synced.contains(it.key())) return true;
    return false;
}

// Waits for the commit, so the handler does not run for changes that are still uncommitted. It
// runs once per matching commit, however many synced tables changed, and must not be empty,
// because it is called without a check.
class SyncedChangesObserver final : public sql::WriteObserver {
public:
    explicit SyncedChangesObserver(std::function<void()> handler) : handler_(std::move(handler)) {}
    void writeBegan(sql::Connection&) override {}
    void writeCommitted(sql::Connection&, const sql::DatabaseChanges& changes) override {
        if (touchesSyncedTables(changes)) handler_();
    }

private:
    std::function<void()> handler_;
};

// The columns that refer to a contact, after the contact's own id.
const std::pair<const char*, const char*> contactReferences[] = {
    {"speaker", "contactId"},       {"participant", "contactId"},         {"actionItem", "assigneeContactId"},
    {"decision", "contactId"},      {"dismissedTask", "assigneeContactId"}, {"mention", "contactId"},
    {"voiceProfile", "contactId"},  {"contactProject", "contactId"},     {"contactArea", "contactId"}};

// Two line breaks, an em dash, the words, an em dash and a line break.
const QString losingNotesSeparator =
    QStringLiteral("\n\n\u2014 Fassung von einem anderen Ger\u00e4t \u2014\n");

} // namespace

std::map<QString, SyncEntry> AppDatabase::syncPending(const SyncTable& table, const SyncTick& tick,
                                                      const std::optional<QString>& space) {
    if (!space) return SyncShadow::pending(table, writer(), tick);
    // Binding the space and scanning share one write block, so the scan works on the binding just
    // made. If bindSpace reports a change, the whole table is scanned instead of the touched rows.
    return writer().write([&](sql::Connection& db) {
        const bool rebound = SyncShadow::bindSpace(table.collection, *space, db);
        return SyncShadow::pending(table, db, tick,
                                   rebound ? SyncShadow::ScanMode::whole : SyncShadow::ScanMode::touched);
    });
}

void AppDatabase::syncMarkSent(const QString& collection, const QStringList& uuids) {
    SyncShadow::markSent(collection, uuids, writer());
}

std::optional<SyncEntry> AppDatabase::syncLocal(const SyncTable& table, const QString& uuid) {
    return SyncShadow::local(table, uuid, writer());
}

std::optional<SyncEntry> AppDatabase::syncLocalLink(const SyncTable& table, const QString& uuid, SyncLinkIndex& index) {
    return writer().read([&](sql::Connection& db) { return SyncShadow::localLink(table, uuid, index, db); });
}

bool AppDatabase::syncApply(const SyncTable& table, const QString& uuid, const SyncEntry& entry, bool isDeleted,
                            const SyncTick& tick) {
    return SyncShadow::apply(table, uuid, entry, isDeleted, tick, writer());
}

std::optional<QString> AppDatabase::syncHighestStamp() {
    return SyncShadow::highestStamp(writer());
}

// The caller receives the observer as an untyped shared pointer; the pointer still destroys it as
// its real type.
std::shared_ptr<void> AppDatabase::observeSyncedChanges(std::function<void()> handler) {
    auto observer = std::make_shared<SyncedChangesObserver>(std::move(handler));
    writer().addWriteObserver(observer);
    return observer;
}

void AppDatabase::adoptSelfContactId(const QUuid& id) {
    writer().write([&](sql::Connection& db) { adoptSelfContactId(id, db); });
}

void AppDatabase::adoptSelfContactId(const QUuid& id, sql::Connection& db) {
    const std::optional<QUuid> old = db.fetchValue<QUuid>(QStringLiteral("SELECT id FROM contact WHERE isSelf = 1"));
    // Without a self contact, or when it already has this id, there is nothing to rename, so
    // repeating the call is harmless.
    if (!old || *old == id) return;
    db.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    db.execute(QStringLiteral("UPDATE contact SET id = ? WHERE id = ?"), sql::args(id, *old));
    // Table and column names cannot be bound as parameters, so they are put into the text from the
    // fixed list, as in "UPDATE speaker SET contactId = ? WHERE contactId = ?".
    for (const auto& [table, column] : contactReferences)
        db.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(column)),
                   sql::args(id, *old));
}

void AppDatabase::appendLosingNotes(const QString& text, const QUuid& meetingId) {
    // Blank text returns here without opening a write.
    if (text.trimmed().isEmpty()) return;
    writer().write([&](sql::Connection& db) { appendLosingNotes(text, meetingId, db); });
}

void AppDatabase::appendLosingNotes(const QString& text, const QUuid& meetingId, sql::Connection& db) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    const std::optional<QString> notes =
        db.fetchValue<QString>(QStringLiteral("SELECT notes FROM meeting WHERE id = ?"), sql::args(meetingId));
    // The containment test makes a repeat harmless: adding " B " to "A" stores "A", the separator
    // and "B", and a second call finds "B" and stops. Text that already occurs anywhere in the
    // notes is likewise not added.
    if (!notes || notes->contains(trimmed)) return;
    db.execute(QStringLiteral("UPDATE meeting SET notes = ? WHERE id = ?"),
               sql::args(*notes + losingNotesSeparator + trimmed, meetingId));
}

void AppDatabase::keepLosingSummary(const QString& markdown, const QUuid& meetingId, const support::Clock& clock) {
    if (markdown.isEmpty()) return;
    writer().write([&](sql::Connection& db) { keepLosingSummary(markdown, meetingId, clock.now(), db); });
}

// Each call inserts a row under a fresh id, so the same markdown passed twice is kept twice.
// Unlike the notes, text of nothing but spaces is stored. summaryVersion is not among the synced
// tables, so this insert alone does not trigger the change handler.
void AppDatabase::keepLosingSummary(const QString& markdown, const QUuid& meetingId, const QDateTime& now,
                                    sql::Connection& db) {
    if (markdown.isEmpty()) return;
    db.execute(QStringLiteral("INSERT INTO summaryVersion (id, meetingId, markdown, createdAt, wasEdited) VALUES (?, ?, "
                              "?, ?, 0)"),
               sql::args(QUuid::createUuid(), meetingId, markdown, now));
}

} // namespace storage
