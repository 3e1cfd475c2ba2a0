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

bool AppDatabase::bindBlobSpace(const QString& space) {
    return writer().write([&](sql::Connection& db) {
        const QString key = QStringLiteral("attachmentBlob");
        const auto bound =
            db.fetchValue<QString>(QStringLiteral("SELECT space FROM syncSpace WHERE collection = ?"), sql::args(key));
        if (bound == space) return false;
        // Uploads went to another space (a first binding has none: before it no build uploaded
        // anything): this one has none of the files yet.
        if (bound)
            db.execute(QStringLiteral("UPDATE attachment SET uploadedAt = NULL WHERE storedPath <> '' AND uploadedAt "
                                      "IS NOT NULL"));
        db.execute(QStringLiteral("INSERT INTO syncSpace (collection, space) VALUES (?, ?) ON CONFLICT(collection) DO "
                                  "UPDATE SET space = excluded.space"),
                   sql::args(key, space));
        return bound.has_value();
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
