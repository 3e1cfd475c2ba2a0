#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

// The upload bookkeeping of attachments for the sync between the user's devices.

namespace storage {

QList<Attachment> AppDatabase::attachmentsToUpload() {
    return writer().read([](sql::Connection& db) {
        // A record whose file is still on another device (empty storedPath) has nothing to upload.
        return sql::fetchAll<Attachment>(db,
                                         QStringLiteral("SELECT * FROM attachment WHERE uploadedAt IS NULL "
                                                        "AND storedPath <> '' ORDER BY addedAt"));
    });
}

void AppDatabase::markUploaded(const QUuid& attachmentId, qint64 size, const QDateTime& at) {
    writer().write([&](sql::Connection& db) {
        // A size recorded earlier (at import) wins over the uploader's.
        db.execute(
            QStringLiteral("UPDATE attachment SET uploadedAt = ?, size = COALESCE(size, ?) WHERE id = ?"),
            sql::args(at, size, attachmentId));
    });
}

void AppDatabase::setLocalCopy(const QUuid& attachmentId, const QString& path) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE attachment SET storedPath = ? WHERE id = ?"),
                   sql::args(path, attachmentId));
    });
}

std::optional<Attachment> AppDatabase::attachment(const QUuid& id) {
    return writer().read([&](sql::Connection& db) {
        return sql::fetchOne<Attachment>(db, QStringLiteral("SELECT * FROM attachment WHERE id = ?"),
                                         sql::args(id));
    });
}

} // namespace storage
